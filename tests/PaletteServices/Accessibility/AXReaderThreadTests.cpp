#include "PaletteServices/Accessibility/AXReader.hpp"

#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteServices/Accessibility/AXReaderError.hpp"
#include "PaletteServices/System/SerialQueue.hpp"
#include "support/FakeAccessibility.hpp"
#include "support/ServicesTestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

// The reader on a real queue thread, as the engine runs it. Where a bound
// on waiting is checked, the bound is generous: the point is that the
// caller comes back, not how fast.
namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using test::FakeAccessibility;
using test::FakeCubase;

constexpr std::int32_t readerPid = 501;

class AXReaderThreadTest : public ::testing::Test {
protected:
    // Waits until everything handed to the queue so far has run.
    void drainQueue() {
        std::promise<void> drained;
        queue.post([&drained] { drained.set_value(); });
        ASSERT_EQ(drained.get_future().wait_for(10s), std::future_status::ready);
    }

    FakeAccessibility fake;
    FakeCubase cubase = test::addCubase(fake, readerPid);
    SystemClock clock;
    SerialQueue queue{"Vexmoor.AXReader"};
    AXReader reader{fake.client(AXReader::messagingTimeout), queue, clock};
    const CubaseUITable* us = &CubaseUITable::us();
};

TEST_F(AXReaderThreadTest, ACallerIsWokenAsSoonAsTheJobEnds) {
    const auto started = std::chrono::steady_clock::now();
    const auto snapshot = reader.snapshot(readerPid, true, us, 60s);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_TRUE(snapshot.isComplete);
    EXPECT_FALSE(snapshot.isStale);
    EXPECT_EQ(snapshot.selection, SelectionKind::midi);
    EXPECT_EQ(snapshot.window, WindowKind::project);
    EXPECT_EQ(snapshot.lastUndo, "Undo Delete");
}

TEST_F(AXReaderThreadTest, AStalledCubaseCostsTheCallerOnlyItsBudget) {
    auto stall = fake.stall(cubase.mainWindow, "AXTitle");

    const auto started = std::chrono::steady_clock::now();
    const auto partial = reader.snapshot(readerPid, true, us, AXReader::snapshotBudget);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    ASSERT_TRUE(stall.waitUntilReached());
    EXPECT_FALSE(partial.isComplete);
    EXPECT_EQ(partial.windowTitle, std::nullopt);

    // What was read before the stall is there for a later look at the same
    // job; a new caller neither waits nor queues another job.
    const auto meanwhile = reader.snapshot(readerPid, true, us, 60s);
    EXPECT_EQ(meanwhile, AccessibilitySnapshot::unknown(true));

    stall.release();
    drainQueue();
    // The stalled job stored its snapshot on finishing; hold the next one to
    // see it handed out stale.
    auto second = fake.stall(cubase.mainWindow, "AXTitle");
    (void)reader.snapshot(readerPid, true, us, 0ns);
    const auto stale = reader.snapshot(readerPid, true, us, 0ns);
    EXPECT_TRUE(stale.isStale);
    EXPECT_TRUE(stale.isComplete);
    EXPECT_EQ(stale.selection, SelectionKind::midi);
    EXPECT_EQ(stale.windowTitle, "Cubase Pro Project - Song 1");
}

TEST_F(AXReaderThreadTest, PartialProgressIsWhatWasReadBeforeTheStall) {
    // A warm cache reads the undo item's title only at the end; a cold one
    // reads it while looking for the other items of the Edit menu.
    ASSERT_TRUE(reader.snapshot(readerPid, true, us, 60s).isComplete);
    auto stall = fake.stall(cubase.undo, "AXTitle");
    // Long enough for the reads before the stall on any machine.
    const auto partial = reader.snapshot(readerPid, true, us, 1s);
    ASSERT_TRUE(stall.waitUntilReached());
    EXPECT_FALSE(partial.isComplete);
    EXPECT_EQ(partial.selection, SelectionKind::midi);
    EXPECT_EQ(partial.window, WindowKind::project);
    EXPECT_EQ(partial.windowTitle, "Cubase Pro Project - Song 1");
    EXPECT_EQ(partial.lastUndo, std::nullopt);
}

// Snapshots from several threads while the queue reads and a walk runs:
// every answer is fresh, stale or unknown, never a mix.
TEST_F(AXReaderThreadTest, SnapshotsFromManyThreads) {
    RunLoop loop;
    bool walked = false;
    spawn(loop, [](AXReader& reader, bool& walked) -> Task<void> {
        try {
            co_await reader.walkMenuBar(readerPid, 1ms, false);
        } catch (const AXReaderError&) {
        }
        walked = true;
    }(reader, walked));

    std::vector<std::thread> callers;
    std::atomic<int> odd = 0;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const auto s = reader.snapshot(readerPid, true, &CubaseUITable::us(), 200us);
                const bool unknown = s == AccessibilitySnapshot::unknown(true);
                if (s.isStale && !s.isComplete) ++odd;
                if (!unknown && !s.isCubaseFrontmost) ++odd;
            }
        });
    for (auto& caller : callers) caller.join();
    EXPECT_TRUE(test::runUntil(
        loop, [&] { return walked; }, 10s));
    EXPECT_EQ(odd, 0);
}

TEST(AXReaderProductionTest, OnLinuxNothingCanBeRead) {
    AXReader reader;
    const auto snapshot = reader.snapshot(readerPid, true, &CubaseUITable::us(), 60s);
    EXPECT_TRUE(snapshot.isComplete);
    EXPECT_EQ(snapshot.selection, SelectionKind::unknown);
    EXPECT_EQ(snapshot.window, WindowKind::unknown);
    EXPECT_EQ(snapshot.lastUndo, std::nullopt);

    RunLoop loop;
    std::optional<AXReaderError> failure;
    bool done = false;
    spawn(loop, [](AXReader& reader, std::optional<AXReaderError>& failure, bool& done) -> Task<void> {
        try {
            co_await reader.walkMenuBar(readerPid, 150ms, false);
        } catch (const AXReaderError& error) {
            failure = error;
        }
        done = true;
    }(reader, failure, done));
    ASSERT_TRUE(test::runUntil(
        loop, [&] { return done; }, 10s));
    EXPECT_EQ(failure, AXReaderError::menuBarUnavailable(AXFailureKind::notTrusted));
}

}  // namespace
}  // namespace vexmoor
