#include "PaletteServices/Cubase/CubaseMonitor.hpp"

#include <unistd.h>

namespace vexmoor {

CubaseMonitor::CubaseMonitor(Workspace& workspace, std::int32_t ownPID) : workspace_(workspace) {
    tracker_.ownPID = ownPID;
}

std::int32_t CubaseMonitor::currentProcessID() { return static_cast<std::int32_t>(::getpid()); }

void CubaseMonitor::start() {
    if (started_) return;
    // The notices hold the monitor only through the observation, which
    // ends with it.
    observation_ = workspace_.observe({
        .launched =
            [this](std::optional<RunningApplication> application) {
                applicationLaunched(application ? CubaseInstance::recognise(*application) : std::nullopt);
            },
        .terminated =
            [this](std::optional<RunningApplication> application) {
                if (application) applicationTerminated(application->pid);
            },
        .activated = [this](std::optional<std::int32_t> pid) { frontmostApplicationChanged(pid); },
    });
    started_ = true;
    tracker_.instances.clear();
    for (const auto& application : workspace_.runningApplications())
        if (auto instance = CubaseInstance::recognise(application)) tracker_.add(std::move(*instance));
    // The seed ignores the palette: the engine reads the state itself.
    tracker_.frontmostPID = workspace_.frontmostApplicationPID();
}

void CubaseMonitor::stop() {
    observation_.end();
    started_ = false;
}

void CubaseMonitor::applicationLaunched(std::optional<CubaseInstance> instance) {
    const auto previous = tracker_.frontmost();
    if (instance && tracker_.add(*instance)) emit(Change::launched(*instance));
    recordFrontmost(workspace_.frontmostApplicationPID());
    reportFrontmost(previous);
}

void CubaseMonitor::applicationTerminated(std::int32_t pid) {
    const auto previous = tracker_.frontmost();
    if (auto removed = tracker_.remove(pid)) emit(Change::terminated(std::move(*removed)));
    recordFrontmost(workspace_.frontmostApplicationPID());
    reportFrontmost(previous);
}

void CubaseMonitor::frontmostApplicationChanged(std::optional<std::int32_t> pid) {
    const auto previous = tracker_.frontmost();
    recordFrontmost(pid ? pid : workspace_.frontmostApplicationPID());
    reportFrontmost(previous);
}

void CubaseMonitor::recordFrontmost(std::optional<std::int32_t> candidate) {
    // The palette's own panel taking the keyboard is not leaving Cubase.
    if (isPaletteVisible_ && candidate == tracker_.ownPID) return;
    tracker_.frontmostPID = candidate;
}

void CubaseMonitor::reportFrontmost(const std::optional<CubaseInstance>& previous) {
    auto current = tracker_.frontmost();
    if (current == previous) return;
    emit(Change::frontmostChanged(std::move(current)));
}

void CubaseMonitor::emit(const Change& change) {
    // A copy: the handler may replace itself.
    if (auto handler = onChange_) handler(change);
}

}  // namespace vexmoor
