#pragma once

#include "PaletteCore/CLI/CLICommands.hpp"
#include "PaletteCore/CLI/CLIRecordCoding.hpp"
#include "PaletteCore/CLI/ClosedRange.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Arguments and results of the everyday commands: find, run, plugin insert
// and clear, macro run, ctx, generate and show. The records check no range:
// the tool checks its options against the constants, the router fills in
// the defaults and checks again. Optional Booleans of arguments mean yes only
// when true.

namespace vexmoor {

struct CLIFindArgs {
    static constexpr std::int64_t defaultLimit = 20;
    static constexpr ClosedRange<std::int64_t> limitRange{1, 500};

    std::string text;                   // plain text or a finder prefix ("/c", "/kb", ...)
    std::optional<std::int64_t> limit;  // absent: defaultLimit

    friend bool operator==(const CLIFindArgs&, const CLIFindArgs&) = default;
};

// One row of a find result.
struct CLIFoundItem {
    std::string ref;   // the item's storage key
    std::string kind;  // "command", "plugin", "instrument", "macro", "chain", "app", ...
    std::string title;
    std::optional<std::string> qualifiedName;  // a catalog command's "<category>/<name>"
    std::optional<std::int64_t> id;            // and its command id
    std::vector<std::string> keys;             // its bindings in Cubase notation
    std::optional<std::string> vendor;
    std::vector<std::string> menuPath;
    std::optional<std::string> family;
    bool isExact = false;
    std::optional<double> score;  // absent for rows that were not ranked

    friend bool operator==(const CLIFoundItem&, const CLIFoundItem&) = default;
};

struct CLIFindResult {
    // The result's own JSON text stays within this, so that the response
    // with its envelope fits one protocol line.
    static constexpr std::int64_t maxEncodedBytes = 65280;

    std::vector<CLIFoundItem> items;  // best first
    bool offline = false;             // ranked by the tool from the catalog cache

    // The longest prefix of the rows whose encoded result takes at most
    // `maxEncodedBytes`; a row that cannot be encoded ends the prefix.
    CLIFindResult fittingOneLine() const;

    friend bool operator==(const CLIFindResult&, const CLIFindResult&) = default;
};

struct CLIRunArgs {
    static constexpr ClosedRange<std::int64_t> timesRange{1, 99};

    std::string target;                 // "<category>/<name>", a command id, or text
    std::optional<std::int64_t> times;  // absent: once
    std::optional<bool> best;           // run the best match when nothing matches exactly

    // Two runs or more report their progress, so their caller sets no deadline.
    bool isStreaming() const { return times && *times >= 2; }

    friend bool operator==(const CLIRunArgs&, const CLIRunArgs&) = default;
};

struct CLIRunResult {
    std::string ref;
    std::string title;
    std::int64_t times = 1;
    CLIRunOutcome outcome;

    friend bool operator==(const CLIRunResult&, const CLIRunResult&) = default;
};

struct CLIPluginInsertArgs {
    std::string plugin;                // a name or a uid
    std::optional<std::int64_t> slot;  // 0 the instrument slot, inserts from 1
    std::optional<bool> replace;       // only together with a slot

    friend bool operator==(const CLIPluginInsertArgs&, const CLIPluginInsertArgs&) = default;
};

struct CLIPluginClearArgs {
    std::int64_t slot = 0;

    friend bool operator==(const CLIPluginClearArgs&, const CLIPluginClearArgs&) = default;
};

// Of `plugin insert`, and of `plugin clear` with the slot alone.
struct CLIPluginResult {
    std::optional<std::string> uid;
    std::optional<std::string> name;
    std::optional<std::int64_t> slot;

    friend bool operator==(const CLIPluginResult&, const CLIPluginResult&) = default;
};

struct CLIMacroRunArgs {
    std::string name;  // a macro's name or id

    friend bool operator==(const CLIMacroRunArgs&, const CLIMacroRunArgs&) = default;
};

struct CLIMacroRunResult {
    std::string id;  // the 36-character UUID text
    std::string name;
    std::int64_t steps = 0;

    friend bool operator==(const CLIMacroRunResult&, const CLIMacroRunResult&) = default;
};

struct CLIContextArgs {
    std::optional<bool> slots;  // ask the script for the insert slots first

    friend bool operator==(const CLIContextArgs&, const CLIContextArgs&) = default;
};

struct CLIGenerateArgs {
    std::optional<bool> install;

    friend bool operator==(const CLIGenerateArgs&, const CLIGenerateArgs&) = default;
};

struct CLIGenerateResult {
    std::int64_t commands = 0;
    std::int64_t plugins = 0;
    std::optional<std::string> fingerprint;
    bool installed = false;
    bool needsReload = false;
    // The parts of the work that failed while the rest was done (a file
    // not written), one sentence each; absent when all of it was done.
    std::optional<std::vector<std::string>> failures;

