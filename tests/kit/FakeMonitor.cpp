/*
 * Builds Cubase application records and passes the test's workspace changes on to FakeWorkspace.
 * Only alreadyRunning edits the workspace's lists directly, and so it sends no notice.
 */
#include "kit/FakeMonitor.hpp"

namespace vexmoor::test {

// With version "14.0.20" and cubase, major is "14": the identifier is "com.steinberg.cubase14" and
// the bundle is "/Applications/" + toString(product) + " 14.app". A version without a dot keeps
// the whole string as major. The architecture is always x86_64.
RunningApplication cubaseApplication(std::int32_t pid, std::string version, CubaseProduct product) {
    const std::string major = version.substr(0, version.find('.'));
    const std::string name = product == CubaseProduct::nuendo ? "nuendo" : "cubase";
    return RunningApplication{.pid = pid,
                              .bundleIdentifier = "com.steinberg." + name + major,
                              .shortVersion = std::move(version),
                              .bundleURL = "/Applications/" + std::string(toString(product)) + " " + major + ".app",
                              .architecture = CubaseArchitecture::x86_64};
}

void FakeMonitor::alreadyRunning(RunningApplication application, bool frontmost) {
    if (frontmost) workspace_.frontmostPID = application.pid;
    workspace_.applications.push_back(std::move(application));
}

void FakeMonitor::launch(RunningApplication application, bool frontmost) {
    workspace_.launch(std::move(application), frontmost);
}

void FakeMonitor::quit(std::int32_t pid) { workspace_.terminate(pid); }

void FakeMonitor::activate(std::optional<std::int32_t> pid) { workspace_.activate(pid); }

}  // namespace vexmoor::test
