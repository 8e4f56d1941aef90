#pragma once

#include "PaletteCore/CLI/CLICommands.hpp"
#include "PaletteCore/CLI/CLIRecordCoding.hpp"
#include "PaletteCore/CLI/ClosedRange.hpp"
#include "PaletteCore/Model/JSONValue.hpp"
#include "PaletteCore/Support/EnumNames.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Arguments, events and results of the probing diagnostics: diag raw, burst,
// inspect and canperform. No record checks a range: the tool checks its
// options against the constants, the router fills in defaults and checks.

namespace vexmoor {

struct CLIRawArgs {
    static constexpr std::int64_t defaultWaitMs = 500;
    static constexpr ClosedRange<std::int64_t> waitRange{0, 5000};

    std::vector<std::int64_t> bytes;  // the frame; the router refuses values outside 0...255
    std::optional<bool> force;        // skip the frame check
    std::optional<std::int64_t> waitMs;

    // The byte values of hexadecimal words: several bytes per word
    // ("F07D03F7"), "0x" prefixes, "," ":" and " " as separators, a sign
    // accepted. Nothing when any piece is not hex or no byte is given.
    static std::optional<std::vector<std::int64_t>> parseHex(std::span<const std::string> words);

    friend bool operator==(const CLIRawArgs&, const CLIRawArgs&) = default;
};

struct CLIRawResult {
    std::int64_t sent = 0;
    std::vector<JSONValue> replies;  // every script message while collecting, as it came

    friend bool operator==(const CLIRawResult&, const CLIRawResult&) = default;
};

struct CLIBurstArgs {
    static constexpr std::int64_t defaultCount = 10;
    static constexpr std::int64_t defaultIntervalMs = 20;
    static constexpr ClosedRange<std::int64_t> countRange{1, 1000};
    static constexpr ClosedRange<std::int64_t> intervalRange{0, 10000};

    std::string target;
    std::optional<std::int64_t> count;
    std::optional<std::int64_t> intervalMs;  // between starts; 0 no pause
    std::optional<bool> best;

    friend bool operator==(const CLIBurstArgs&, const CLIBurstArgs&) = default;
};

// Sent as each run ends, so in the order runs end, not by index.
struct CLIBurstEvent {
    std::int64_t index = 0;  // from 1
    std::int64_t count = 0;
    CLIRunOutcome outcome;
    double elapsedMs = 0;

    friend bool operator==(const CLIBurstEvent&, const CLIBurstEvent&) = default;
};

struct CLIBurstResult {
    std::string ref;
    std::string title;
    std::int64_t count = 0;
    std::int64_t done = 0;
    std::int64_t failed = 0;  // failed and cancelled runs
    double elapsedMs = 0;

    friend bool operator==(const CLIBurstResult&, const CLIBurstResult&) = default;
};

struct CLIInspectArgs {
    std::int64_t slot = 0;  // 0 the instrument slot, inserts from 1

    friend bool operator==(const CLIInspectArgs&, const CLIInspectArgs&) = default;
};

struct CLIInspectResult {
    // As the script lists it, texts and counts unchanged.
    struct Node {
        std::int64_t id = 0;
        std::int64_t depth = 0;
        std::optional<std::string> type;
        std::optional<std::string> title;
        std::optional<std::string> uid;
        std::int64_t children = 0;
        std::optional<std::int64_t> parameters;

        friend bool operator==(const Node&, const Node&) = default;
    };

    std::int64_t slot = 0;
    std::vector<Node> nodes;  // empty for an empty slot

    friend bool operator==(const CLIInspectResult&, const CLIInspectResult&) = default;
};

struct CLICanPerformArgs {
    std::vector<std::string> targets;

    friend bool operator==(const CLICanPerformArgs&, const CLICanPerformArgs&) = default;
};

struct CLICanPerformResult {
    struct Entry {
        enum class State { available, unavailable, unknown };

        std::string command;  // "<category>/<name>"
        std::int64_t id = 0;
        State state = State::unknown;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::vector<Entry> commands;  // one per target, in order

    friend bool operator==(const CLICanPerformResult&, const CLICanPerformResult&) = default;
};

template <>
struct EnumTraits<CLICanPerformResult::Entry::State> {
    using State = CLICanPerformResult::Entry::State;
    static constexpr std::string_view typeName = "State";
    static constexpr EnumCase<State> cases[] = {
        {State::available, "available"},
        {State::unavailable, "unavailable"},
        {State::unknown, "unknown"},
    };
};

template <>
struct RecordFields<CLIRawArgs> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIRawArgs, bytes),
        VEXMOOR_RECORD_FIELD(CLIRawArgs, force),
        VEXMOOR_RECORD_FIELD(CLIRawArgs, waitMs),
    };
};

template <>
struct RecordFields<CLIRawResult> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIRawResult, sent),
        VEXMOOR_RECORD_FIELD(CLIRawResult, replies),
    };
};

template <>
struct RecordFields<CLIBurstArgs> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIBurstArgs, target),
        VEXMOOR_RECORD_FIELD(CLIBurstArgs, count),
        VEXMOOR_RECORD_FIELD(CLIBurstArgs, intervalMs),
        VEXMOOR_RECORD_FIELD(CLIBurstArgs, best),
    };
};

template <>
struct RecordFields<CLIBurstEvent> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIBurstEvent, index),
        VEXMOOR_RECORD_FIELD(CLIBurstEvent, count),
        VEXMOOR_RECORD_FIELD(CLIBurstEvent, outcome),
        VEXMOOR_RECORD_FIELD(CLIBurstEvent, elapsedMs),
    };
};

template <>
struct RecordFields<CLIBurstResult> {
    using R = CLIBurstResult;
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(R, ref),  VEXMOOR_RECORD_FIELD(R, title),  VEXMOOR_RECORD_FIELD(R, count),
        VEXMOOR_RECORD_FIELD(R, done), VEXMOOR_RECORD_FIELD(R, failed), VEXMOOR_RECORD_FIELD(R, elapsedMs),
    };
};

template <>
struct RecordFields<CLIInspectArgs> {
    static constexpr auto fields = std::tuple{VEXMOOR_RECORD_FIELD(CLIInspectArgs, slot)};
};

template <>
struct RecordFields<CLIInspectResult::Node> {
    using R = CLIInspectResult::Node;
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(R, id),         VEXMOOR_RECORD_FIELD(R, depth), VEXMOOR_RECORD_FIELD(R, type),
        VEXMOOR_RECORD_FIELD(R, title),      VEXMOOR_RECORD_FIELD(R, uid),   VEXMOOR_RECORD_FIELD(R, children),
        VEXMOOR_RECORD_FIELD(R, parameters),
    };
};

template <>
struct RecordFields<CLIInspectResult> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIInspectResult, slot),
        VEXMOOR_RECORD_FIELD(CLIInspectResult, nodes),
    };
};

template <>
struct RecordFields<CLICanPerformArgs> {
    static constexpr auto fields = std::tuple{VEXMOOR_RECORD_FIELD(CLICanPerformArgs, targets)};
};

template <>
struct RecordFields<CLICanPerformResult::Entry> {
    using R = CLICanPerformResult::Entry;
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(R, command),
        VEXMOOR_RECORD_FIELD(R, id),
        VEXMOOR_RECORD_FIELD(R, state),
    };
};

template <>
struct RecordFields<CLICanPerformResult> {
    static constexpr auto fields = std::tuple{VEXMOOR_RECORD_FIELD(CLICanPerformResult, commands)};
};

}  // namespace vexmoor