    friend bool operator==(const CLIGenerateResult&, const CLIGenerateResult&) = default;
};

struct CLIShowArgs {
    std::optional<std::string> text;  // typed into the palette as it opens

    friend bool operator==(const CLIShowArgs&, const CLIShowArgs&) = default;
};

template <>
struct RecordFields<CLIFindArgs> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIFindArgs, text),
        VEXMOOR_RECORD_FIELD(CLIFindArgs, limit),
    };
};

template <>
struct RecordFields<CLIFoundItem> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIFoundItem, ref),    VEXMOOR_RECORD_FIELD(CLIFoundItem, kind),
        VEXMOOR_RECORD_FIELD(CLIFoundItem, title),  VEXMOOR_RECORD_FIELD(CLIFoundItem, qualifiedName),
        VEXMOOR_RECORD_FIELD(CLIFoundItem, id),     VEXMOOR_RECORD_FIELD(CLIFoundItem, keys),
        VEXMOOR_RECORD_FIELD(CLIFoundItem, vendor), VEXMOOR_RECORD_FIELD(CLIFoundItem, menuPath),
        VEXMOOR_RECORD_FIELD(CLIFoundItem, family), VEXMOOR_RECORD_FIELD(CLIFoundItem, isExact),
        VEXMOOR_RECORD_FIELD(CLIFoundItem, score),
    };
};

template <>
struct RecordFields<CLIFindResult> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIFindResult, items),
        VEXMOOR_RECORD_FIELD(CLIFindResult, offline),
    };
};

template <>
struct RecordFields<CLIRunArgs> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIRunArgs, target),
        VEXMOOR_RECORD_FIELD(CLIRunArgs, times),
        VEXMOOR_RECORD_FIELD(CLIRunArgs, best),
    };
};

template <>
struct RecordFields<CLIRunResult> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIRunResult, ref),
        VEXMOOR_RECORD_FIELD(CLIRunResult, title),
        VEXMOOR_RECORD_FIELD(CLIRunResult, times),
        VEXMOOR_RECORD_FIELD(CLIRunResult, outcome),
    };
};

template <>
struct RecordFields<CLIPluginInsertArgs> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIPluginInsertArgs, plugin),
        VEXMOOR_RECORD_FIELD(CLIPluginInsertArgs, slot),
        VEXMOOR_RECORD_FIELD(CLIPluginInsertArgs, replace),
    };
};

template <>
struct RecordFields<CLIPluginClearArgs> {
    static constexpr auto fields = std::tuple{VEXMOOR_RECORD_FIELD(CLIPluginClearArgs, slot)};
};

template <>
struct RecordFields<CLIPluginResult> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIPluginResult, uid),
        VEXMOOR_RECORD_FIELD(CLIPluginResult, name),
        VEXMOOR_RECORD_FIELD(CLIPluginResult, slot),
    };
};

template <>
struct RecordFields<CLIMacroRunArgs> {
    static constexpr auto fields = std::tuple{VEXMOOR_RECORD_FIELD(CLIMacroRunArgs, name)};
};

template <>
struct RecordFields<CLIMacroRunResult> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIMacroRunResult, id),
        VEXMOOR_RECORD_FIELD(CLIMacroRunResult, name),
        VEXMOOR_RECORD_FIELD(CLIMacroRunResult, steps),
    };
};

template <>
struct RecordFields<CLIContextArgs> {
    static constexpr auto fields = std::tuple{VEXMOOR_RECORD_FIELD(CLIContextArgs, slots)};
};

template <>
struct RecordFields<CLIGenerateArgs> {
    static constexpr auto fields = std::tuple{VEXMOOR_RECORD_FIELD(CLIGenerateArgs, install)};
};

template <>
struct RecordFields<CLIGenerateResult> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIGenerateResult, commands),    VEXMOOR_RECORD_FIELD(CLIGenerateResult, plugins),
        VEXMOOR_RECORD_FIELD(CLIGenerateResult, fingerprint), VEXMOOR_RECORD_FIELD(CLIGenerateResult, installed),
        VEXMOOR_RECORD_FIELD(CLIGenerateResult, needsReload), VEXMOOR_RECORD_FIELD(CLIGenerateResult, failures),
    };
};

template <>
struct RecordFields<CLIShowArgs> {
    static constexpr auto fields = std::tuple{VEXMOOR_RECORD_FIELD(CLIShowArgs, text)};
};

}  // namespace vexmoor
