/*
 * Tests FileLock's exclusive lock on a lock file, between processes and within one.
 * holdExclusiveLock returns a holder, or nullopt when the lock is taken, and withExclusiveLock
 * runs a body while holding it, either waiting for the lock or failing at once. LockHolder keeps
 * the lock in a child process so that contention can be staged.
 */
#include "PaletteCore/Persistence/FileLock.hpp"

#include "PersistenceTestSupport.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
using namespace vexmoor::test;

// A child process holding the lock at `url` until it is told to let go.
class LockHolder {
public:
    explicit LockHolder(const fs::path& url)
        : child_([this, url] {
              // Returning 1 tells the parent the child could not take the lock.
              auto held = FileLock::holdExclusiveLock(url);
              if (!held) return 1;
              ready_.notify();
              release_.wait();
              return 0;
          }) {
        // The constructor returns only once the child holds the lock, so every test sees it taken.
        ready_.wait();
    }
    // Closes its descriptor by ending the process.
    int release() {
        release_.notify();
        return child_.wait();
    }

private:
    ProcessSignal ready_, release_;
    ChildProcess child_;
};

TEST(FileLockTest, AnotherProcessHoldingTheLockExcludesUs) {
    TempDir dir;
    const fs::path url = dir / "registry.lock";
    LockHolder holder(url);

    // Without waiting, a held lock is an IO error from flock carrying EWOULDBLOCK and the path.
    const auto error = ioErrorOf([&] { FileLock::withExclusiveLock(url, false, [] { return 0; }); });
    EXPECT_EQ(error.operation, "flock");
    EXPECT_EQ(error.path, url.string());
    EXPECT_EQ(error.errorNumber, EWOULDBLOCK);
    // holdExclusiveLock reports the same contention as nullopt instead of throwing.
    EXPECT_FALSE(FileLock::holdExclusiveLock(url).has_value());

    EXPECT_EQ(holder.release(), 0);
    EXPECT_TRUE(FileLock::holdExclusiveLock(url).has_value());
    EXPECT_EQ(FileLock::withExclusiveLock(url, false, [] { return 42; }), 42);
    // The lock file is created readable and writable by its owner only.
    EXPECT_EQ(modeOf(url), 0600u);
}

TEST(FileLockTest, WaitingBlocksUntilTheHolderLetsGo) {
    TempDir dir;
    const fs::path url = dir / "registry.lock";
    const fs::path marker = dir / "released";
    ProcessSignal ready;
    ChildProcess child([&] {
        auto held = FileLock::holdExclusiveLock(url);
        if (!held) return 1;
        ready.notify();
        ::usleep(200 * 1000);
        writeFile(marker, "x");  // written while still holding the lock
        return 0;
    });
    ready.wait();
    // Passing true makes the call wait; the body runs only after the child exits, so the marker is
    // already there.
    const bool sawMarker = FileLock::withExclusiveLock(url, true, [&] { return fs::exists(marker); });
    EXPECT_TRUE(sawMarker);
    EXPECT_EQ(child.wait(), 0);
}

TEST(FileLockTest, ASecondHolderInTheSameProcessIsRefused) {
    TempDir dir;
    const fs::path url = dir / "instance.lock";
    {
        auto first = FileLock::holdExclusiveLock(url);
        ASSERT_TRUE(first.has_value());
        // A second attempt in the same process is refused just like one from another process.
        EXPECT_FALSE(FileLock::holdExclusiveLock(url).has_value());
        EXPECT_THROW(FileLock::withExclusiveLock(url, false, [] {}), PersistenceError);
        // A moved holder still holds.
        auto moved = std::move(*first);
        // Resetting the emptied optional must not release the lock that the moved holder now owns.
        first.reset();
        EXPECT_FALSE(FileLock::holdExclusiveLock(url).has_value());
    }
    // Leaving the scope destroys the holder and frees the lock.
    EXPECT_TRUE(FileLock::holdExclusiveLock(url).has_value());
    EXPECT_TRUE(fs::exists(url));  // never removed
}

TEST(FileLockTest, TheLockIsReleasedWhenTheBodyThrows) {
    TempDir dir;
    const fs::path url = dir / "registry.lock";
    EXPECT_THROW(FileLock::withExclusiveLock(url, true, []() -> int { throw std::runtime_error("body failed"); }),
                 std::runtime_error);
    // The lock is free again after the exception.
    EXPECT_TRUE(FileLock::holdExclusiveLock(url).has_value());
}

TEST(FileLockTest, AnUnopenableLockFileIsAnOpenError) {
    TempDir dir;
    const fs::path url = dir / "missing" / "registry.lock";
    const auto error = ioErrorOf([&] { FileLock::holdExclusiveLock(url); });
    // A missing folder is not created; opening the lock file fails with ENOENT.
    EXPECT_EQ(error, (PersistenceError::IO{"open", url.string(), ENOENT}));
}

}  // namespace
}  // namespace vexmoor
