#include "PaletteServices/System/DesktopOpener.hpp"

#include "PaletteServices/System/Log.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace vexmoor {
namespace {

// Restores what a child should not inherit from us: the ignored SIGPIPE and
// any signal mask of the calling thread.
class SpawnAttributes {
public:
    SpawnAttributes() {
        ::posix_spawnattr_init(&attributes_);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

}  // namespace

bool DesktopOpener::open(const std::string& target) const {
    const Log log("system");
    std::vector<char*> argv{const_cast<char*>(program_.c_str()), const_cast<char*>(target.c_str()), nullptr};
    SpawnAttributes attributes;
    pid_t pid = -1;
    if (const int error = ::posix_spawnp(&pid, program_.c_str(), nullptr, attributes.get(), argv.data(), environ)) {
        log.error("not opened: " + program_ + " did not start: " + std::strerror(error));
        return false;
    }
    // The opener may wait for the application it starts, so it is reaped
    // off the calling thread.
    std::thread([pid, opener = program_] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            Log("system").error(opener + " failed with status " + std::to_string(status));
    }).detach();
    return true;
}

}  // namespace vexmoor
