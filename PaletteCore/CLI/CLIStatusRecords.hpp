#pragma once

#include "PaletteCore/CLI/CLIRecordCoding.hpp"
#include "PaletteCore/Cubase/CubaseInstallation.hpp"
#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/UUID.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Results of `status`, `diag ping`, `diag stats` and `diag menumap`. The
// engine's enumerations travel as plain strings that nobody checks, so a
// tool reads the report of a newer app; dates are CLIDate texts.

namespace vexmoor {

struct EngineStats;
struct EngineStatus;
struct ScriptHello;

struct CLIStatusReport {
    struct Hotkey {
        // "palette", "runAgain", "stop", or "quickAction:<UUID>".
        std::string purpose;
        std::int64_t keyCode = 0;    // macOS virtual key code
        std::int64_t modifiers = 0;  // control 1, option 2, shift 4, command 8
        bool isRegistered = false;
        std::optional<std::int64_t> errorStatus;

        // "quickAction:" and the upper-case UUID text.
        static std::string quickActionPurpose(const UUID& id);

        friend bool operator==(const Hotkey&, const Hotkey&) = default;
    };

    std::string connection;  // a ConnectionState case name
    std::optional<std::string> appVersion;
    std::optional<std::string> appBuild;
    // The running Cubase, present only while exactly one runs; of the group
    // only the language may be missing on its own.
    std::optional<std::string> cubaseProduct;
    std::optional<std::string> cubaseVersion;
    std::optional<std::string> cubaseBundleIdentifier;
    std::optional<std::int64_t> cubasePID;
    std::optional<std::string> cubaseArchitecture;
    std::optional<bool> cubaseFrontmost;
    std::optional<std::string> cubaseLanguage;
    std::optional<bool> cubaseLanguageSupported;
    std::optional<std::string> preferencesDirectory;
    std::optional<std::string> scriptDirectory;
    bool scriptInstalled = false;
    std::optional<std::string> scriptInstalledHash;
    bool scriptNeedsReload = false;
    // The hello of the running script; its fields are absent without one.
    bool scriptLoaded = false;
    std::optional<std::int64_t> scriptProto;
    std::optional<std::int64_t> scriptRev;
    std::optional<std::string> scriptHash;
    std::optional<std::string> scriptHot;
    std::optional<std::int64_t> scriptCommands;
    std::optional<std::int64_t> scriptInsertSlots;
    std::vector<std::string> scriptFeatures;  // ascending
    std::vector<std::int64_t> scriptBindErrors;
    std::string catalog;  // "ok", "loading", "missing" or "failed"
    std::optional<std::string> catalogError;
    std::string plugins;  // "ok", "noCache" or "noAPI"
    std::int64_t catalogCommands = 0;
    std::int64_t catalogPlugins = 0;
    std::optional<std::string> fingerprint;
    std::optional<std::string> catalogBuiltAt;
    std::string ports;  // "ok", "busy" or "failed"
    std::optional<std::string> portsError;
    std::string accessibility;
    std::string documents;
    std::vector<Hotkey> hotkeys;
    // Present together once a menu map is built.
    std::optional<std::int64_t> menuMapCommands;
    std::optional<std::int64_t> menuMapTotal;
    std::optional<std::string> menuMapBuiltAt;
    std::string launchAtLogin;

    // The version text, else the major version alone ("14").
    static std::string cubaseVersionText(const CubaseInstallation& installation);

    // The engine's status as the tool sees it, with the app's own version
    // and build. Enumerations travel as their case names, dates as CLIDate
    // texts, folders as their paths.
    static CLIStatusReport from(const EngineStatus& status, std::optional<std::string> appVersion,
                                std::optional<std::string> appBuild);

    friend bool operator==(const CLIStatusReport&, const CLIStatusReport&) = default;
};

// What the script said when pinged, and how long that took.
struct CLIPingResult {
    double roundTripMs = 0;
    std::optional<std::int64_t> proto;
    std::optional<std::int64_t> scriptRev;
    std::optional<std::string> hash;
    std::optional<std::string> hot;
    std::optional<std::int64_t> commands;
    std::optional<std::int64_t> maxId;
    std::optional<std::int64_t> insertSlots;
    std::vector<std::string> features;  // ascending
    std::optional<std::string> app;
    std::optional<std::string> version;
    std::vector<std::int64_t> bindErrors;

