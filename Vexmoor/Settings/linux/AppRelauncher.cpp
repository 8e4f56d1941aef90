#include "Vexmoor/Settings/AppRelauncher.hpp"

#include "PaletteServices/System/InstallTree.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <system_error>

namespace vexmoor::AppRelauncher {
namespace {

[[noreturn]] void throwErrno(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// A descriptor that becomes readable when the process ends; -1 when it has
// already ended and been reaped.
int openProcess(pid_t pid) {
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno == ESRCH) return -1;
    throwErrno(errno, "pidfd_open");
}

// Runs in the forked grandchild, where only async-signal-safe calls are
// allowed: everything it needs was prepared before the fork.
[[noreturn]] void waitThenExec(int processFd, int devNull, const char* program, char* const* argv) {
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    constexpr int waitFd = 3;
    if (processFd >= 0 && processFd != waitFd) ::dup2(processFd, waitFd);
    ::close_range(processFd >= 0 ? waitFd + 1 : waitFd, ~0U, 0);
    if (processFd >= 0) {
        pollfd ended{.fd = waitFd, .events = POLLIN, .revents = 0};
        while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
        }
        ::close(waitFd);
    }
    // The app ignores SIGPIPE and may block signals on its threads; the new
    // instance starts from the defaults.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(program, argv);
    ::_exit(127);
}

}  // namespace

std::filesystem::path currentExecutable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

bool canRelaunch(const std::filesystem::path& executable) { return InstallTree::prefix(executable).has_value(); }

void prepare(pid_t pid, const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    if (program.empty() || ::access(program.c_str(), X_OK) != 0)
        throwErrno(program.empty() ? ENOENT : errno, "cannot run " + program.string());

    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) throwErrno(errno, "open /dev/null");
    int processFd = -1;
    try {
        processFd = openProcess(pid);
    } catch (...) {
        ::close(devNull);
        throw;
    }
    // Started with a standard stream closed, the process descriptor could be
    // 0 to 2, which the waiter points at /dev/null.
    if (processFd >= 0 && processFd <= STDERR_FILENO) {
        const int moved = ::fcntl(processFd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(processFd);
        processFd = moved;
        if (processFd < 0) {
            const int error = errno;
            ::close(devNull);
            throwErrno(error, "fcntl");
        }
    }

    const pid_t child = ::fork();
    if (child == 0) {
        // The intermediate child starts the waiter in a session of its own
        // and ends at once, so the waiter belongs to no one of ours.
        ::setsid();
        const pid_t waiter = ::fork();
        if (waiter == 0) waitThenExec(processFd, devNull, words.front().c_str(), argv.data());
        ::_exit(waiter < 0 ? 1 : 0);
    }
    const int forkError = errno;
    if (processFd >= 0) ::close(processFd);
    ::close(devNull);
    if (child < 0) throwErrno(forkError, "fork");
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throwErrno(EAGAIN, "fork");
}

void prepare() { prepare(::getpid(), currentExecutable()); }

}  // namespace vexmoor::AppRelauncher
