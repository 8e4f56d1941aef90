#include "AsyncTestSupport.hpp"

#include "PaletteCore/Async/CompletionSource.hpp"
#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Async/RunUntilComplete.hpp"
#include "PaletteCore/Async/Spawn.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace vexmoor {
namespace {

using namespace test;

// What one awaiter of a shared result saw.
struct Seen {
    std::optional<int> value;
    std::string error;
};

Task<void> await(FrameProbe, SharedTask<int> shared, std::string name, std::vector<std::string>& order, Seen& seen) {
    try {
        seen.value = co_await shared;
    } catch (const std::exception& error) {
        seen.error = error.what();
    }
    order.push_back(name);
}

Task<int> slowAnswer(FrameProbe, std::vector<std::string>& log, int value) {
    UnwindMark mark(log, "work unwound");
    co_await sleepFor(100ms);
    log.push_back("work finished");
    co_return value;
}

Task<int> failsSlowly(FrameProbe) {
    co_await sleepFor(100ms);
    throw std::runtime_error("no catalog");
}

class SharedTaskTest : public testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(frames.live, 0); }

    // Two awaiters, first and second, in that order.
    void awaitTwice(const SharedTask<int>& shared) {
        spawn(executor, await(FrameProbe(frames), shared, "first", order, first));
        spawn(executor, await(FrameProbe(frames), shared, "second", order, second));
        executor.runUntilIdle();
    }

    FrameCount frames;
    std::vector<std::string> log, order;
    Seen first, second;
    ManualExecutor executor;
};

TEST_F(SharedTaskTest, EveryAwaiterGetsTheValueInTheOrderTheyWaited) {
    auto shared = spawnShared(executor, slowAnswer(FrameProbe(frames), log, 9));
    awaitTwice(shared);
    EXPECT_FALSE(shared.isDone());
    executor.advance(100ms);

    EXPECT_EQ(first.value, 9);
    EXPECT_EQ(second.value, 9);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));

    Seen late;
    runUntilComplete(executor, await(FrameProbe(frames), shared, "late", order, late));
    EXPECT_EQ(late.value, 9) << "a finished result is there for later awaiters";
}

TEST_F(SharedTaskTest, ExceptionReachesEveryAwaiter) {
    auto shared = spawnShared(executor, failsSlowly(FrameProbe(frames)));
    awaitTwice(shared);
    executor.advance(100ms);
    EXPECT_EQ(first.error, "no catalog");
    EXPECT_EQ(second.error, "no catalog");
}

TEST_F(SharedTaskTest, CancelWakesEveryAwaiterAtOnceAndStopsTheWork) {
    auto shared = spawnShared(executor, slowAnswer(FrameProbe(frames), log, 9));
    awaitTwice(shared);
    executor.advance(10ms);

    shared.cancel();
    executor.runUntilIdle();

    EXPECT_EQ(first.error, "cancelled");
    EXPECT_EQ(second.error, "cancelled");
    EXPECT_EQ(log, std::vector<std::string>{"work unwound"}) << "the work stopped at its sleep";
    EXPECT_FALSE(executor.nextDeadline().has_value());
    shared.cancel();  // a second cancel changes nothing
}

Task<void> awaitWithOwnStop(FrameProbe probe, SharedTask<int> shared, std::string name, std::vector<std::string>& order,
                            Seen& seen) {
    co_await await(probe, shared, name, order, seen);
}

TEST_F(SharedTaskTest, AnAwaiterCancelledItselfLeavesAloneAndTheWorkGoesOn) {
    auto shared = spawnShared(executor, slowAnswer(FrameProbe(frames), log, 9));
    std::stop_source stopFirst;
    spawn(executor, awaitWithOwnStop(FrameProbe(frames), shared, "first", order, first), stopFirst.get_token());
    spawn(executor, await(FrameProbe(frames), shared, "second", order, second));
    executor.advance(10ms);

    stopFirst.request_stop();
    executor.runUntilIdle();
    EXPECT_EQ(first.error, "cancelled");
    EXPECT_EQ(order, std::vector<std::string>{"first"});

    executor.advance(90ms);
    EXPECT_EQ(second.value, 9);
    EXPECT_EQ(log, (std::vector<std::string>{"work finished", "work unwound"}));
}

TEST_F(SharedTaskTest, DroppingEveryHandleNeitherCancelsNorStopsTheWork) {
    spawnShared(executor, slowAnswer(FrameProbe(frames), log, 9));
    executor.advance(100ms);
    EXPECT_EQ(log, (std::vector<std::string>{"work finished", "work unwound"}));
}

// --- Completion sources -----------------------------------------------------

TEST_F(SharedTaskTest, SourceTakesTheFirstCompletionOnly) {
    CompletionSource<int> source;
    awaitTwice(source.task());
    EXPECT_TRUE(source.setValue(4));
    EXPECT_FALSE(source.setValue(5));
    EXPECT_FALSE(source.setError(ErrorValue::of(std::runtime_error("late"))));
    executor.runUntilIdle();
    EXPECT_EQ(first.value, 4);
    EXPECT_EQ(second.value, 4);
}

TEST_F(SharedTaskTest, SourceCompletedFromAnotherThreadResumesOnTheExecutor) {
    CompletionSource<int> source;
    awaitTwice(source.task());
    std::thread([source]() mutable { source.setValue(12); }).join();
    EXPECT_TRUE(order.empty());
    executor.runUntilIdle();
    EXPECT_EQ(first.value, 12);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST_F(SharedTaskTest, CancellingASourcesTaskWakesTheAwaitersAndTellsTheProducer) {
    CompletionSource<int> source;
    awaitTwice(source.task());
    EXPECT_FALSE(source.stopToken().stop_requested());

    source.task().cancel();
    EXPECT_TRUE(source.stopToken().stop_requested());
    EXPECT_FALSE(source.setValue(1)) << "the answer is no longer wanted";
    executor.runUntilIdle();
    EXPECT_EQ(first.error, "cancelled");
    EXPECT_EQ(second.error, "cancelled");
}

TEST_F(SharedTaskTest, SourceDroppedUnsetBreaksItsPromise) {
    std::optional<CompletionSource<int>> source(std::in_place);
    auto task = source->task();
    auto copy = *source;
    awaitTwice(task);
    source.reset();
    executor.runUntilIdle();
    EXPECT_TRUE(order.empty()) << "a copy still can answer";

    copy = CompletionSource<int>();
    executor.runUntilIdle();
    EXPECT_EQ(first.error, BrokenPromise().what());
    EXPECT_EQ(second.error, BrokenPromise().what());
}

Task<void> awaitVoid(FrameProbe, SharedTask<void> done, bool& resumed) {
    co_await done;
    resumed = true;
}

TEST_F(SharedTaskTest, VoidSourceSignalsCompletion) {
    CompletionSource<void> done;
    bool resumed = false;
    spawn(executor, awaitVoid(FrameProbe(frames), done.task(), resumed));
    executor.runUntilIdle();
    EXPECT_TRUE(done.setValue());
    EXPECT_FALSE(resumed);
    executor.runUntilIdle();
    EXPECT_TRUE(resumed);
}

}  // namespace
}  // namespace vexmoor
