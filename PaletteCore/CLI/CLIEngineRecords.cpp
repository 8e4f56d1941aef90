// The control-socket records made from the engine's values.

#include "PaletteCore/CLI/CLICommands.hpp"
#include "PaletteCore/CLI/CLIStatusRecords.hpp"
#include "PaletteCore/Engine/EngineStats.hpp"
#include "PaletteCore/Engine/EngineStatus.hpp"
#include "PaletteCore/Engine/ExecutionOutcome.hpp"
#include "PaletteCore/Protocol/ScriptHello.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

#include <array>

namespace vexmoor {
namespace {

std::string purposeText(const HotkeyStatus::Purpose& purpose) {
    if (purpose.kind == HotkeyStatus::Purpose::Kind::quickAction)
        return CLIStatusReport::Hotkey::quickActionPurpose(purpose.quickActionID);
    return std::string(toString(purpose.kind));
}

}  // namespace

CLIRunOutcome CLIRunOutcome::from(const ExecutionOutcome& outcome) {
    using O = ExecutionOutcome;
    return std::visit(Overloaded{
                          [](const O::Done& d) { return CLIRunOutcome{.status = Status::done, .slot = d.slot}; },
                          [](const O::Failed& f) {
                              return CLIRunOutcome{.status = Status::failed, .code = std::string(toString(f.code))};
                          },
                          [](const O::Cancelled&) { return CLIRunOutcome{.status = Status::cancelled}; },
                      },
                      outcome.value());
}

CLIStatusReport CLIStatusReport::from(const EngineStatus& status, std::optional<std::string> appVersion,
                                      std::optional<std::string> appBuild) {
    CLIStatusReport report{.connection = std::string(toString(status.connection)),
                           .appVersion = std::move(appVersion),
                           .appBuild = std::move(appBuild)};

    if (const auto& cubase = status.cubase) {
        report.cubaseProduct = std::string(toString(cubase->installation.product));
        report.cubaseVersion = cubaseVersionText(cubase->installation);
        report.cubaseBundleIdentifier = cubase->installation.bundleIdentifier;
        report.cubasePID = cubase->pid;
        report.cubaseArchitecture = std::string(toString(cubase->architecture));
        report.cubaseFrontmost = cubase->isFrontmost;
        report.cubaseLanguage = cubase->language;
        // Only the Accessibility reader depends on the language (its menu
        // tables): without one, no language is unsupported.
        if (status.accessibility != AccessibilityStatus::unsupported)
            report.cubaseLanguageSupported = cubase->isLanguageSupported;
        report.preferencesDirectory = cubase->preferencesDirectory.string();
        report.scriptDirectory = cubase->scriptDirectory.string();
    }

    report.scriptInstalled = status.script.isInstalled;
    report.scriptInstalledHash = status.script.installedHash;
    report.scriptNeedsReload = status.script.needsReload;
    if (const auto& hello = status.script.loaded) {
        report.scriptLoaded = true;
        report.scriptProto = hello->proto;
        report.scriptRev = hello->scriptRev;
        report.scriptHash = hello->hash;
        report.scriptHot = hello->hot;
        report.scriptCommands = hello->commands;
        report.scriptInsertSlots = hello->insertSlots;
        report.scriptFeatures.assign(hello->features.begin(), hello->features.end());  // a set: ascending
        report.scriptBindErrors = hello->bindErrors;
    }

    const CatalogStatus& catalog = status.catalog;
    report.catalog = std::string(toString(catalog.state.kind));
    if (catalog.state.kind == CatalogStatus::State::Kind::failed) report.catalogError = catalog.state.failureMessage;
    report.plugins = std::string(toString(catalog.plugins));
    report.catalogCommands = catalog.commandCount;
    report.catalogPlugins = catalog.pluginCount;
    report.fingerprint = catalog.fingerprint;
    if (catalog.builtAt) report.catalogBuiltAt = CLIDate::string(*catalog.builtAt);

    report.ports = std::string(toString(status.ports.kind));
    if (status.ports.kind == PortsStatus::Kind::failed) report.portsError = status.ports.failureMessage;
    report.accessibility = std::string(toString(status.accessibility));
    report.documents = std::string(toString(status.documents));

    report.hotkeys.reserve(status.hotkeys.size());
    for (const HotkeyStatus& hotkey : status.hotkeys) {
        report.hotkeys.push_back({.purpose = purposeText(hotkey.purpose),
                                  .keyCode = hotkey.combo.keyCode,
                                  .modifiers = hotkey.combo.modifiers.rawValue,
                                  .isRegistered = hotkey.isRegistered,
                                  .errorStatus = hotkey.errorStatus});
    }

    if (const auto& menuMap = status.menuMap) {
        report.menuMapCommands = menuMap->mappedCommands;
        report.menuMapTotal = menuMap->totalCommands;
        report.menuMapBuiltAt = CLIDate::string(menuMap->builtAt);
    }
    report.launchAtLogin = std::string(toString(status.launchAtLogin));
    return report;
}

CLIPingResult CLIPingResult::from(const ScriptHello& pong, double roundTripMs) {
    return {.roundTripMs = roundTripMs,
            .proto = pong.proto,
            .scriptRev = pong.scriptRev,
            .hash = pong.hash,
            .hot = pong.hot,
            .commands = pong.commands,
            .maxId = pong.maxId,
            .insertSlots = pong.insertSlots,
            .features = {pong.features.begin(), pong.features.end()},  // a set: ascending
            .app = pong.app,
            .version = pong.version,
            .bindErrors = pong.bindErrors};
}

CLIStatsResult CLIStatsResult::from(const EngineStats& stats) {
    // In the order of `seriesTargets`.
    const std::array<const std::vector<double>*, 4> samples = {
        &stats.hotkeyToKeyWindow,
        &stats.hotkeyToResults,
        &stats.keystrokeToResults,
        &stats.contextSnapshot,
    };
    CLIStatsResult result{.footprintBytes = stats.physicalFootprintBytes};
    for (std::size_t i = 0; i < seriesTargets.size(); ++i)
        result.series.push_back(Series::measuring(seriesTargets[i], *samples[i]));
    return result;
}

}  // namespace vexmoor