    // The script's pong and the time it took; its bank size is not carried.
    static CLIPingResult from(const ScriptHello& pong, double roundTripMs);

    friend bool operator==(const CLIPingResult&, const CLIPingResult&) = default;
};

struct CLIStatsResult {
    enum class Statistic { p95, p99, max };

    // A timing series and the statistic held against its target.
    struct SeriesTarget {
        std::string_view name;
        Statistic statistic;
        double targetMs;
    };

    // Milliseconds with fractions. The statistics and the verdict are absent
    // without samples.
    struct Series {
        std::string name;
        std::int64_t count = 0;
        std::optional<double> p50;
        std::optional<double> p95;
        std::optional<double> p99;
        std::optional<double> max;
        std::optional<double> targetMs;
        std::optional<std::string> targetStatistic;
        std::optional<bool> withinTarget;  // strictly below the target

        static Series measuring(const SeriesTarget& target, std::span<const double> samples);

        friend bool operator==(const Series&, const Series&) = default;
    };

    // The series of every result, in this order.
    static constexpr std::array<SeriesTarget, 4> seriesTargets = {{
        {"hotkeyToKeyWindow", Statistic::p99, 10},
        {"hotkeyToResults", Statistic::p95, 50},
        {"keystrokeToResults", Statistic::p95, 8},
        {"contextSnapshot", Statistic::max, 15},
    }};
    static constexpr std::uint64_t footprintBudgetBytes = 41'943'040;  // 40 MiB

    std::vector<Series> series;
    std::optional<std::uint64_t> footprintBytes;
    std::uint64_t footprintTargetBytes = footprintBudgetBytes;

    // The engine's samples reduced to the four series, in their order.
    static CLIStatsResult from(const EngineStats& stats);

    friend bool operator==(const CLIStatsResult&, const CLIStatsResult&) = default;
};

template <>
struct EnumTraits<CLIStatsResult::Statistic> {
    static constexpr std::string_view typeName = "Statistic";
    static constexpr EnumCase<CLIStatsResult::Statistic> cases[] = {
        {CLIStatsResult::Statistic::p95, "p95"},
        {CLIStatsResult::Statistic::p99, "p99"},
        {CLIStatsResult::Statistic::max, "max"},
    };
};

struct CLIMenuMapResult {
    std::int64_t mappedCommands = 0;
    std::int64_t totalCommands = 0;
    std::string builtAt;

    friend bool operator==(const CLIMenuMapResult&, const CLIMenuMapResult&) = default;
};

template <>
struct RecordFields<CLIStatusReport::Hotkey> {
    using H = CLIStatusReport::Hotkey;
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(H, purpose),      VEXMOOR_RECORD_FIELD(H, keyCode),     VEXMOOR_RECORD_FIELD(H, modifiers),
        VEXMOOR_RECORD_FIELD(H, isRegistered), VEXMOOR_RECORD_FIELD(H, errorStatus),
    };
};

