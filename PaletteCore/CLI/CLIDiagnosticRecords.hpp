#pragma once

#include "PaletteCore/CLI/CLIRecordCoding.hpp"
#include "PaletteCore/CLI/ClosedRange.hpp"
#include "PaletteCore/Support/EnumNames.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Arguments, events and results of the diagnostics that look at Cubase
// through Accessibility: diag lag, selection, snap, diff and ax. Fields named
// `ms` or ending in `Ms` are milliseconds; `seconds`, `elapsed`, `duration`
// and `at` are seconds since the measurement began. No record checks a range.

namespace vexmoor {

struct CLILagArgs {
    static constexpr double defaultSeconds = 20;
    static constexpr ClosedRange<double> secondsRange{1, 600};
    static constexpr ClosedRange<double> thresholdRange{1, 2000};

    std::optional<double> seconds;      // absent: defaultSeconds
    std::optional<double> thresholdMs;  // absent: 50

    friend bool operator==(const CLILagArgs&, const CLILagArgs&) = default;
};

struct CLILagEvent {
    enum class Kind { progress, trackChange };

    Kind kind = Kind::progress;
    double elapsed = 0;
    double duration = 0;  // the planned length
    std::int64_t trackChanges = 0;
    std::optional<std::int64_t> epoch;  // only for a track change

    friend bool operator==(const CLILagEvent&, const CLILagEvent&) = default;
};

template <>
struct EnumTraits<CLILagEvent::Kind> {
    static constexpr std::string_view typeName = "Kind";
    static constexpr EnumCase<CLILagEvent::Kind> cases[] = {
        {CLILagEvent::Kind::progress, "progress"},
        {CLILagEvent::Kind::trackChange, "trackChange"},
    };
};

// A read is one timed Accessibility read of the Undo item's title.
struct CLILagResult {
    struct Stall {
        double at = 0;
        double ms = 0;
        friend bool operator==(const Stall&, const Stall&) = default;
    };
    struct TrackChange {
        double at = 0;
        std::optional<double> maxMs;  // the longest read in the half second after
        friend bool operator==(const TrackChange&, const TrackChange&) = default;
    };

    double seconds = 0;
    std::int64_t samples = 0;
    std::optional<double> p50Ms;
    std::optional<double> p95Ms;
    std::optional<double> p99Ms;
    std::optional<double> maxMs;
    double thresholdMs = 0;
    std::vector<Stall> stalls;
    std::vector<TrackChange> trackChanges;
    std::optional<double> trackChangeMedianMs;
    std::optional<double> trackChangeP95Ms;
    std::int64_t stalledTrackChanges = 0;

    friend bool operator==(const CLILagResult&, const CLILagResult&) = default;
};

struct CLISelectionResult {
    struct Indicator {
        std::string name;               // a SelectionIndicator raw value
        std::vector<std::string> path;  // menu titles from the menu bar down
        std::optional<bool> isEnabled;  // absent: not found or unreadable
        friend bool operator==(const Indicator&, const Indicator&) = default;
    };

    std::string selection;  // a SelectionKind raw value
    std::vector<Indicator> indicators;
    std::optional<std::string> undoTitle;
    bool cubaseFrontmost = false;  // the menus show the selection only then
    double discoveryMs = 0;
    double readMs = 0;  // the mean of one read of everything

    friend bool operator==(const CLISelectionResult&, const CLISelectionResult&) = default;
};

struct CLISnapArgs {
    std::string name;

    friend bool operator==(const CLISnapArgs&, const CLISnapArgs&) = default;
};

struct CLISnapResult {
    std::string name;
    std::string path;
    std::int64_t entries = 0;
    std::int64_t enabled = 0;
    double seconds = 0;

    friend bool operator==(const CLISnapResult&, const CLISnapResult&) = default;
};

struct CLIDiffArgs {
    std::string before;
    std::string after;

    friend bool operator==(const CLIDiffArgs&, const CLIDiffArgs&) = default;
};

struct CLIDiffResult {
    // At least one state is present; when both are, they differ.
    struct Change {
        std::string path;  // titles joined with " > "
        std::optional<bool> before;
        std::optional<bool> after;
        friend bool operator==(const Change&, const Change&) = default;
    };

    std::vector<Change> changes;  // by path

    friend bool operator==(const CLIDiffResult&, const CLIDiffResult&) = default;
};

// Either `windowsError` says why the window fields are empty, or they hold
// what was read; the permission, signing and process fields are always there.
struct CLIAXResult {
    struct Window {
        std::optional<std::string> title;
        bool isMain = false;
        std::optional<double> width;
        std::optional<double> height;
        std::string description;  // Role="…" Subrole="…" …, empty attributes left out

        friend bool operator==(const Window&, const Window&) = default;
    };

    bool isTrusted = false;
    std::optional<std::string> designatedRequirement;
    std::optional<std::string> identifier;
    std::optional<std::string> teamIdentifier;
    std::int64_t signingStatus = 0;
    // Where programs are not signed (Linux): the app's path, which stands
    // for the identity a signature would give; empty when unreadable.
    std::optional<std::string> executable;
    bool cubaseRunning = false;
    std::optional<bool> cubaseFrontmost;
    std::optional<Window> focusedWindow;
    std::vector<Window> windows;
    std::optional<std::string> mainWindowTitle;
    std::optional<std::string> mainWindowKind;  // a WindowKind raw value
    std::optional<std::string> focusedElement;
    std::optional<std::string> windowsError;

