/*
 * Exercises the executor that runs work on Qt's event loop. It covers posted functions, timers on
 * the boot clock, watches on file descriptors, and which thread counts as current. It also covers
 * a throwing function, and what destruction does to work still held. turnUntil and turnFor turn
 * the loop by hand, since nothing else does in a test. turnUntil waits for an outcome; turnFor
 * lets time pass to show that something did not happen. Pipe supplies real descriptors to watch.
 */
#include "Vexmoor/Support/QtExecutor.hpp"

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteCore/Async/Sleep.hpp"
#include "PaletteCore/Async/Spawn.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// Turns Qt's event loop until `done` holds or `limit` passes.
bool turnUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 2s) {
    // Measured on the steady clock, so a wall-clock change cannot end the wait early or stretch
    // it.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Blocks for at most 5 ms when no event is pending, so `done` and the deadline are checked
        // again even on a quiet loop.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Turns the loop for the whole span whatever happens, so a test can show that something stayed
// unrun.
void turnFor(std::chrono::milliseconds span) {
    const auto deadline = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Owns both ends of a pipe. An end set to -1 counts as already closed, and the destructor skips
// it.
struct Pipe {
    Pipe() {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        readEnd = fds[0];
        writeEnd = fds[1];
    }
    ~Pipe() {
        if (readEnd >= 0) ::close(readEnd);
        if (writeEnd >= 0) ::close(writeEnd);
    }
    // ASSERT is allowed here only because the function returns void; read returns a char and so
    // uses EXPECT.
    void write(char c) const { ASSERT_EQ(::write(writeEnd, &c, 1), 1); }
    char read() const {
        char c = 0;
        EXPECT_EQ(::read(readEnd, &c, 1), 1);
        return c;
    }
    int readEnd = -1;
    int writeEnd = -1;
};

TEST(QtExecutorTest, PostsRunInOrderOnLaterTurnsFromAnyThread) {
    QtExecutor executor;
    std::vector<int> order;
    executor.post([&] { order.push_back(1); });
    executor.post([&] {
        order.push_back(2);
        // Posted while 2 runs, after 3 was already queued, so it must come last.
        executor.post([&] { order.push_back(4); });
    });
    EXPECT_TRUE(order.empty());
    std::thread other([&] {
        for (int i = 0; i < 100; ++i) executor.post([&, i] { order.push_back(100 + i); });
    });
    other.join();
    // Posted after the other thread joined, so all 100 of its functions are queued ahead of it.
    executor.post([&] { order.push_back(3); });
    // 104 is the four numbered posts plus the other thread's 100.
    ASSERT_TRUE(turnUntil([&] { return order.size() == 104; }));
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 2);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[2 + i], 100 + i);
    EXPECT_EQ(order[102], 3);
    EXPECT_EQ(order[103], 4);
}

TEST(QtExecutorTest, IsCurrentOnlyOnItsThread) {
    QtExecutor executor;
    // Current on the thread that made it.
    EXPECT_TRUE(executor.isCurrent());
    bool elsewhere = true;
    std::thread([&] { elsewhere = executor.isCurrent(); }).join();
    EXPECT_FALSE(elsewhere);
}

TEST(QtExecutorTest, TimersWaitTheirDelayOnTheBootClockAndKeepTheOrderSet) {
    QtExecutor executor;
    std::vector<std::string> fired;
    const auto start = BootClock::now();
    BootClock::time_point firstAt{};
    executor.postAfter(30ms, [&] {
        fired.push_back("30a");
        firstAt = BootClock::now();
    });
    executor.postAfter(30ms, [&] { fired.push_back("30b"); });
    executor.postAfter(10ms, [&] { fired.push_back("10"); });
    // Even a zero delay waits for a turn of the loop, as the empty check right after shows.
    executor.postAfter(0ms, [&] { fired.push_back("0"); });
    EXPECT_TRUE(fired.empty());
    ASSERT_TRUE(turnUntil([&] { return fired.size() == 4; }));
    // Sorted by deadline; the two 30 ms timers keep the order they were set in.
    EXPECT_THAT(fired, ElementsAre("0", "10", "30a", "30b"));
    EXPECT_GE(firstAt - start, 30ms);
}

// "Never" is a delay like any other: it must not wrap into the past and fire.
TEST(QtExecutorTest, ADelayPastTheEndOfTimeNeverFires) {
    QtExecutor executor;
    bool neverFired = false;
    bool soonFired = false;
    auto never = executor.postAfter(QtExecutor::Duration::max(), [&] { neverFired = true; });
    executor.postAfter(5ms, [&] { soonFired = true; });
    ASSERT_TRUE(turnUntil([&] { return soonFired; }));
    turnFor(20ms);
    EXPECT_FALSE(neverFired);
    // Still pending after the 5 ms timer ran, so cancelling it succeeds.
    EXPECT_TRUE(never.cancel());
}

TEST(QtExecutorTest, TimersCancelAtMostOnceAndACancelledOneHoldsNothingBack) {
    QtExecutor executor;
    int runs = 0;
    // Adding 100 makes a run of the cancelled timer show up in the count.
    auto early = executor.postAfter(5ms, [&] { runs += 100; });
    auto later = executor.postAfter(15ms, [&] { ++runs; });
    EXPECT_TRUE(early.cancel());
    EXPECT_FALSE(early.cancel());
    ASSERT_TRUE(turnUntil([&] { return runs > 0; }));
    EXPECT_EQ(runs, 1);
    // Cancel reports false once a timer has already run, and neither timer is left scheduled.
    EXPECT_FALSE(later.cancel());
    EXPECT_EQ(executor.scheduledTimerCount(), 0u);
}

