#pragma once

#include <sys/types.h>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor::test {

// The node.js program on PATH ("node", else "nodejs"), when there is one.
std::optional<std::filesystem::path> nodeExecutable();

// The host simulator of tools/host-sim running one script, driven through
// its line protocol: hex frames and "!" control lines in, hex frames and
// "#" JSON records out. Its standard error (the script's console) passes
// through to the test's. Killed and reaped when the value goes away.
class HostSimulator {
public:
    struct Options {
        std::filesystem::path script;
        std::optional<std::filesystem::path> scenario;
        // 0: idle ticks only on "!idle", so every exchange is deterministic.
        int idleMs = 0;
    };

    HostSimulator(const std::filesystem::path& node, const Options& options);
    ~HostSimulator();
    HostSimulator(const HostSimulator&) = delete;
    HostSimulator& operator=(const HostSimulator&) = delete;

    void sendLine(std::string_view line);
    // The next output line; nothing when the simulator ended or the time ran out.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // Sends "!sync" and returns every line before its answer. Throws when
    // the answer does not come in time.
    std::vector<std::string> sync(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The node.js process.
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffered_;
    int syncs_ = 0;
};

}  // namespace vexmoor::test
