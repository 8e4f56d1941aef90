#include "PaletteCore/Async/ManualExecutor.hpp"

#include "PaletteCore/Support/FileDescriptor.hpp"
#include "support/ExecutorContract.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;

TEST(ManualExecutorTest, PostedFunctionsRunInOrderOnLaterTurns) {
    ManualExecutor executor;
    std::vector<std::string> log;
    executor.post([&] {
        log.push_back("a");
        executor.post([&] { log.push_back("c"); });
    });
    executor.post([&] { log.push_back("b"); });
    EXPECT_TRUE(log.empty()) << "post never runs its function";

    EXPECT_EQ(executor.runUntilIdle(), 3u);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(executor.runUntilIdle(), 0u);
}

TEST(ManualExecutorTest, PostsFromOtherThreadsArriveInTheirOrder) {
    ManualExecutor executor;
    std::vector<int> seen;
    bool otherThreadIsCurrent = true;
    std::thread poster([&] {
        otherThreadIsCurrent = executor.isCurrent();
        for (int i = 0; i < 1000; ++i) executor.post([&seen, i] { seen.push_back(i); });
    });
    poster.join();

    EXPECT_TRUE(executor.isCurrent());
    EXPECT_FALSE(otherThreadIsCurrent);
    executor.runUntilIdle();
    ASSERT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[i], i);
}

TEST(ManualExecutorTest, TimersRunAtTheirDeadlinesInTheOrderSet) {
    ManualExecutor executor;
    const auto start = executor.clock().monotonicNow();
    std::vector<std::pair<std::string, Executor::Duration>> fired;
    auto record = [&](std::string name) {
        return [&, name] { fired.emplace_back(name, executor.clock().monotonicNow() - start); };
    };
    executor.postAfter(30ms, record("late"));
    executor.postAfter(10ms, record("first of two"));
    executor.postAfter(10ms, record("second of two"));
    executor.postAfter(-5ms, record("negative"));
    executor.postAfter(0ms, record("zero"));
    EXPECT_TRUE(fired.empty()) << "not even a zero delay runs inside postAfter";

    executor.runUntilIdle();
    executor.advance(10ms);
    executor.advance(19ms);
    EXPECT_EQ(fired.size(), 4u) << "nothing before its deadline";
    executor.advance(1ms);

    const std::vector<std::pair<std::string, Executor::Duration>> expected{
        {"negative", 0ms}, {"zero", 0ms}, {"first of two", 10ms}, {"second of two", 10ms}, {"late", 30ms}};
    EXPECT_EQ(fired, expected);
}

TEST(ManualExecutorTest, AdvanceRunsTimersSetByTimersAtTheirOwnDeadline) {
    ManualExecutor executor;
    const auto start = executor.clock().monotonicNow();
    const auto wallStart = executor.clock().wallNow();
    std::vector<Executor::Duration> at;
    executor.postAfter(10ms, [&] {
        at.push_back(executor.clock().monotonicNow() - start);
        executor.post([&] {
            executor.postAfter(5ms, [&] { at.push_back(executor.clock().monotonicNow() - start); });
        });
    });

    executor.advance(100ms);

    EXPECT_EQ(at, (std::vector<Executor::Duration>{10ms, 15ms}));
    EXPECT_EQ(executor.clock().monotonicNow() - start, 100ms);
    EXPECT_EQ(executor.clock().wallNow() - wallStart, 100ms) << "wall time moves with virtual time";
}

TEST(ManualExecutorTest, LongestDelayNeverComesDue) {
    ManualExecutor executor;
    executor.advance(24h);
    bool ran = false;
    auto never = executor.postAfter(Executor::Duration::max(), [&] { ran = true; });
    executor.advance(24h * 365 * 100);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(never.isPending());
}

TEST(ManualExecutorTest, MovingTheClockDirectlyMakesTimersDue) {
    ManualExecutor executor;
    bool ran = false;
    executor.postAfter(1s, [&] { ran = true; });
    executor.clock().advance(1s);
    executor.runUntilIdle();
    EXPECT_TRUE(ran);
}

TEST(ManualExecutorTest, TimerCancelsAtMostOnce) {
    struct Row {
        const char* name;
        Executor::Duration cancelAt;  // after the timer was set for 300 ms
        bool firstCancel;
        bool ran;
    };
    const Row rows[] = {
        {"cancelled before its deadline never runs", 100ms, true, false},
        {"cancelled after it ran changes nothing", 400ms, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ManualExecutor executor;
        int runs = 0;
        auto handle = executor.postAfter(300ms, [&] { ++runs; });
        EXPECT_TRUE(handle.isPending());
        executor.advance(row.cancelAt);

        EXPECT_EQ(handle.cancel(), row.firstCancel);
        EXPECT_FALSE(handle.cancel()) << "a second cancel is harmless";
        EXPECT_FALSE(handle.isPending());
        executor.advance(1s);
        EXPECT_EQ(runs, row.ran ? 1 : 0);
    }
}

TEST(ManualExecutorTest, CancellingATimerReleasesItsFunctionAtOnce) {
    ManualExecutor executor;
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watcher = held;
    auto handle = executor.postAfter(1s, [held] {});
    held.reset();
    ASSERT_FALSE(watcher.expired());

    handle.cancel();
    EXPECT_TRUE(watcher.expired());
    EXPECT_FALSE(executor.nextDeadline().has_value()) << "a cancelled timer is no deadline";
}

TEST(ManualExecutorTest, TimerCancelledByAnotherDueAtTheSameMomentDoesNotRun) {
    ManualExecutor executor;
    TimerHandle second;
    bool secondRan = false;
    executor.postAfter(10ms, [&] { EXPECT_TRUE(second.cancel()); });
    second = executor.postAfter(10ms, [&] { secondRan = true; });
    executor.advance(10ms);
    EXPECT_FALSE(secondRan);
}

// A pipe whose ends close with the value.
struct Pipe {
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        read = FileDescriptor(fds[0]);
        write = FileDescriptor(fds[1]);
    }
    void put(char byte = 'x') { ASSERT_EQ(::write(write.get(), &byte, 1), 1); }
    void take() {
        char byte;
        ASSERT_EQ(::read(read.get(), &byte, 1), 1);
    }
    FileDescriptor read, write;
};

