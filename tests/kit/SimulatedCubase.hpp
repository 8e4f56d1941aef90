#pragma once

#include "PaletteCore/Async/Executor.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteServices/Cubase/CubaseMonitoring.hpp"
#include "support/HostSimulator.hpp"
#include "support/TestSupport.hpp"

#include <sys/types.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vexmoor::test {

class HostSimulator;

// A Cubase 14 played by the host simulator under node.js: it runs the
// installed script, its MIDI is wired to the app's socket bridge, and it is
// announced to the Cubase monitor as a running Cubase in front, under the
// simulator's own pid, so that its end is seen as Cubase quitting. What
// the script did in it is kept as the simulator's records.
class SimulatedCubase {
public:
    struct Options {
        std::filesystem::path node;
        // The installed script.
        std::filesystem::path script;
        // The Cubase it plays (tools/host-sim/README.md).
        Json scenario = Json::object();
        // The socket of the app's MIDI bridge; frames wait until it listens.
        std::filesystem::path bridgeSocket;
        // The folder of running hosts; none: not announced.
        std::optional<std::filesystem::path> announcements;
        std::string bundleIdentifier = "com.steinberg.cubase14";
        std::string version = "14.0.20";
        // Between the host's idle ticks, when the script sends its replies.
        int idleMs = 10;
    };

    explicit SimulatedCubase(Options options);
    ~SimulatedCubase();
    SimulatedCubase(const SimulatedCubase&) = delete;
    SimulatedCubase& operator=(const SimulatedCubase&) = delete;

    pid_t pid() const { return pid_; }
    // The records of one event ("command", "pluginSet", ...), oldest first.
    std::vector<Json> records(std::string_view event) const;
    // Every record so far, shortened, for a failure's message.
    std::string describe() const;
    // A control line for the simulator ("!select 1", ...), sent after the
    // frames already on their way.
    void control(std::string line);
    // Cubase quits: the simulator ends, its announcement stays behind as a
    // crashed host's would. Nothing more is recorded.
    void quit();

private:
    void pump();

    Options options_;
    TempDir dir_;
    std::unique_ptr<HostSimulator> simulator_;
    pid_t pid_ = -1;
    std::thread pump_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<Json> records_;
    std::vector<std::string> controls_;
};

// The Cubase monitor the desktop has, over the announcement folder of this
// process's XDG_RUNTIME_DIR, without a display: the "frontmost" file says
// which host is in front.
std::shared_ptr<CubaseMonitoring> announcedCubaseMonitor(Executor& main);

}  // namespace vexmoor::test
