#include "kit/EngineRig.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using namespace test;
using Events = std::vector<std::string>;
namespace fs = std::filesystem;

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
    rig.services.system->trusted = true;
    rig.cubaseRunning(42);
    auto& engine = rig.make();

    engine.start();
    // The synchronous part; preparing Accessibility and the loads follow.
    EXPECT_EQ(rig.services.events->events(),
              (Events{"monitor.start", "transport.open", "system.refreshCubaseWindow 42", "hotKeys.register 1",
                      "hotKeys.register 3", "hotKeys.unregister 3"}));
    rig.settle();
    EXPECT_EQ(rig.services.events->events().back(), "accessibility.prepare 42");
    EXPECT_EQ(engine.status().catalog.state, CatalogStatus::State::ok());
    EXPECT_EQ(engine.runningTaskCount(), 0u) << "tracked tasks leave when they end";

    rig.services.events->clear();
    engine.start();
    rig.settle();
    EXPECT_TRUE(rig.services.events->events().empty()) << "a second start changes nothing";
    EXPECT_EQ(rig.services.transport->openCount(), 1);

    engine.stop();
    EXPECT_EQ(rig.services.events->events(), (Events{"hotKeys.unregister 1", "monitor.stop", "transport.close"}));
    rig.services.events->clear();
    engine.stop();
    EXPECT_TRUE(rig.services.events->events().empty()) << "a second stop changes nothing";

    engine.start();
    rig.settle();
    EXPECT_EQ(rig.services.transport->openCount(), 2) << "ports again after a restart";
    EXPECT_TRUE(rig.services.hotKeys->isRegistered(PaletteEngine::paletteHotKeyID));
}

TEST(PaletteEngineLifecycleTest, StopOnAnEngineNeverStartedWritesAndReleasesNothing) {
    EngineRig rig;
    auto& engine = rig.make();
    engine.scheduleSnapshotSave();
    engine.stop();
    rig.settle();
    EXPECT_TRUE(rig.services.events->events().empty());
    EXPECT_FALSE(fs::exists(rig.services.home.paths().usageSnapshot()));
}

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
    rig.advance(10s);
}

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
    rig.services.worker->hold();
    auto& engine = rig.make();
    engine.start();
    rig.services.time.runUntilIdle();
    engine.stop();
    rig.changes.clear();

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
    std::weak_ptr<PaletteEngine> weak = rig.engine;
    rig.engine->stop();
    rig.engine.reset();
    EXPECT_TRUE(weak.expired()) << "nothing it started keeps it alive";
    rig.services.worker->release();
    rig.settle();
}

}  // namespace
}  // namespace vexmoor
