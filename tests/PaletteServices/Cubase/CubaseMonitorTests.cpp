#include "PaletteServices/Cubase/CubaseMonitor.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteServices/Cubase/FakeWorkspace.hpp"

#include <gtest/gtest.h>

// The monitor's rules over a workspace whose notices the test sends, on
// virtual time.
namespace vexmoor {
namespace {

using Change = CubaseMonitorChange;

constexpr std::int32_t ownPID = 500;

RunningApplication host(std::int32_t pid, std::string identifier = "com.steinberg.cubase14") {
    return {.pid = pid, .bundleIdentifier = std::move(identifier), .shortVersion = "14.0.50"};
}

RunningApplication other(std::int32_t pid) { return {.pid = pid, .bundleIdentifier = "com.example.editor"}; }

CubaseInstance monitoredInstance(std::int32_t pid, std::string identifier = "com.steinberg.cubase14") {
    return *CubaseInstance::recognise(host(pid, std::move(identifier)));
}

class CubaseMonitorTest : public ::testing::Test {
protected:
    void start() {
        monitor.setOnChange([this](const Change& change) { changes.push_back(change); });
        monitor.start();
    }
    // Delivers what was sent and gives the changes it caused.
    std::vector<Change> deliver() {
        changes.clear();
        executor.runUntilIdle();
        return changes;
    }

    ManualExecutor executor;
    FakeWorkspace workspace{executor};
    CubaseMonitor monitor{workspace, ownPID};
    std::vector<Change> changes;
};

TEST_F(CubaseMonitorTest, StartSeedsTheStateSilently) {
    workspace.applications = {host(10), other(11), host(12, "com.steinberg.nuendo13")};
    workspace.frontmostPID = 12;
    start();
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(monitor.instances(),
              (std::vector{monitoredInstance(10), monitoredInstance(12, "com.steinberg.nuendo13")}));
    EXPECT_TRUE(monitor.hasMultipleInstances());
    EXPECT_EQ(monitor.frontmostInstance(), monitoredInstance(12, "com.steinberg.nuendo13"));
    EXPECT_TRUE(monitor.isCubaseFrontmost());
}

TEST_F(CubaseMonitorTest, StartingTwiceObservesOnceAndRestartingSeedsAgainWithoutLaunches) {
    start();
    monitor.start();
    EXPECT_EQ(workspace.observeCount, 1);

    monitor.stop();
    EXPECT_EQ(workspace.observerCount(), 0u);
    workspace.applications = {host(10)};
    monitor.start();
    EXPECT_EQ(monitor.instances(), std::vector{monitoredInstance(10)});
    EXPECT_TRUE(deliver().empty());
}

TEST_F(CubaseMonitorTest, LaunchesAndQuitsInOrder) {
    const struct {
        const char* name;
        std::function<void(FakeWorkspace&)> act;
        std::vector<Change> expected;
    } rows[] = {
        {"launch in the background", [](auto& w) { w.launch(host(20)); }, {Change::launched(monitoredInstance(20))}},
        {"launch in front",
         [](auto& w) { w.launch(host(21), true); },
         {Change::launched(monitoredInstance(21)), Change::frontmostChanged(monitoredInstance(21))}},
        {"the front-most host quits",
         [](auto& w) { w.terminate(21); },
         {Change::terminated(monitoredInstance(21)), Change::frontmostChanged(std::nullopt)}},
        {"a background host quits", [](auto& w) { w.terminate(20); }, {Change::terminated(monitoredInstance(20))}},
        {"another application launches and quits",
         [](auto& w) {
             w.launch(other(30));
             w.terminate(30);
         },
         {}},
        {"a quit for an unknown process", [](auto& w) { w.terminate(31); }, {}},
    };
    start();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.act(workspace);
        EXPECT_EQ(deliver(), row.expected);
    }
}

TEST_F(CubaseMonitorTest, TwoHostsQuittingOneReportsOnlyThatOne) {
    workspace.applications = {host(10), host(11)};
    start();
    workspace.terminate(11);
    EXPECT_EQ(deliver(), std::vector{Change::terminated(monitoredInstance(11))});
    EXPECT_EQ(monitor.instances(), std::vector{monitoredInstance(10)});
}

TEST_F(CubaseMonitorTest, TheVisiblePaletteKeepsCubaseInFront) {
    workspace.applications = {host(10)};
    workspace.frontmostPID = 10;
    start();

    monitor.setPaletteVisible(true);
    workspace.activate(ownPID);
    EXPECT_TRUE(deliver().empty());
    EXPECT_EQ(monitor.frontmostInstance(), monitoredInstance(10));

    // Any other application does take the front, palette or not.
    workspace.activate(77);
    EXPECT_EQ(deliver(), std::vector{Change::frontmostChanged(std::nullopt)});

    workspace.activate(10);
    deliver();
    monitor.setPaletteVisible(false);
    workspace.activate(ownPID);
    EXPECT_EQ(deliver(), std::vector{Change::frontmostChanged(std::nullopt)});
}

TEST_F(CubaseMonitorTest, TheSameHostActivatedTwiceReportsOnce) {
    workspace.applications = {host(10)};
    start();
    workspace.activate(10);
    workspace.activate(10);
    EXPECT_EQ(deliver(), std::vector{Change::frontmostChanged(monitoredInstance(10))});
}

TEST_F(CubaseMonitorTest, NoticesWithoutAnApplication) {
    workspace.applications = {host(10)};
    start();

    // A launch without an application adds nothing, yet the front-most
    // process is read again.
    workspace.frontmostPID = 10;
    workspace.launch(host(11), false, false);
    EXPECT_EQ(deliver(), std::vector{Change::frontmostChanged(monitoredInstance(10))});
    EXPECT_EQ(monitor.instances(), std::vector{monitoredInstance(10)});

    // A termination without an application changes nothing at all.
    workspace.frontmostPID = std::nullopt;
    workspace.terminate(10, false);
    EXPECT_TRUE(deliver().empty());
    EXPECT_EQ(monitor.frontmostInstance(), monitoredInstance(10));

    // An activation without a pid takes the workspace's front-most.
    workspace.frontmostPID = 11;
    workspace.activate(std::nullopt, false);
    EXPECT_EQ(deliver(), std::vector{Change::frontmostChanged(std::nullopt)});
}

TEST_F(CubaseMonitorTest, StoppingEndsTheNoticesAndKeepsTheState) {
    workspace.applications = {host(10)};
    workspace.frontmostPID = 10;
    start();
    workspace.terminate(10);  // sent before the stop, delivered after it
    monitor.stop();
    EXPECT_TRUE(deliver().empty());
    EXPECT_EQ(monitor.instances(), std::vector{monitoredInstance(10)});
    EXPECT_EQ(monitor.frontmostInstance(), monitoredInstance(10));
}

TEST_F(CubaseMonitorTest, AHandlerMayStopTheMonitor) {
    start();
    monitor.setOnChange([this](const Change& change) {
        changes.push_back(change);
        monitor.stop();
        monitor.setOnChange(nullptr);
    });
    workspace.launch(host(20), true);
    executor.runUntilIdle();
    // Within the notice the launch comes first; the front-most change that
    // follows goes nowhere, with the callback gone.
    EXPECT_EQ(changes, std::vector{Change::launched(monitoredInstance(20))});
    EXPECT_FALSE(monitor.isStarted());
}

}  // namespace
}  // namespace vexmoor
