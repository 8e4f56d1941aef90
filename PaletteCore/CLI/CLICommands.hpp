#pragma once

#include "PaletteCore/CLI/CLIRecordCoding.hpp"
#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/ISODate.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

class ExecutionOutcome;

// The commands the app answers on its control socket. The raw value is the
// request's "cmd" and the words typed after `vexmoor`; it matches exactly.
enum class CLICommand {
    find,
    run,
    pluginInsert,
    pluginClear,
    macroRun,
    ctx,
    status,
    generate,
    settings,
    show,
    quit,
    diagPing,
    diagLag,
    diagSelection,
    diagSnap,
    diagDiff,
    diagAX,
    diagRaw,
    diagBurst,
    diagMenuMap,
    diagStats,
    diagInspect,
    diagCanPerform,
};

template <>
struct EnumTraits<CLICommand> {
    static constexpr std::string_view typeName = "CLICommand";
    static constexpr EnumCase<CLICommand> cases[] = {
        {CLICommand::find, "find"},
        {CLICommand::run, "run"},
        {CLICommand::pluginInsert, "plugin insert"},
        {CLICommand::pluginClear, "plugin clear"},
        {CLICommand::macroRun, "macro run"},
        {CLICommand::ctx, "ctx"},
        {CLICommand::status, "status"},
        {CLICommand::generate, "generate"},
        {CLICommand::settings, "settings"},
        {CLICommand::show, "show"},
        {CLICommand::quit, "quit"},
        {CLICommand::diagPing, "diag ping"},
        {CLICommand::diagLag, "diag lag"},
        {CLICommand::diagSelection, "diag selection"},
        {CLICommand::diagSnap, "diag snap"},
        {CLICommand::diagDiff, "diag diff"},
        {CLICommand::diagAX, "diag ax"},
        {CLICommand::diagRaw, "diag raw"},
        {CLICommand::diagBurst, "diag burst"},
        {CLICommand::diagMenuMap, "diag menumap"},
        {CLICommand::diagStats, "diag stats"},
        {CLICommand::diagInspect, "diag inspect"},
        {CLICommand::diagCanPerform, "diag canperform"},
    };
};

// Whether the command always streams: its caller waits without a deadline.
// A `run` streams only through its arguments.
constexpr bool isStreaming(CLICommand command) {
    return command == CLICommand::macroRun || command == CLICommand::diagLag || command == CLICommand::diagBurst;
}

// Whether the command reads Cubase's interface through Accessibility, so
// that it cannot run where the desktop offers none. `diag ax` is not one:
// it reports what stops the read instead of failing.
constexpr bool needsAccessibility(CLICommand command) {
    switch (command) {
        case CLICommand::diagLag:
        case CLICommand::diagSelection:
        case CLICommand::diagSnap:
        case CLICommand::diagMenuMap:
            return true;
        default:
            return false;
    }
}

// The deadline of a request that does not stream.
constexpr std::chrono::seconds timeout(CLICommand command) {
    switch (command) {
        case CLICommand::diagSelection:
        case CLICommand::diagSnap:
        case CLICommand::diagAX:
            return std::chrono::seconds(30);
        case CLICommand::generate:
        case CLICommand::diagMenuMap:
            return std::chrono::seconds(120);
        case CLICommand::diagRaw:
            return std::chrono::seconds(10);
        default:
            return std::chrono::seconds(5);
    }
}

// How one run ended. `code` only for a failed run (a PaletteErrorCode's raw
// value), `slot` only for a done one that reports a slot; nothing is checked.
struct CLIRunOutcome {
    enum class Status { done, failed, cancelled };

    Status status = Status::done;
    std::optional<std::string> code;
    std::optional<std::int64_t> slot;

    // The engine's outcome of a run; a failure's detail text is not
    // carried, callers word the failure from its code.
    static CLIRunOutcome from(const ExecutionOutcome& outcome);

    friend bool operator==(const CLIRunOutcome&, const CLIRunOutcome&) = default;
};

template <>
struct EnumTraits<CLIRunOutcome::Status> {
    static constexpr std::string_view typeName = "Status";
    static constexpr EnumCase<CLIRunOutcome::Status> cases[] = {
        {CLIRunOutcome::Status::done, "done"},
        {CLIRunOutcome::Status::failed, "failed"},
        {CLIRunOutcome::Status::cancelled, "cancelled"},
    };
};

// The progress of a run with several steps; `step` counts from 1.
struct CLISequenceEvent {
    std::string title;
    std::int64_t step = 0;
    std::int64_t total = 0;

    friend bool operator==(const CLISequenceEvent&, const CLISequenceEvent&) = default;
};

// Dates inside control-socket records: "2025-03-01T14:05:09Z", UTC, whole
// seconds, whatever the machine's time zone.
namespace CLIDate {
std::string string(Date date);
// Only the form `string` writes; anything else gives nothing.
std::optional<Date> date(std::string_view text);
}  // namespace CLIDate

template <>
struct RecordFields<CLIRunOutcome> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIRunOutcome, status),
        VEXMOOR_RECORD_FIELD(CLIRunOutcome, code),
        VEXMOOR_RECORD_FIELD(CLIRunOutcome, slot),
    };
};

template <>
struct RecordFields<CLISequenceEvent> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLISequenceEvent, title),
        VEXMOOR_RECORD_FIELD(CLISequenceEvent, step),
        VEXMOOR_RECORD_FIELD(CLISequenceEvent, total),
    };
};

}  // namespace vexmoor
