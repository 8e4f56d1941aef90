/*
 * Turns SIGTERM and SIGINT into a single call of the quit callback on the executor's thread. The
 * handler writes the signal number as one byte into a non-blocking pipe, and the executor watches
 * the read end and drains it. A process-wide atomic holds the pipe's write end so the handler can
 * reach it. The same atomic also makes a second instance fail at construction.
 */
#include "Vexmoor/App/QuitSignals.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace vexmoor {

namespace {

constexpr int quitSignalNumbers[] = {SIGTERM, SIGINT};

// Read by the handler: a plain int is what a signal handler may touch.
std::atomic<int> quitSignalPipe{-1};
// Holds the handlers that were in place before construction, index-aligned with quitSignalNumbers;
// the destructor puts them back.
struct sigaction quitSignalPrevious[std::size(quitSignalNumbers)];

extern "C" void quitSignalHandler(int signal) {
    // write may change errno, and the interrupted code may be in the middle of reading it.
    const int saved = errno;
    const int fd = quitSignalPipe.load(std::memory_order_relaxed);
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a pending wake-up.
    if (fd >= 0) {
        const auto written = ::write(fd, &byte, 1);
        static_cast<void>(written);
    }
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(Executor& executor, std::function<void()> onQuit) : onQuit_(std::move(onQuit)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    readEnd_ = FileDescriptor(fds[0]);
    writeEnd_ = FileDescriptor(fds[1]);
    int expected = -1;
    // Only one instance may own the handler's pipe; while another has it, the compare fails and
    // construction throws.
    if (!quitSignalPipe.compare_exchange_strong(expected, writeEnd_.get())) {
        throw std::logic_error("QuitSignals exists already");
    }
    watch_ = executor.watch(readEnd_.get(), FdEvent::readable, [this] { drain(); });
    struct sigaction action {};
    action.sa_handler = quitSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(quitSignalNumbers); ++i) {
        ::sigaction(quitSignalNumbers[i], &action, &quitSignalPrevious[i]);
    }
}

// The old handlers go back before the pipe is unpublished, so no signal can reach this handler
// after the pipe is gone.
QuitSignals::~QuitSignals() {
    for (std::size_t i = 0; i < std::size(quitSignalNumbers); ++i) {
        ::sigaction(quitSignalNumbers[i], &quitSignalPrevious[i], nullptr);
    }
    quitSignalPipe.store(-1);
    watch_.remove();
}

void QuitSignals::drain() {
    unsigned char buffer[64];
    // Reads until the pipe is empty (a non-blocking read then fails), so the watch stops firing,
    // and a burst of signals collapses into one wake-up.
    while (::read(readEnd_.get(), buffer, sizeof buffer) > 0) {
    }
    // Later signals after the first are drained and ignored, so onQuit runs at most once.
    if (quitting_) return;
    quitting_ = true;
    if (onQuit_) onQuit_();
}

}  // namespace vexmoor
