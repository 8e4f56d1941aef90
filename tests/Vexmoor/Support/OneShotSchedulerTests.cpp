/*
 * Drives the one-shot scheduler over a manual executor, so time moves only when a test advances it
 * or runs it until idle. Each test schedules a function some seconds ahead and checks when it
 * runs. Across the tests, nothing runs inside schedule itself, a deadline is met to the
 * millisecond, and a run happens once. Cancelling or dropping the handle behaves as each test
 * asserts, and a delay that is not a real non-negative number acts like zero.
 */
#include "Vexmoor/Support/OneShotScheduler.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;

// One fixture per test: the scheduler posts onto this executor, and `runs` counts how often the
// scheduled function ran.
class OneShotSchedulerTest : public ::testing::Test {
protected:
    ManualExecutor executor;
    MainQueueScheduler scheduler{executor};
    int runs = 0;
};

TEST_F(OneShotSchedulerTest, ZeroSecondsRunsOnALaterTurnNeverInsideSchedule) {
    auto handle = scheduler.schedule(0, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    executor.runUntilIdle();
    EXPECT_EQ(runs, 1);
}

TEST_F(OneShotSchedulerTest, RunsAtItsFractionalDeadlineAndOnlyOnce) {
    auto handle = scheduler.schedule(1.2, [&] { ++runs; });
    // 1.2 seconds is 1200 ms, so 1199 ms leaves it one short and the next 1 ms lands exactly on
    // the deadline.
    executor.advance(1199ms);
    EXPECT_EQ(runs, 0);
    executor.advance(1ms);
    EXPECT_EQ(runs, 1);
    // Cancelling after the run, and cancelling twice, must do no harm; the 10 s advance shows
    // there is no second run.
    handle->cancel();
    handle->cancel();
    executor.advance(10s);
    EXPECT_EQ(runs, 1);
}

TEST_F(OneShotSchedulerTest, CancellingBeforeTheDeadlineKeepsItFromRunning) {
    auto handle = scheduler.schedule(0.5, [&] { ++runs; });
    executor.advance(200ms);
    handle->cancel();
    executor.advance(1s);
    EXPECT_EQ(runs, 0);
}

TEST_F(OneShotSchedulerTest, DroppingTheHandleDoesNotCancel) {
    scheduler.schedule(0.3, [&] { ++runs; });
    executor.advance(300ms);
    EXPECT_EQ(runs, 1);
}

TEST_F(OneShotSchedulerTest, NegativeAndUndefinedDelaysRunOnTheNextTurn) {
    // NaN compares false with every number, so it is tried beside -1.0; both must act like a zero
    // delay.
    for (double seconds : {-1.0, std::numeric_limits<double>::quiet_NaN()}) {
        runs = 0;
        auto handle = scheduler.schedule(seconds, [&] { ++runs; });
        EXPECT_EQ(runs, 0);
        executor.runUntilIdle();
        EXPECT_EQ(runs, 1) << seconds;
    }
}

}  // namespace
}  // namespace vexmoor
