#pragma once

#include "PaletteCore/CLI/CLIDiagnosticRecords.hpp"
#include "PaletteCore/CLI/CLIProbeRecords.hpp"
#include "PaletteCore/CLI/CLIStatusRecords.hpp"

#include <string>
#include <vector>

namespace vexmoor {

// The text people read for a command's result: pure functions of one
// decoded record, one string per line, "?" for an absent value.
namespace HumanOutput {

// What the tool prints for one streamed event: a line of its own, or the
// progress line a terminal rewrites in place.
struct EventLine {
    enum class Kind { line, progress };
    Kind kind = Kind::line;
    std::string text;
    friend bool operator==(const EventLine&, const EventLine&) = default;
};

// The diagnostics.
std::vector<std::string> ping(const CLIPingResult& result);
std::vector<std::string> lag(const CLILagResult& result);
std::vector<std::string> selection(const CLISelectionResult& result);
std::vector<std::string> snapshot(const CLISnapResult& result);
std::vector<std::string> diff(const CLIDiffResult& result);
std::vector<std::string> accessibility(const CLIAXResult& result);
std::vector<std::string> raw(const CLIRawResult& result);
std::vector<std::string> burst(const CLIBurstResult& result);
// Each node indented two blanks per level of its depth, which the script
// reports: held within 0…maxInspectDepth so no depth makes a huge line.
std::vector<std::string> inspect(const CLIInspectResult& result);
std::vector<std::string> canPerform(const CLICanPerformResult& result);
// The statistics line up in one column after the longest series name.
std::vector<std::string> stats(const CLIStatsResult& result);
std::string menuMap(const CLIMenuMapResult& result);

// “title” · width×height · main · description.
std::string window(const CLIAXResult::Window& window);
// One line per ended run of a burst.
std::string burstRun(const CLIBurstEvent& event);

// The events of diag lag and diag burst.
EventLine lagEvent(const CLILagEvent& event);
EventLine burstEvent(const CLIBurstEvent& event);

inline constexpr std::int64_t maxInspectDepth = 32;

}  // namespace HumanOutput

}  // namespace vexmoor
