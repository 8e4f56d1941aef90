#include "PaletteServices/MIDI/linux/ReceiveThread.hpp"

#include "PaletteServices/MIDI/MIDITransportError.hpp"
#include "PaletteServices/System/Log.hpp"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <system_error>

namespace vexmoor {

ReceiveThread::~ReceiveThread() {
    if (thread_.joinable()) {
        if (isCurrent())
            stopFromWithin();
        else
            stop();
    }
}

void ReceiveThread::start(const std::string& name, std::function<void()> body) {
    wake_ = FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake_) throw MIDITransportError::posix("eventfd", errno);
    stop_ = false;
    try {
        // The body may run a callback before start() returns; isCurrent()
        // must already answer there.
        thread_ = std::thread([this, name, body = std::move(body)] {
            id_ = std::this_thread::get_id();
            ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
            body();
        });
    } catch (const std::system_error& error) {
        wake_.reset();
        throw MIDITransportError::posix("pthread_create", error.code().value());
    }
    id_ = thread_.get_id();
}

void ReceiveThread::wake() {
    const std::uint64_t one = 1;
    // A full counter already wakes the poll; nothing else can fail here.
    [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
}

void ReceiveThread::clearWake() {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(wake_.get(), &count, sizeof count);
}

void ReceiveThread::stop() {
    if (!thread_.joinable()) return;
    stop_.store(true, std::memory_order_release);
    wake();
    thread_.join();
    id_ = std::thread::id{};
    wake_.reset();
}

void ReceiveThread::stopFromWithin() {
    stop_.store(true, std::memory_order_release);
    if (thread_.joinable()) thread_.detach();
}

void ReceiveThread::deliver(std::vector<MIDIFrame>& frames, const MIDITransport::FrameHandler& handler,
                            const Log& log) const {
    for (auto& frame : frames) {
        // close() has begun: its caller wants no more frames.
        if (stopRequested() || !handler) break;
        try {
            handler(std::move(frame));
        } catch (const std::exception& error) {
            log.error(std::string("midi frame handler failed: ") + error.what());
        } catch (...) {
            log.error("midi frame handler failed");
        }
    }
    frames.clear();
}

}  // namespace vexmoor
