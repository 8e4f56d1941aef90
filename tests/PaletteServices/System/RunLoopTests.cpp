#include "PaletteServices/System/RunLoop.hpp"

#include "PaletteCore/Async/Sleep.hpp"
#include "PaletteCore/Async/Spawn.hpp"
#include "support/ExecutorContract.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using test::runFor;
using test::runUntil;

// A pipe whose ends close with the value.
struct Pipe {
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        read = FileDescriptor(fds[0]);
        write = FileDescriptor(fds[1]);
    }
    void put(char byte = 'x') { ASSERT_EQ(::write(write.get(), &byte, 1), 1); }
    FileDescriptor read, write;
};

TEST(RunLoopTest, PostedFunctionsRunInOrderOnLaterTurns) {
    RunLoop loop;
    std::vector<std::string> log;
    loop.post([&] {
        log.push_back("a");
        loop.post([&] { log.push_back("c"); });
    });
    loop.post([&] { log.push_back("b"); });
    EXPECT_TRUE(log.empty()) << "post never runs its function";

    EXPECT_TRUE(runUntil(loop, [&] { return log.size() == 3; }));
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(RunLoopTest, PostsFromOtherThreadsWakeTheLoopAndKeepTheirOrder) {
    RunLoop loop;
    constexpr int threads = 4, perThread = 2000;
    std::vector<std::vector<int>> seen(threads);
    std::atomic<bool> otherThreadWasCurrent = false;
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([&, t] {
            if (loop.isCurrent()) otherThreadWasCurrent = true;
            for (int i = 0; i < perThread; ++i) loop.post([&seen, t, i] { seen[t].push_back(i); });
        });
    }
    // The last post comes while the loop sleeps in the kernel with no
    // time-out: only the post can wake it.
    std::thread stopper([&] {
        for (auto& poster : posters) poster.join();
        std::this_thread::sleep_for(20ms);
        loop.post([&] { loop.stop(); });
    });
    loop.run();
    stopper.join();

    EXPECT_TRUE(loop.isCurrent());
    EXPECT_FALSE(otherThreadWasCurrent);
    for (int t = 0; t < threads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(perThread));
        for (int i = 0; i < perThread; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST(RunLoopTest, TimersRunOnTheBootClockNoEarlierThanTheirDelayInTheOrderSet) {
    RunLoop loop;
    const auto start = BootClock::now();
    std::vector<std::pair<std::string, Executor::Duration>> fired;
    auto record = [&](std::string name) { return [&, name] { fired.emplace_back(name, BootClock::now() - start); }; };
    loop.postAfter(60ms, record("late"));
    loop.postAfter(20ms, record("first of two"));
    loop.postAfter(20ms, record("second of two"));
    loop.postAfter(-5ms, record("negative"));
    loop.postAfter(0ms, record("zero"));
    EXPECT_TRUE(fired.empty()) << "not even a zero delay runs inside postAfter";

    ASSERT_TRUE(runUntil(loop, [&] { return fired.size() == 5; }));
    const std::vector<std::string> order{"negative", "zero", "first of two", "second of two", "late"};
    const std::vector<Executor::Duration> delays{0ms, 0ms, 20ms, 20ms, 60ms};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(fired[i].first, order[i]);
        EXPECT_GE(fired[i].second, delays[i]) << order[i] << " ran early";
    }
}

TEST(RunLoopTest, TimerCancelsAtMostOnce) {
    struct Row {
        const char* name;
        bool letItRun;
        bool firstCancel;
        int runs;
    };
    const Row rows[] = {
        {"cancelled before its deadline never runs", false, true, 0},
        {"cancelled after it ran changes nothing", true, false, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RunLoop loop;
        int runs = 0;
        auto handle = loop.postAfter(30ms, [&] { ++runs; });
        if (row.letItRun) {
            ASSERT_TRUE(runUntil(loop, [&] { return runs == 1; }));
        }

        EXPECT_EQ(handle.cancel(), row.firstCancel);
        EXPECT_FALSE(handle.cancel()) << "a second cancel is harmless";
        runFor(loop, 80ms);
        EXPECT_EQ(runs, row.runs);
    }
}

TEST(RunLoopTest, ACancelledEarlierTimerDoesNotHoldBackALaterOne) {
    RunLoop loop;
    bool laterRan = false;
    auto early = loop.postAfter(10ms, [] { FAIL() << "cancelled"; });
    loop.postAfter(40ms, [&] { laterRan = true; });
    // The timer is armed for the earlier deadline first.
    loop.runOnce(0ms);
    EXPECT_TRUE(early.cancel());
    EXPECT_TRUE(runUntil(loop, [&] { return laterRan; }));
}

TEST(RunLoopTest, WatchesAreLevelTriggered) {
    RunLoop loop;
    Pipe pipe;
    int reads = 0;
    auto watch = loop.watch(pipe.read.get(), FdEvent::readable, [&] { ++reads; });
    loop.runOnce(0ms);
    EXPECT_EQ(reads, 0) << "an empty pipe is not readable";

    pipe.put();
    loop.runOnce(1s);
    loop.runOnce(1s);
    EXPECT_EQ(reads, 2) << "ready on every turn until drained";
}

TEST(RunLoopTest, WritableAndHangUpWakeTheirWatches) {
    RunLoop loop;
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    FileDescriptor ours(fds[0]), peer(fds[1]);
    bool writable = false, hungUp = false;
    FdWatch writeWatch = loop.watch(ours.get(), FdEvent::writable, [&] {
        writable = true;
        writeWatch.remove();
    });
    auto readWatch = loop.watch(ours.get(), FdEvent::readable, [&] { hungUp = true; });
    EXPECT_TRUE(runUntil(loop, [&] { return writable; }));
    EXPECT_FALSE(hungUp) << "removing the write watch keeps the read watch of the same descriptor";

    peer.reset();
    EXPECT_TRUE(runUntil(loop, [&] { return hungUp; }));
}

TEST(RunLoopTest, WatchRemovedInsideItsOwnFunctionStaysAliveUntilItReturns) {
    RunLoop loop;
    Pipe pipe;
    pipe.put();
    auto capture = std::make_shared<int>(7);
    std::weak_ptr<int> captured = capture;
    int calls = 0;
    bool aliveAfterRemove = false;
    FdWatch watch = loop.watch(pipe.read.get(), FdEvent::readable, [&, capture] {
        ++calls;
        watch.remove();
        aliveAfterRemove = !captured.expired();
    });
    capture.reset();

    loop.runOnce(1s);
    EXPECT_TRUE(aliveAfterRemove);
    EXPECT_TRUE(captured.expired()) << "the function goes right after it returns";
    runFor(loop, 30ms);
    EXPECT_EQ(calls, 1) << "still readable, but no longer watched";

    bool again = false;
    auto newWatch = loop.watch(pipe.read.get(), FdEvent::readable, [&] { again = true; });
    EXPECT_TRUE(runUntil(loop, [&] { return again; })) << "the descriptor can be watched again";
}

TEST(RunLoopTest, WatchRemovedByAnotherInTheSameTurnDoesNotRun) {
    RunLoop loop;
    Pipe first, second;
    first.put();
    second.put();
    FdWatch firstWatch, secondWatch;
    int ran = 0;
    firstWatch = loop.watch(first.read.get(), FdEvent::readable, [&] {
        ++ran;
        secondWatch.remove();
    });
    secondWatch = loop.watch(second.read.get(), FdEvent::readable, [&] {
        ++ran;
        firstWatch.remove();
    });
    loop.runOnce(1s);
    EXPECT_EQ(ran, 1) << "whichever ran first removed the other before its turn";
}

TEST(RunLoopTest, RefusedWatchesLeaveNothingBehind) {
    RunLoop loop;
    Pipe pipe;
    auto watch = loop.watch(pipe.write.get(), FdEvent::writable, [] {});
    EXPECT_THROW(loop.watch(pipe.write.get(), FdEvent::writable, [] {}), std::logic_error);
    EXPECT_THROW(loop.watch(-1, FdEvent::readable, [] {}), std::invalid_argument);

    test::TempDir folder;
    test::writeFile(folder / "plain", "x");
    FileDescriptor file(::open((folder / "plain").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.valid());
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THROW(loop.watch(file.get(), FdEvent::readable, [] {}), std::system_error)
            << "epoll refuses regular files, and the refused watch is not kept";
}

TEST(RunLoopTest, IdleLoopSleepsInTheKernel) {
    RunLoop loop;
    Pipe pipe;
    // Leave every kind of wake-up behind once: posts, a timer that fired,
    // a cancelled one, one far ahead, a watch that was ready and drained.
    bool fired = false;
    loop.post([] {});
    loop.postAfter(5ms, [&] { fired = true; });
    loop.postAfter(15ms, [] {}).cancel();
    loop.postAfter(1h, [] {});
    pipe.put();
    FdWatch watch = loop.watch(pipe.read.get(), FdEvent::readable, [&] {
        char byte;
        ASSERT_EQ(::read(pipe.read.get(), &byte, 1), 1);
    });
    ASSERT_TRUE(runUntil(loop, [&] { return fired; }));

    // A busy loop would turn thousands of times here.
    int turns = 0;
    const auto end = std::chrono::steady_clock::now() + 200ms;
    while (std::chrono::steady_clock::now() < end) {
        EXPECT_EQ(loop.runOnce(50ms), 0u);
        ++turns;
    }
    EXPECT_LE(turns, 10);
}

TEST(RunLoopTest, StopEndsRunFromAnyThread) {
    RunLoop loop;
    loop.stop();
    loop.run();  // a stop before run() makes it return at once

    std::thread stopper([&] {
        std::this_thread::sleep_for(20ms);
        loop.stop();
    });
    loop.run();
    stopper.join();

    bool ran = false;
    loop.post([&] { ran = true; });
    EXPECT_TRUE(runUntil(loop, [&] { return ran; })) << "the loop turns again after a stop";
}

TEST(RunLoopTest, AThrowingFunctionLeavesTheRestQueued) {
    RunLoop loop;
    std::vector<int> ran;
    loop.post([&] { ran.push_back(1); });
    loop.post([] { throw std::runtime_error("broken"); });
    loop.post([&] { ran.push_back(3); });
    EXPECT_THROW(loop.runOnce(0ms), std::runtime_error);
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_TRUE(runUntil(loop, [&] { return ran.size() == 2; }));
}

TEST(RunLoopTest, DestructionDestroysHeldWorkUnrunIncludingWhatItPosts) { test::expectHeldWorkDestroyedUnrun<RunLoop>(); }

Task<void> sleepThenMark(Executor::Duration delay, bool& done, std::shared_ptr<int> /*frameAlive*/) {
    co_await sleepFor(delay);
    done = true;
}

TEST(RunLoopTest, TasksSleepOnItsTimersAndCancelPromptly) {
    RunLoop loop;
    bool slept = false;
    spawn(loop, sleepThenMark(20ms, slept, nullptr));
    EXPECT_TRUE(runUntil(loop, [&] { return slept; }));

    bool cancelledRan = false;
    auto frameAlive = std::make_shared<int>(0);
    std::weak_ptr<int> frame = frameAlive;
    std::stop_source stop;
    spawn(loop, sleepThenMark(1h, cancelledRan, std::move(frameAlive)), stop.get_token());
    loop.runOnce(0ms);
    ASSERT_FALSE(frame.expired()) << "the task sleeps";

    std::thread([&] { stop.request_stop(); }).join();
    EXPECT_TRUE(runUntil(loop, [&] { return frame.expired(); })) << "a stop from another thread unwinds it";
    EXPECT_FALSE(cancelledRan);
}

}  // namespace
}  // namespace vexmoor
