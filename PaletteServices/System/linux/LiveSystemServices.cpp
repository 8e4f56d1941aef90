#include "PaletteServices/System/LiveSystemServices.hpp"

#include "PaletteCore/Persistence/FileIO.hpp"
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

bool LiveSystemServices::open(const std::string& target) {
    const Log log("system");
    std::vector<char*> argv{const_cast<char*>(opener_.c_str()), const_cast<char*>(target.c_str()), nullptr};
    SpawnAttributes attributes;
    pid_t pid = -1;
    if (const int error = ::posix_spawnp(&pid, opener_.c_str(), nullptr, attributes.get(), argv.data(), environ)) {
        log.error("not opened: " + opener_ + " did not start: " + std::strerror(error));
        return false;
    }
    // The opener may wait for the application it starts, so it is reaped
    // off the calling thread.
    std::thread([pid, opener = opener_] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            Log("system").error(opener + " failed with status " + std::to_string(status));
    }).detach();
    return true;
}

std::optional<std::uint64_t> LiveSystemServices::physicalFootprintBytes() {
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const auto statm = fileio::readWholeFile("/proc/self/statm");
    if (pageSize <= 0 || statm.errorNumber != 0) return std::nullopt;
    return residentBytesFromStatm(statm.data, static_cast<std::uint64_t>(pageSize));
}

}  // namespace vexmoor
