#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor::test {

// What one run of a program gave.
struct ToolRun {
    std::string out;
    std::string err;
    int status = -1;      // the exit status; -1 when a signal ended it
    bool killed = false;  // still running at the limit, so killed
    std::chrono::milliseconds took{};
    long maxResidentKilobytes = 0;
};

struct ToolRunOptions {
    // The program's whole environment, "NAME=value" entries.
    std::vector<std::string> environment;
    // Standard error a pseudo-terminal instead of a pipe.
    bool errTerminal = false;
    // A standard output nobody reads: every write to it meets a closed pipe.
    bool closedOut = false;
    // Killed when still running after this long: a guard against a hang,
    // not a time the program is expected to keep.
    std::optional<std::chrono::milliseconds> limit;
};

// Runs `program` with `args` and reads its standard output and error to
// their ends. Everything the child needs is made before the fork, so the
// child only moves descriptors and execs.
ToolRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const ToolRunOptions& options);

}  // namespace vexmoor::test