TEST(ManualExecutorTest, WatchesAreLevelTriggered) {
    ManualExecutor executor;
    Pipe pipe;
    int reads = 0, writes = 0;
    auto readWatch = executor.watch(pipe.read.get(), FdEvent::readable, [&] { ++reads; });
    auto writeWatch = executor.watch(pipe.write.get(), FdEvent::writable, [&] { ++writes; });

    EXPECT_EQ(executor.pollDescriptors(), 1u) << "an empty pipe is writable, not readable";
    EXPECT_EQ(reads, 0);
    pipe.put();
    executor.pollDescriptors();
    executor.pollDescriptors();
    EXPECT_EQ(reads, 2) << "ready until drained";
    pipe.take();
    executor.pollDescriptors();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(writes, 4);
}

TEST(ManualExecutorTest, HangUpCountsAsReadable) {
    ManualExecutor executor;
    Pipe pipe;
    bool ready = false;
    auto watch = executor.watch(pipe.read.get(), FdEvent::readable, [&] { ready = true; });
    pipe.write.reset();
    executor.pollDescriptors();
    EXPECT_TRUE(ready);
}

TEST(ManualExecutorTest, WatchRemovedInsideItsOwnFunctionStaysAliveUntilItReturns) {
    ManualExecutor executor;
    Pipe pipe;
    pipe.put();
    struct Alive {
        bool* flag;
        explicit Alive(bool* f) : flag(f) { *flag = true; }
        Alive(const Alive& other) : flag(other.flag) {}
        ~Alive() { *flag = false; }
    };
    bool captureAlive = false;
    bool aliveAfterRemove = false;
    int calls = 0;
    FdWatch watch;
    {
        auto capture = std::make_shared<Alive>(&captureAlive);
        watch = executor.watch(pipe.read.get(), FdEvent::readable, [&, capture] {
            ++calls;
            watch.remove();
            aliveAfterRemove = captureAlive;
        });
    }
    ASSERT_TRUE(captureAlive);

    EXPECT_EQ(executor.pollDescriptors(), 1u);
    EXPECT_TRUE(aliveAfterRemove) << "removal while running keeps the function until it returns";
    EXPECT_FALSE(captureAlive) << "and destroys it right after";
    EXPECT_FALSE(watch.isActive());
    executor.pollDescriptors();
    EXPECT_EQ(calls, 1);

    bool newWatchRan = false;
    auto again = executor.watch(pipe.read.get(), FdEvent::readable, [&] { newWatchRan = true; });
    executor.pollDescriptors();
    EXPECT_TRUE(newWatchRan) << "the descriptor can be watched again";
}

TEST(ManualExecutorTest, WatchRemovedByAnotherInTheSameRoundDoesNotRun) {
    ManualExecutor executor;
    Pipe first, second;
    first.put();
    second.put();
    FdWatch later;
    bool laterRan = false;
    auto earlier = executor.watch(std::min(first.read.get(), second.read.get()), FdEvent::readable,
                                  [&] { later.remove(); });
    later = executor.watch(std::max(first.read.get(), second.read.get()), FdEvent::readable,
                           [&] { laterRan = true; });
    EXPECT_EQ(executor.pollDescriptors(), 1u);
    EXPECT_FALSE(laterRan);
}

TEST(ManualExecutorTest, WatchEndsWithItsHandleAndRefusesDuplicates) {
    ManualExecutor executor;
    Pipe pipe;
    int runs = 0;
    {
        auto watch = executor.watch(pipe.write.get(), FdEvent::writable, [&] { ++runs; });
        EXPECT_THROW(executor.watch(pipe.write.get(), FdEvent::writable, [] {}), std::logic_error);
        auto other = executor.watch(pipe.write.get(), FdEvent::readable, [] {});
        EXPECT_TRUE(executor.fire(pipe.write.get(), FdEvent::writable));
    }
    EXPECT_FALSE(executor.fire(pipe.write.get(), FdEvent::writable));
    EXPECT_EQ(executor.pollDescriptors(), 0u);
    EXPECT_EQ(runs, 1);
    EXPECT_THROW(executor.watch(-1, FdEvent::readable, [] {}), std::invalid_argument);
}

TEST(ManualExecutorTest, DestructionDestroysHeldWorkUnrunIncludingWhatItPosts) {
    test::expectHeldWorkDestroyedUnrun<ManualExecutor>();
}

}  // namespace
}  // namespace vexmoor
