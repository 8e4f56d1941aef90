#pragma once

#include "PaletteServices/Cubase/CubaseMonitoring.hpp"
#include "PaletteServices/Cubase/CubaseTracker.hpp"
#include "PaletteServices/Cubase/Workspace.hpp"

#include <cstdint>
#include <optional>

namespace vexmoor {

// Keeps the list of running Cubase and Nuendo instances and the front-most
// application from the workspace's notices, and reports launches,
// terminations and changes of the front-most Cubase through onChange.
// Within one notice `launched` or `terminated` comes before
// `frontmostChanged`. The palette's own panel taking the keyboard while it
// is visible does not count as leaving Cubase. Main thread only; it
// reports and logs nothing else.
class CubaseMonitor final : public CubaseMonitoring {
public:
    using Change = CubaseMonitorChange;

    // Registers nothing and reads nothing until start(). The workspace
    // outlives the monitor.
    explicit CubaseMonitor(Workspace& workspace, std::int32_t ownPID = currentProcessID());

    const ChangeHandler& onChange() const override { return onChange_; }
    void setOnChange(ChangeHandler handler) override { onChange_ = std::move(handler); }
    bool isPaletteVisible() const override { return isPaletteVisible_; }
    void setPaletteVisible(bool visible) override { isPaletteVisible_ = visible; }

    // Observes, then seeds the list and the front-most process from the
    // workspace without reporting anything. A second call does nothing.
    void start() override;
    // Ends the observation; the last state stays as it was.
    void stop() override;
    bool isStarted() const { return started_; }

    const std::vector<CubaseInstance>& instances() const override { return tracker_.instances; }
    bool hasMultipleInstances() const { return tracker_.instances.size() > 1; }
    std::optional<CubaseInstance> frontmostInstance() const override { return tracker_.frontmost(); }
    bool isCubaseFrontmost() const { return frontmostInstance().has_value(); }
    const CubaseTracker& tracker() const { return tracker_; }

    static std::int32_t currentProcessID();

private:
    void applicationLaunched(std::optional<CubaseInstance> instance);
    void applicationTerminated(std::int32_t pid);
    void frontmostApplicationChanged(std::optional<std::int32_t> pid);
    void recordFrontmost(std::optional<std::int32_t> candidate);
    void reportFrontmost(const std::optional<CubaseInstance>& previous);
    void emit(const Change& change);

    ChangeHandler onChange_;
    bool isPaletteVisible_ = false;
    Workspace& workspace_;
    CubaseTracker tracker_;
    Workspace::Observation observation_;
    bool started_ = false;
};

}  // namespace vexmoor