TEST(QtExecutorTest, WatchesAreLevelTriggeredAndRemovableInsideTheirOwnFunction) {
    QtExecutor executor;
    Pipe pipe;
    int calls = 0;
    FdWatch watch = executor.watch(pipe.readEnd, FdEvent::readable, [&] { ++calls; });
    pipe.write('x');
    // Not read: it keeps firing.
    ASSERT_TRUE(turnUntil([&] { return calls >= 3; }));
    // The read and the remove end the level-triggered repeats; a byte written afterwards must not
    // reach the removed watch.
    pipe.read();
    watch.remove();
    const int settled = calls;
    pipe.write('y');
    turnFor(30ms);
    EXPECT_EQ(calls, settled);

    // A function that removes its own watch finishes its run.
    FdWatch self;
    int selfCalls = 0;
    bool finished = false;
    // The 'y' byte is still unread, so the pipe is readable at once. `self` is assigned before the
    // function can run, since watches fire only on a later turn. The single call shows the remove
    // inside it took hold.
    self = executor.watch(pipe.readEnd, FdEvent::readable, [&] {
        ++selfCalls;
        self.remove();
        finished = true;
    });
    ASSERT_TRUE(turnUntil([&] { return finished; }));
    turnFor(30ms);
    EXPECT_EQ(selfCalls, 1);
}

TEST(QtExecutorTest, WritableAndHangUpWakeTheirWatches) {
    QtExecutor executor;
    Pipe pipe;
    bool writable = false;
    // An empty pipe's write end is writable at once.
    FdWatch w = executor.watch(pipe.writeEnd, FdEvent::writable, [&] { writable = true; });
    ASSERT_TRUE(turnUntil([&] { return writable; }));
    w.remove();

    bool hungUp = false;
    FdWatch r = executor.watch(pipe.readEnd, FdEvent::readable, [&] { hungUp = true; });
    ::close(pipe.writeEnd);
    // Marks the end closed so Pipe's destructor does not close it a second time. Closing the write
    // end is what wakes the readable watch with a hang-up.
    pipe.writeEnd = -1;
    ASSERT_TRUE(turnUntil([&] { return hungUp; }));
}

TEST(QtExecutorTest, ASecondWatchOfOneDescriptorAndEventIsRefused) {
    QtExecutor executor;
    Pipe pipe;
    FdWatch first = executor.watch(pipe.readEnd, FdEvent::readable, [] {});
    // Same descriptor and same event is refused; another descriptor or event is not.
    EXPECT_THROW(executor.watch(pipe.readEnd, FdEvent::readable, [] {}), std::logic_error);
    FdWatch writable = executor.watch(pipe.writeEnd, FdEvent::writable, [] {});
    first.remove();
    // Once removed, the pair can be watched again.
    EXPECT_NO_THROW(first = executor.watch(pipe.readEnd, FdEvent::readable, [] {}));
}

TEST(QtExecutorTest, AThrowingFunctionDoesNotStopTheRest) {
    QtExecutor executor;
    bool ranAfter = false;
    // The exception stays inside this function; the next post still runs.
    executor.post([] { throw std::runtime_error("boom"); });
    executor.post([&] { ranAfter = true; });
    ASSERT_TRUE(turnUntil([&] { return ranAfter; }));
}

// Posts once more when destroyed, as an unwinding task may.
struct PostsWhenDestroyed {
    PostsWhenDestroyed(Executor* e, int* d, bool* r) : executor(e), destroyed(d), ran(r) {}
    PostsWhenDestroyed(const PostsWhenDestroyed&) = delete;
    PostsWhenDestroyed& operator=(const PostsWhenDestroyed&) = delete;
    Executor* executor;
    int* destroyed;
    bool* ran;
    // Posts back into the executor from a destructor, which happens while the executor is tearing
    // down its own held work.
    ~PostsWhenDestroyed() {
        ++*destroyed;
        executor->post([ran = ran] { *ran = true; });
    }
};

TEST(QtExecutorTest, DestructionDestroysHeldWorkUnrunIncludingWhatItPosts) {
    int destroyed = 0;
    bool ran = false;
    {
        QtExecutor executor;
        // Shared by the test and two queued functions. After the reset only the executor's queue
        // holds it, so its one destruction happens inside the executor's destructor.
        auto held = std::make_shared<PostsWhenDestroyed>(&executor, &destroyed, &ran);
        executor.post([held] { *held->ran = true; });
        // An hour away, so this timer is certain to be pending when the executor is destroyed.
        executor.postAfter(1h, [held] {});
        held.reset();
    }
    turnFor(20ms);
    EXPECT_EQ(destroyed, 1);
    // Neither the queued function nor the post made from the destructor ever ran.
    EXPECT_FALSE(ran);
}

TEST(QtExecutorTest, TasksSleepOnItsTimers) {
    QtExecutor executor;
    bool done = false;
    // The flag comes in as a parameter, not a capture. The coroutine frame keeps its parameters,
    // while the temporary lambda and its captures end with the full expression.
    spawn(executor, [](bool& flag) -> Task<void> {
        // The sleep waits on this executor's timers, so it only ends while the loop is turned.
        co_await sleepFor(10ms);
        flag = true;
    }(done));
    ASSERT_TRUE(turnUntil([&] { return done; }));
}

}  // namespace
}  // namespace vexmoor