template <>
struct RecordFields<CLIStatusReport> {
    using R = CLIStatusReport;
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(R, connection),
        VEXMOOR_RECORD_FIELD(R, appVersion),
        VEXMOOR_RECORD_FIELD(R, appBuild),
        VEXMOOR_RECORD_FIELD(R, cubaseProduct),
        VEXMOOR_RECORD_FIELD(R, cubaseVersion),
        VEXMOOR_RECORD_FIELD(R, cubaseBundleIdentifier),
        VEXMOOR_RECORD_FIELD(R, cubasePID),
        VEXMOOR_RECORD_FIELD(R, cubaseArchitecture),
        VEXMOOR_RECORD_FIELD(R, cubaseFrontmost),
        VEXMOOR_RECORD_FIELD(R, cubaseLanguage),
        VEXMOOR_RECORD_FIELD(R, cubaseLanguageSupported),
        VEXMOOR_RECORD_FIELD(R, preferencesDirectory),
        VEXMOOR_RECORD_FIELD(R, scriptDirectory),
        VEXMOOR_RECORD_FIELD(R, scriptInstalled),
        VEXMOOR_RECORD_FIELD(R, scriptInstalledHash),
        VEXMOOR_RECORD_FIELD(R, scriptNeedsReload),
        VEXMOOR_RECORD_FIELD(R, scriptLoaded),
        VEXMOOR_RECORD_FIELD(R, scriptProto),
        VEXMOOR_RECORD_FIELD(R, scriptRev),
        VEXMOOR_RECORD_FIELD(R, scriptHash),
        VEXMOOR_RECORD_FIELD(R, scriptHot),
        VEXMOOR_RECORD_FIELD(R, scriptCommands),
        VEXMOOR_RECORD_FIELD(R, scriptInsertSlots),
        VEXMOOR_RECORD_FIELD(R, scriptFeatures),
        VEXMOOR_RECORD_FIELD(R, scriptBindErrors),
        VEXMOOR_RECORD_FIELD(R, catalog),
        VEXMOOR_RECORD_FIELD(R, catalogError),
        VEXMOOR_RECORD_FIELD(R, plugins),
        VEXMOOR_RECORD_FIELD(R, catalogCommands),
        VEXMOOR_RECORD_FIELD(R, catalogPlugins),
        VEXMOOR_RECORD_FIELD(R, fingerprint),
        VEXMOOR_RECORD_FIELD(R, catalogBuiltAt),
        VEXMOOR_RECORD_FIELD(R, ports),
        VEXMOOR_RECORD_FIELD(R, portsError),
        VEXMOOR_RECORD_FIELD(R, accessibility),
        VEXMOOR_RECORD_FIELD(R, documents),
        VEXMOOR_RECORD_FIELD(R, hotkeys),
        VEXMOOR_RECORD_FIELD(R, menuMapCommands),
        VEXMOOR_RECORD_FIELD(R, menuMapTotal),
        VEXMOOR_RECORD_FIELD(R, menuMapBuiltAt),
        VEXMOOR_RECORD_FIELD(R, launchAtLogin),
    };
};

template <>
struct RecordFields<CLIPingResult> {
    using R = CLIPingResult;
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(R, roundTripMs), VEXMOOR_RECORD_FIELD(R, proto),       VEXMOOR_RECORD_FIELD(R, scriptRev),
        VEXMOOR_RECORD_FIELD(R, hash),        VEXMOOR_RECORD_FIELD(R, hot),         VEXMOOR_RECORD_FIELD(R, commands),
        VEXMOOR_RECORD_FIELD(R, maxId),       VEXMOOR_RECORD_FIELD(R, insertSlots), VEXMOOR_RECORD_FIELD(R, features),
        VEXMOOR_RECORD_FIELD(R, app),         VEXMOOR_RECORD_FIELD(R, version),     VEXMOOR_RECORD_FIELD(R, bindErrors),
    };
};

template <>
struct RecordFields<CLIStatsResult::Series> {
    using S = CLIStatsResult::Series;
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(S, name),         VEXMOOR_RECORD_FIELD(S, count),
        VEXMOOR_RECORD_FIELD(S, p50),          VEXMOOR_RECORD_FIELD(S, p95),
        VEXMOOR_RECORD_FIELD(S, p99),          VEXMOOR_RECORD_FIELD(S, max),
        VEXMOOR_RECORD_FIELD(S, targetMs),     VEXMOOR_RECORD_FIELD(S, targetStatistic),
        VEXMOOR_RECORD_FIELD(S, withinTarget),
    };
};

template <>
struct RecordFields<CLIStatsResult> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIStatsResult, series),
        VEXMOOR_RECORD_FIELD(CLIStatsResult, footprintBytes),
        VEXMOOR_RECORD_FIELD(CLIStatsResult, footprintTargetBytes),
    };
};

template <>
struct RecordFields<CLIMenuMapResult> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIMenuMapResult, mappedCommands),
        VEXMOOR_RECORD_FIELD(CLIMenuMapResult, totalCommands),
        VEXMOOR_RECORD_FIELD(CLIMenuMapResult, builtAt),
    };
};

}  // namespace vexmoor
