#pragma once

#include "PaletteCore/Cubase/CubaseProduct.hpp"
#include "PaletteServices/Cubase/CubaseMonitor.hpp"
#include "PaletteServices/Cubase/FakeWorkspace.hpp"
#include "kit/EventLog.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace vexmoor::test {

// A running Cubase as the workspace reports it: bundle identifier
// "com.steinberg.cubase<major>" (or nuendo), the given short version.
RunningApplication cubaseApplication(std::int32_t pid, std::string version = "14.0.20",
                                     CubaseProduct product = CubaseProduct::cubase);

// The real Cubase monitor over a workspace the test drives: the changes
// come on a later turn, in the order and with the contents the app sees
// (a launch or quit before the front-most change it brings).
class FakeMonitor final : public CubaseMonitoring {
public:
    // `ownPID` is the app's own process, which the monitor never counts as
    // leaving Cubase while the palette is visible.
    explicit FakeMonitor(Executor& main, std::int32_t ownPID = 1) : workspace_(main), monitor_(workspace_, ownPID) {}

    const ChangeHandler& onChange() const override { return monitor_.onChange(); }
    void setOnChange(ChangeHandler handler) override { monitor_.setOnChange(std::move(handler)); }
    bool isPaletteVisible() const override { return monitor_.isPaletteVisible(); }
    void setPaletteVisible(bool visible) override { monitor_.setPaletteVisible(visible); }
    const std::vector<CubaseInstance>& instances() const override { return monitor_.instances(); }
    std::optional<CubaseInstance> frontmostInstance() const override { return monitor_.frontmostInstance(); }
    void start() override {
        recordEvent(events, "monitor.start");
        monitor_.start();
    }
    void stop() override {
        recordEvent(events, "monitor.stop");
        monitor_.stop();
    }

    // A host that runs before the monitor starts: seen by start(), no
    // notice sent.
    void alreadyRunning(RunningApplication application, bool frontmost = false);
    // A host starts (optionally coming to the front).
    void launch(RunningApplication application, bool frontmost = false);
    void quit(std::int32_t pid);
    // Another application (or none) comes to the front.
    void activate(std::optional<std::int32_t> pid);

    FakeWorkspace& workspace() { return workspace_; }
    // Where "monitor.start" and "monitor.stop" go.
    std::shared_ptr<EventLog> events;
    CubaseMonitor& monitor() { return monitor_; }

private:
    FakeWorkspace workspace_;
    CubaseMonitor monitor_;
};

}  // namespace vexmoor::test
