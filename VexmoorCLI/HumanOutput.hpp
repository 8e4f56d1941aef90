#pragma once

#include "PaletteCore/CLI/CLICommandRecords.hpp"
#include "PaletteCore/CLI/CLIDiagnosticRecords.hpp"
#include "PaletteCore/CLI/CLIProbeRecords.hpp"
#include "PaletteCore/CLI/CLIStatusRecords.hpp"

#include "PaletteCore/Model/ContextSnapshot.hpp"
#include "PaletteCore/Model/JSONValue.hpp"

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vexmoor {

// The text people read for a command's result: pure functions of one
// decoded record, one string per line, "?" for an absent value.
namespace HumanOutput {

// The character a key code types on the current layout, if any.
using KeyCharacter = std::function<std::optional<std::string>(std::int64_t keyCode)>;

// How an event shows: a line of its own, or the one progress line a
// terminal rewrites in place.
struct EventLine {
    enum class Kind { line, progress };
    Kind kind = Kind::line;
    std::string text;

    friend bool operator==(const EventLine&, const EventLine&) = default;
};

// The lines of a command's result; nothing when it does not decode as that
// command's result (a newer app's), which the caller then prints as JSON.
std::optional<std::vector<std::string>> result(const JSONValue& value, CLICommand command,
                                               const KeyCharacter& keyCharacter);
// Nothing for an event the command does not show or that does not decode.
std::optional<EventLine> event(const JSONValue& value, CLICommand command);

// The everyday commands.
std::vector<std::string> find(const CLIFindResult& result);
std::string foundRow(const CLIFoundItem& item);
std::string kindLabel(std::string_view kind);
std::vector<std::string> run(const CLIRunResult& result);
std::vector<std::string> pluginInserted(const CLIPluginResult& result);
std::vector<std::string> context(const ContextSnapshot& snapshot);
std::vector<std::string> status(const CLIStatusReport& report, const KeyCharacter& keyCharacter);
std::vector<std::string> generate(const CLIGenerateResult& result);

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
// "Menu map: 950 of 1200 commands", in `diag menumap` and in the status.
std::string menuMap(std::int64_t mapped, std::int64_t total);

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
