#include "PaletteCore/Persistence/FileLock.hpp"

#include "PaletteCore/Persistence/PersistenceError.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <cerrno>

namespace vexmoor {
namespace {

FileDescriptor openLockFile(const std::filesystem::path& url) {
    // Without blocking: a device node in the lock file's place, such as a
    // serial line waiting for its carrier, could hold open() (a FIFO opened
    // for reading and writing does not, on Linux). Only flock waits, and
    // only when asked.
    FileDescriptor fd(::open(url.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd) throw PersistenceError::io("open", url.string(), errno);
    return fd;
}

// flock's result, EINTR retried.
int flockRetrying(int fd, int operation) {
    int result;
    do result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

FileLock::Locked::~Locked() {
    if (fd) ::flock(fd.get(), LOCK_UN);
}

FileLock::Locked FileLock::lock(const std::filesystem::path& url, bool wait) {
    FileDescriptor fd = openLockFile(url);
    if (flockRetrying(fd.get(), wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        fd.reset();
        throw PersistenceError::io("flock", url.string(), error);
    }
    return Locked{std::move(fd)};
}

std::optional<HeldFileLock> FileLock::holdExclusiveLock(const std::filesystem::path& url) {
    FileDescriptor fd = openLockFile(url);
    if (flockRetrying(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        fd.reset();
        if (error == EWOULDBLOCK) return std::nullopt;
        throw PersistenceError::io("flock", url.string(), error);
    }
    return HeldFileLock(std::move(fd));
}

}  // namespace vexmoor