    friend bool operator==(const CLIAXResult&, const CLIAXResult&) = default;
};

template <>
struct RecordFields<CLILagArgs> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLILagArgs, seconds),
        VEXMOOR_RECORD_FIELD(CLILagArgs, thresholdMs),
    };
};

template <>
struct RecordFields<CLILagEvent> {
    using R = CLILagEvent;
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(R, kind),         VEXMOOR_RECORD_FIELD(R, elapsed), VEXMOOR_RECORD_FIELD(R, duration),
        VEXMOOR_RECORD_FIELD(R, trackChanges), VEXMOOR_RECORD_FIELD(R, epoch),
    };
};

template <>
struct RecordFields<CLILagResult::Stall> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLILagResult::Stall, at),
        VEXMOOR_RECORD_FIELD(CLILagResult::Stall, ms),
    };
};

template <>
struct RecordFields<CLILagResult::TrackChange> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLILagResult::TrackChange, at),
        VEXMOOR_RECORD_FIELD(CLILagResult::TrackChange, maxMs),
    };
};

template <>
struct RecordFields<CLILagResult> {
    using R = CLILagResult;
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(R, seconds),
        VEXMOOR_RECORD_FIELD(R, samples),
        VEXMOOR_RECORD_FIELD(R, p50Ms),
        VEXMOOR_RECORD_FIELD(R, p95Ms),
        VEXMOOR_RECORD_FIELD(R, p99Ms),
        VEXMOOR_RECORD_FIELD(R, maxMs),
        VEXMOOR_RECORD_FIELD(R, thresholdMs),
        VEXMOOR_RECORD_FIELD(R, stalls),
        VEXMOOR_RECORD_FIELD(R, trackChanges),
        VEXMOOR_RECORD_FIELD(R, trackChangeMedianMs),
        VEXMOOR_RECORD_FIELD(R, trackChangeP95Ms),
        VEXMOOR_RECORD_FIELD(R, stalledTrackChanges),
    };
};

template <>
struct RecordFields<CLISelectionResult::Indicator> {
    using R = CLISelectionResult::Indicator;
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(R, name),
        VEXMOOR_RECORD_FIELD(R, path),
        VEXMOOR_RECORD_FIELD(R, isEnabled),
    };
};

template <>
struct RecordFields<CLISelectionResult> {
    using R = CLISelectionResult;
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(R, selection),   VEXMOOR_RECORD_FIELD(R, indicators),
        VEXMOOR_RECORD_FIELD(R, undoTitle),   VEXMOOR_RECORD_FIELD(R, cubaseFrontmost),
        VEXMOOR_RECORD_FIELD(R, discoveryMs), VEXMOOR_RECORD_FIELD(R, readMs),
    };
};

template <>
struct RecordFields<CLISnapArgs> {
    static constexpr auto fields = std::tuple{VEXMOOR_RECORD_FIELD(CLISnapArgs, name)};
};

template <>
struct RecordFields<CLISnapResult> {
    using R = CLISnapResult;
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(R, name),    VEXMOOR_RECORD_FIELD(R, path),    VEXMOOR_RECORD_FIELD(R, entries),
        VEXMOOR_RECORD_FIELD(R, enabled), VEXMOOR_RECORD_FIELD(R, seconds),
    };
};

template <>
struct RecordFields<CLIDiffArgs> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIDiffArgs, before),
        VEXMOOR_RECORD_FIELD(CLIDiffArgs, after),
    };
};

template <>
struct RecordFields<CLIDiffResult::Change> {
    using R = CLIDiffResult::Change;
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(R, path),
        VEXMOOR_RECORD_FIELD(R, before),
        VEXMOOR_RECORD_FIELD(R, after),
    };
};

template <>
struct RecordFields<CLIDiffResult> {
    static constexpr auto fields = std::tuple{VEXMOOR_RECORD_FIELD(CLIDiffResult, changes)};
};

template <>
struct RecordFields<CLIAXResult::Window> {
    using R = CLIAXResult::Window;
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(R, title),  VEXMOOR_RECORD_FIELD(R, isMain),      VEXMOOR_RECORD_FIELD(R, width),
        VEXMOOR_RECORD_FIELD(R, height), VEXMOOR_RECORD_FIELD(R, description),
    };
};

template <>
struct RecordFields<CLIAXResult> {
    using R = CLIAXResult;
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(R, isTrusted),       VEXMOOR_RECORD_FIELD(R, designatedRequirement),
        VEXMOOR_RECORD_FIELD(R, identifier),      VEXMOOR_RECORD_FIELD(R, teamIdentifier),
        VEXMOOR_RECORD_FIELD(R, signingStatus),   VEXMOOR_RECORD_FIELD(R, cubaseRunning),
        VEXMOOR_RECORD_FIELD(R, cubaseFrontmost), VEXMOOR_RECORD_FIELD(R, focusedWindow),
        VEXMOOR_RECORD_FIELD(R, windows),         VEXMOOR_RECORD_FIELD(R, mainWindowTitle),
        VEXMOOR_RECORD_FIELD(R, mainWindowKind),  VEXMOOR_RECORD_FIELD(R, focusedElement),
        VEXMOOR_RECORD_FIELD(R, windowsError),    VEXMOOR_RECORD_FIELD(R, executable),
    };
};

}  // namespace vexmoor
