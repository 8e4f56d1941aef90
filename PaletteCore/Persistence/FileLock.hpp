#pragma once

#include "PaletteCore/Support/FileDescriptor.hpp"

#include <filesystem>
#include <optional>
#include <type_traits>
#include <utility>

namespace vexmoor {

// An exclusive lock on a lock file, held until this value goes away (closing
// the descriptor releases it; so does the end of the process). The
// descriptor is never handed out, so nothing else can close it early.
class HeldFileLock {
public:
    explicit HeldFileLock(FileDescriptor fd) : fd_(std::move(fd)) {}

private:
    FileDescriptor fd_;
};

// Inter-process exclusive flock locks. A lock also excludes other
// descriptors of the same file in this process. The lock file is created
// with mode 0600 when missing and never removed. Failures are PersistenceError
// io with "open" or "flock".
class FileLock {
public:
    // Runs `body` while holding the lock and returns its result. With `wait`
    // false a lock held elsewhere fails at once with io("flock", path,
    // EWOULDBLOCK); with `wait` true it waits. The lock is released also when
    // `body` throws.
    template <class Body>
    static std::invoke_result_t<Body> withExclusiveLock(const std::filesystem::path& url, bool wait, Body&& body) {
        Locked locked = lock(url, wait);
        return std::forward<Body>(body)();
    }

    // Takes the lock without waiting; nothing when another holder has it.
    static std::optional<HeldFileLock> holdExclusiveLock(const std::filesystem::path& url);

private:
    // Unlocks and closes on destruction.
    struct Locked {
        FileDescriptor fd;
        ~Locked();
    };
    static Locked lock(const std::filesystem::path& url, bool wait);
};

}  // namespace vexmoor
