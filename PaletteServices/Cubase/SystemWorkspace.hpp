#pragma once

#include "PaletteCore/Async/Executor.hpp"
#include "PaletteServices/Cubase/Workspace.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vexmoor {

class X11Connection;

// The workspace of this desktop. Running hosts are the ones that announce
// themselves (AppAnnouncement.hpp), each checked against the process that
// runs under its pid; a host's exit is seen through a pidfd and its
// leftover file removed. The front-most application is the owner
// (_NET_WM_PID) of the window manager's active window (_NET_ACTIVE_WINDOW);
// where no window manager keeps one, or there is no X display, it is the
// pid in the folder's "frontmost" file. Main thread.
class SystemWorkspace final : public Workspace {
public:
    // `folder` none: no runtime folder, so no host is ever seen. The folder
    // is made when missing; one that fails the checks is not read.
    SystemWorkspace(Executor& executor, std::shared_ptr<X11Connection> x11,
                    std::optional<std::filesystem::path> folder);
    ~SystemWorkspace() override;
    SystemWorkspace(const SystemWorkspace&) = delete;
    SystemWorkspace& operator=(const SystemWorkspace&) = delete;

    // Ordered by process start time.
    std::vector<RunningApplication> runningApplications() override;
    std::optional<std::int32_t> frontmostApplicationPID() override;
    Observation observe(Observer observer) override;

    // Where hosts and the front-most application are read from, or why
    // they are not.
    std::string status() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vexmoor
