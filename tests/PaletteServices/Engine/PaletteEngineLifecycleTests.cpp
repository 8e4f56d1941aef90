/*
 * These tests cover the engine's lifecycle: what a freshly made engine does, the order in which
 * start and stop reach each service, and that repeated start and stop calls do nothing. They also
 * cover how snapshot saves are debounced and flushed, loads that outlive stop or the engine
 * itself, and a quit bounded by a deadline. Service calls are read from the fake event log, and
 * time moves only through the rig's manual clock.
 */
#include "kit/EngineRig.hpp"

#include "PaletteCore/Async/ManualClock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vexmoor {
namespace {

using namespace test;
using Events = std::vector<std::string>;
namespace fs = std::filesystem;

// make() alone, then settle, must leave everything untouched. Status is default, 16 insert slots
// and plugin caches exist, no service events, no transport opened, nothing grabbed and no task
// running.
TEST(PaletteEngineLifecycleTest, AFreshEngineTouchesNothingOutsideItself) {
    EngineRig rig;
    rig.cubaseRunning();
    auto& engine = rig.make();
    rig.settle();

    EXPECT_EQ(engine.status(), EngineStatus{});
    EXPECT_EQ(engine.insertSlotCount(), 16);
    EXPECT_TRUE(engine.hasPluginCaches());
    EXPECT_TRUE(rig.services.events->events().empty());
    EXPECT_EQ(rig.services.transport->openCount(), 0);
    EXPECT_TRUE(rig.services.hotKeys->record().grabbed.empty());
    EXPECT_EQ(engine.runningTaskCount(), 0u);
}

TEST(PaletteEngineLifecycleTest, StartAndStopReachTheServicesInOrder) {
    EngineRig rig;
    rig.services.home.installPreferences();
    // Trusted lets the engine go on to prepare accessibility for the process after start.
    rig.services.system->trusted = true;
    rig.cubaseRunning(42);
    auto& engine = rig.make();

    // start does this much synchronously: it starts the monitor, opens the transport, refreshes
    // the window for process 42 and registers hot key 1. It then registers and at once releases
    // hot key 3, the one-time probe of a key not in force.
    engine.start();
    // The synchronous part; preparing Accessibility and the loads follow.
    EXPECT_EQ(rig.services.events->events(),
              (Events{"monitor.start", "transport.open", "system.refreshCubaseWindow 42", "hotKeys.register 1",
                      "hotKeys.register 3", "hotKeys.unregister 3"}));
    // settle runs the asynchronous work. Accessibility preparation comes last, the catalog loads,
    // and the task count drops back to 0.
    rig.settle();
    EXPECT_EQ(rig.services.events->events().back(), "accessibility.prepare 42");
    EXPECT_EQ(engine.status().catalog.state, CatalogStatus::State::ok());
    EXPECT_EQ(engine.runningTaskCount(), 0u) << "tracked tasks leave when they end";

    rig.services.events->clear();
    // A second start emits no events and leaves the transport open count at 1.
    engine.start();
    rig.settle();
    EXPECT_TRUE(rig.services.events->events().empty()) << "a second start changes nothing";
    EXPECT_EQ(rig.services.transport->openCount(), 1);

    // stop releases the palette key, stops the monitor, then closes the transport. A second stop
    // emits nothing.
    engine.stop();
    EXPECT_EQ(rig.services.events->events(), (Events{"hotKeys.unregister 1", "monitor.stop", "transport.close"}));
    rig.services.events->clear();
    engine.stop();
    EXPECT_TRUE(rig.services.events->events().empty()) << "a second stop changes nothing";

    // A restart opens the transport again, so the count is 2, and registers the palette key again.
    engine.start();
    rig.settle();
    EXPECT_EQ(rig.services.transport->openCount(), 2) << "ports again after a restart";
    EXPECT_TRUE(rig.services.hotKeys->isRegistered(PaletteEngine::paletteHotKeyID));
}

// A never-started engine ignores a pending save on stop: no events and no snapshot file.
TEST(PaletteEngineLifecycleTest, StopOnAnEngineNeverStartedWritesAndReleasesNothing) {
    EngineRig rig;
    auto& engine = rig.make();
    engine.scheduleSnapshotSave();
    engine.stop();
    rig.settle();
    EXPECT_TRUE(rig.services.events->events().empty());
    EXPECT_FALSE(fs::exists(rig.services.home.paths().usageSnapshot()));
}

// The first block has nothing pending, so stop writes nothing. The second block schedules a save,
// and stop writes it synchronously.
TEST(PaletteEngineLifecycleTest, StopWritesAPendingSnapshotAtOnceAndNoneOtherwise) {
    {
        EngineRig rig;
        auto& engine = rig.start();
        fs::remove(rig.services.home.paths().usageSnapshot());  // the first load wrote one
        engine.stop();
        EXPECT_FALSE(fs::exists(rig.services.home.paths().usageSnapshot())) << "nothing was pending";
    }
    EngineRig rig;
    auto& engine = rig.start();
    fs::remove(rig.services.home.paths().usageSnapshot());
    engine.scheduleSnapshotSave();
    engine.stop();
    EXPECT_TRUE(fs::exists(rig.services.home.paths().usageSnapshot())) << "written before stop() returns";
    // Runs the clock on past the debounce window so any leftover timer fires inside this test.
    rig.advance(10s);
}

// Ten requests 1 s apart put the last one at t=9 s, and the loop ends at t=10 s. Advancing 3 s
// more gives 4 s since the last request and no file. One more second reaches 5 s and the file
// appears.
TEST(PaletteEngineLifecycleTest, ABurstOfSnapshotRequestsWritesOnceFiveSecondsAfterTheLast) {
    EngineRig rig;
    auto& engine = rig.start();
    const auto snapshot = rig.services.home.paths().usageSnapshot();
    fs::remove(snapshot);
    for (int i = 0; i < 10; ++i) {
        engine.scheduleSnapshotSave();
        rig.advance(1s);
    }
    rig.advance(3s);
    EXPECT_FALSE(fs::exists(snapshot)) << "4 s after the last request";
    rig.advance(1s);
    EXPECT_TRUE(fs::exists(snapshot));
}

TEST(PaletteEngineLifecycleTest, ObserversStillHearALoadThatEndsAfterStop) {
    EngineRig rig;
    rig.services.home.installPreferences();
    rig.cubaseRunning();
    // hold keeps the background load from finishing. runUntilIdle runs everything else before
    // stop.
    rig.services.worker->hold();
    auto& engine = rig.make();
    engine.start();
    rig.services.time.runUntilIdle();
    engine.stop();
    rig.changes.clear();

    // Once released, the load still fills the catalog with the 7 commands from the installed
    // preferences and notifies observers, even though the engine was stopped.
    rig.services.worker->release();
    rig.settle();
    EXPECT_EQ(engine.catalog().commands.size(), 7u);
    EXPECT_GE(rig.notices(EngineChange::catalog()), 1);
}

TEST(PaletteEngineLifecycleTest, AnEngineGoneWhileItsLoadRunsLeavesTheLoadWithoutEffect) {
    EngineRig rig;
    rig.services.home.installPreferences();
    rig.cubaseRunning();
    rig.services.worker->hold();
    rig.start();
    // The weak pointer must expire once the rig drops the engine while its load is still held, so
    // the pending load holds no strong reference. Releasing it afterwards must then have no
    // effect.
    std::weak_ptr<PaletteEngine> weak = rig.engine;
    rig.engine->stop();
    rig.engine.reset();
    EXPECT_TRUE(weak.expired()) << "nothing it started keeps it alive";
    rig.services.worker->release();
    rig.settle();
}

// A quit is bounded by one deadline from its start. With the usage files
// held busy (a file call that does not return), the stop waits for them on
// the engine's clock until `quitRestReserve` before that deadline, says so
// and ends the app; the snapshot it owes is written once the files are free.
// A second quit keeps the first one's deadline.
TEST(PaletteEngineLifecycleTest, AQuitWaitsForBusyUsageFilesUntilItsDeadlineOnly) {
    EngineRig rig;
    auto& engine = rig.start();
    ManualClock& clock = rig.services.time.clock();
    const auto snapshot = rig.services.home.paths().usageSnapshot();
    fs::remove(snapshot);
    std::atomic<int> quittings = 0;
    std::atomic<int> terminations = 0;
    BootClock::time_point began{};
    BootClock::time_point ended{};
    // The hooks record when the quit began and when the first termination came, both on the manual
    // clock. Every termination is counted.
    engine.setAppHooks({
        .quitting =
            [&] {
                began = clock.monotonicNow();
                ++quittings;
            },
        .terminate =
            [&] {
                if (terminations++ == 0) ended = clock.monotonicNow();
            },
    });

    // Holds the usage store's file calls busy until release(), so the scheduled snapshot queues
    // behind them.
    test::BusyUsageFiles busy(engine.usageStore());
    engine.scheduleSnapshotSave();

    // The clock moves as the machine's would, once the quit has begun, to
    // where the wait must end and no further; a stop waiting longer gets
    // an hour more after a minute, so the test ends and says so.
    const auto waitEnd = PaletteEngine::quitDeadline - PaletteEngine::quitRestReserve;
    std::thread mover([&] {
        while (quittings == 0) std::this_thread::sleep_for(1ms);
        // Advances in 50 ms steps until at least waitEnd.
        for (auto moved = 0ms; moved < waitEnd; moved += 50ms) clock.advance(50ms);
        for (int waited = 0; waited < 60'000 && terminations == 0; ++waited) std::this_thread::sleep_for(1ms);
        if (terminations == 0) clock.advance(1h);
    });
    test::LogCapture log;
    // quit blocks on this thread until the stop gives up waiting and terminates. Only then is the
    // mover joined.
    engine.quit();
    mover.join();
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(ended - began, waitEnd) << "the stop waited up to its part of the one deadline";
    EXPECT_LE(ended - began, PaletteEngine::quitDeadline);
    EXPECT_EQ(logLines(log, "engine"),
              (std::vector<std::string>{
                  "usage files still busy as the quit's deadline nears: stopping without waiting for them"}));
    EXPECT_FALSE(fs::exists(snapshot)) << "still queued behind the busy call";

    // A second quit does not run the quitting hook again.
    engine.quit();
    EXPECT_EQ(quittings, 1);
    // Releasing the busy call and flushing the store lets the queued snapshot reach disk.
    busy.release();
    engine.usageStore().flush();
    EXPECT_TRUE(fs::exists(snapshot)) << "written once the files were free";
}

}  // namespace
}  // namespace vexmoor
