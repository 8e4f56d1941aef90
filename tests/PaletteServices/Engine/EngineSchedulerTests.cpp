/*
 * Tests the task scheduler on a manual executor, where time moves only when the test advances it.
 * An action runs exactly once, when its full delay has passed, and never while being scheduled or
 * during an idle run; cancelling its handle before then stops it, while cancelling after it ran,
 * or twice, does nothing. Handles can be moved, and dropping one leaves its action scheduled.
 */
#include "PaletteServices/Engine/EngineScheduler.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;

// Each scheduled action only counts its runs, so a test reads how many times anything fired.
struct SchedulerRig {
    ManualExecutor main;
    TaskScheduler scheduler{main};
    int runs = 0;
    ScheduledAction schedule(EngineScheduler::Duration delay) {
        return scheduler.schedule(delay, [this] { ++runs; });
    }
};

TEST(TaskSchedulerTest, RunsOnceAtItsDelayAndNeverInline) {
    SchedulerRig rig;
    auto action = rig.schedule(300ms);
    // Running until idle does not move time, so nothing fires here: the action is not run inline.
    rig.main.runUntilIdle();
    rig.main.advance(299ms);
    EXPECT_EQ(rig.runs, 0);
    rig.main.advance(1ms);
    EXPECT_EQ(rig.runs, 1);
    rig.main.advance(1s);
    EXPECT_EQ(rig.runs, 1);
    action.cancel();  // after it ran: nothing
    action.cancel();
    EXPECT_EQ(rig.runs, 1);
}

TEST(TaskSchedulerTest, ACancelledActionNeverRuns) {
    SchedulerRig rig;
    auto action = rig.schedule(300ms);
    rig.main.advance(100ms);
    action.cancel();
    action.cancel();
    rig.main.advance(1s);
    EXPECT_EQ(rig.runs, 0);
}

TEST(TaskSchedulerTest, TheHandleMovesAndDroppingItLeavesTheActionScheduled) {
    SchedulerRig rig;
    auto first = rig.schedule(100ms);
    ScheduledAction moved = std::move(first);
    // Cancelling the moved-from handle must not touch the action, which now belongs to the
    // moved-to handle.
    first.cancel();  // the moved-from handle holds nothing
    // Dropping this handle leaves its action scheduled, which is why two runs are counted after
    // 100 ms.
    rig.schedule(100ms);  // dropped at once
    rig.main.advance(100ms);
    EXPECT_EQ(rig.runs, 2);

    auto later = rig.schedule(100ms);
    ScheduledAction target;
    // Move assignment hands the action over, so cancelling the target stops the action scheduled
    // through the other handle.
    target = std::move(later);
    target.cancel();
    rig.main.advance(1s);
    EXPECT_EQ(rig.runs, 2);
}

}  // namespace
}  // namespace vexmoor
