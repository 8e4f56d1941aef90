/*
 * Turns an engine status snapshot into what the tray shows: an icon, a tooltip, status lines that
 * may each carry a fix, and the flat list of menu entries. make picks the icon and the connection
 * text, puts the connection message first among the status lines with the fix EngineMessages gives
 * for that state, then adds one line for each other problem. statusMenuEntries lays the model out
 * as menu entries, each fix as an indented action below its line. StatusMenuRefresh keeps the last
 * model offered, drops equal ones, and while the menu is open redraws only the icon, reporting the
 * stale menu when menuClosed is called.
 */
#include "Vexmoor/StatusItem/StatusMenuModel.hpp"

#include "PaletteCore/Engine/EngineStatus.hpp"
#include "PaletteCore/Shortcuts/CubaseKeyNotation.hpp"
#include "PaletteCore/Shortcuts/KeyText.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteServices/Engine/EngineMessages.hpp"
#include "Vexmoor/Controls/MenuKeyEquivalent.hpp"

#include <utility>

namespace vexmoor {

namespace {

// The hot-key service's answer for a combination another program holds.
constexpr std::int32_t statusMenuHotkeyExists = -9878;

// A combination that is registered, or that failed with no error code, gives no line.
std::optional<std::string> statusMenuHotkeyLine(const HotkeyStatus& hotkey, const StatusMenuModel::Describe& describe) {
    if (hotkey.isRegistered || !hotkey.errorStatus) return std::nullopt;
    const auto text = describe(hotkey.combo);
    // Only the code in statusMenuHotkeyExists gets the taken-by-another-program text; any other
    // code gets the generic one.
    return *hotkey.errorStatus == statusMenuHotkeyExists ? L("Hotkey %@ is taken by another app", text)
                                                          : L("Hotkey %@ could not be registered", text);
}

StatusMenuEntry statusMenuSeparator() { return {.kind = StatusMenuEntry::Kind::separator}; }

// An empty keyText shows the entry with no key beside it.
StatusMenuEntry statusMenuItem(std::string title, StatusMenuAction action, std::string keyText = {}) {
    return {.title = std::move(title), .action = action, .keyText = std::move(keyText)};
}

}  // namespace

StatusMenuModel StatusMenuModel::make(const EngineStatus& status, KeyCombo hotkey, KeyCombo stopHotkey,
                                      bool isSequenceRunning, const Describe& describe) {
    StatusMenuModel model{
        .icon = iconFor(status.connection),
        .connectionMessage = connectionText(status),
        .hotkey = hotkey,
        .stopHotkey = stopHotkey,
        .isSequenceRunning = isSequenceRunning,
    };
    // The connection message is always the first status line; its fix may be absent.
    model.statusLines.push_back({model.connectionMessage, EngineMessages::describe(status.connection).fix});
    for (auto& line : indicatorLines(status, describe)) model.statusLines.push_back(std::move(line));
    return model;
}

// Several states share an icon: multipleInstances and notResponding both map to problem.
StatusMenuModel::Icon StatusMenuModel::iconFor(ConnectionState state) {
    switch (state) {
        case ConnectionState::cubaseNotRunning: return Icon::inactive;
        case ConnectionState::multipleInstances: return Icon::problem;
        case ConnectionState::scriptNotInstalled: return Icon::setupNeeded;
        case ConnectionState::waitingForScript: return Icon::waiting;
        case ConnectionState::scriptOutdated: return Icon::outdated;
        case ConnectionState::notResponding: return Icon::problem;
        case ConnectionState::connected: return Icon::connected;
    }
    // Reached only for a value outside the listed states.
    return Icon::problem;
}

std::string StatusMenuModel::connectionText(const EngineStatus& status) {
    switch (status.connection) {
        case ConnectionState::cubaseNotRunning: return L("Cubase is not running");
        case ConnectionState::multipleInstances: return L("More than one Cubase is running: quit all but one");
        case ConnectionState::scriptNotInstalled: return L("The MIDI Remote script is not installed");
        case ConnectionState::waitingForScript:
            return L("Waiting for the script: reload scripts in the MIDI Remote Manager");
        case ConnectionState::scriptOutdated:
            return L("Cubase runs an outdated script: reload scripts in the MIDI Remote Manager");
        case ConnectionState::notResponding: return L("Cubase is not responding");
        case ConnectionState::connected:
            // With a known installation the text names its preferences folder; otherwise it stays
            // generic.
            if (status.cubase) return L("Connected to %@", status.cubase->installation.preferencesFolderName());
            return L("Connected to Cubase");
    }
    return {};
}

std::vector<StatusMenuModel::StatusLine> StatusMenuModel::indicatorLines(const EngineStatus& status,
                                                                        const Describe& describe) {
    std::vector<StatusLine> lines;
    // A pending reload is reported only while connected.
    if (status.script.needsReload && status.connection == ConnectionState::connected) {
        lines.push_back({L("A newer script is installed: reload scripts in the MIDI Remote Manager"),
                         EngineFix::openMIDIRemoteManager()});
    }
    // A desktop without Accessibility (unsupported) has nothing to report.
    const auto grant = EngineFix::offered(EngineFix::grantAccessibility());
    // notGranted and revoked offer the same fix; the two branches add at most one line.
    if (status.accessibility == AccessibilityStatus::notGranted) {
        lines.push_back({L("Accessibility not granted: selection and window are unknown"), grant});
    } else if (status.accessibility == AccessibilityStatus::revoked) {
        lines.push_back({L("Accessibility permission was revoked"), grant});
    }
    using CatalogKind = CatalogStatus::State::Kind;
    // A missing catalog and an unreadable one exclude each other; the failure's message goes into
    // the text.
    if (status.catalog.state.kind == CatalogKind::missing) {
        lines.push_back({L("Key Commands.xml not found: open and quit Cubase once"), std::nullopt});
    } else if (status.catalog.state.kind == CatalogKind::failed) {
        lines.push_back({L("Could not read the key commands: %@", status.catalog.state.failureMessage), std::nullopt});
    }
    // Plug-in problems carry no fix.
    if (status.catalog.plugins == CatalogStatus::PluginsState::noCache) {
        lines.push_back({L("No plug-in cache found: plug-ins are not listed"), std::nullopt});
    } else if (status.catalog.plugins == CatalogStatus::PluginsState::noAPI) {
        lines.push_back({L("This Cubase cannot insert plug-ins (15.0.20 or later needed)"), std::nullopt});
    }
    if (status.ports.kind == PortsStatus::Kind::busy) {
        lines.push_back({L("The MIDI ports are in use by another process"), std::nullopt});
    } else if (status.ports.kind == PortsStatus::Kind::failed) {
        lines.push_back({L("Could not create the MIDI ports: %@", status.ports.failureMessage), std::nullopt});
    }
    if (status.documents == DocumentsAccess::denied) {
        lines.push_back(
            {L("No access to Documents: the script cannot be installed"), EngineFix::offered(EngineFix::allowDocuments())});
    }
    // Each failing combination gets a line whose fix opens settings on the quick actions tab for a
    // quick action's combination, and on the general tab for any other.
    for (const auto& hotkey : status.hotkeys) {
        auto text = statusMenuHotkeyLine(hotkey, describe);
        if (!text) continue;
        const bool quickAction = hotkey.purpose.kind == HotkeyStatus::Purpose::Kind::quickAction;
        lines.push_back({std::move(*text), EngineFix::openSettings(std::string(quickAction ? SettingsTabID::quickActions
                                                                                           : SettingsTabID::general))});
    }
    return lines;
}

std::string StatusMenuModel::hotkeyText(const KeyCombo& combo, const std::optional<std::string>& character) {
    // Without a notation stroke the text falls back to the modifiers, then "#" and the raw key
    // code, for example key code 49 ends in "#49".
    if (auto stroke = CubaseKeyNotation::stroke(combo, character)) return KeyText::stroke(*stroke);
    return KeyText::modifiers(combo.modifiers) + "#" + std::to_string(combo.keyCode);
}

std::string_view StatusMenuModel::symbolName() const {
    switch (icon) {
        // Connected and inactive share one symbol.
        case Icon::connected:
        case Icon::inactive: return "command.square";
        case Icon::waiting: return "ellipsis.rectangle";
        case Icon::setupNeeded: return "arrow.down.square";
        case Icon::outdated: return "arrow.clockwise.square";
        case Icon::problem: return "exclamationmark.square";
    }
    return "exclamationmark.square";
}

std::string StatusMenuModel::toolTip() const { return L("Vexmoor: %@", connectionMessage); }

std::vector<StatusMenuEntry> statusMenuEntries(const StatusMenuModel& model, const StatusMenuModel::Describe& describe) {
    std::vector<StatusMenuEntry> entries;
    // The palette's entry comes first, showing the main combination as its key.
    entries.push_back(statusMenuItem(L("Open Palette"), StatusMenuAction::openPalette, describe(model.hotkey)));
    entries.push_back(statusMenuSeparator());
    for (const auto& line : model.statusLines) {
        // The line itself has no action; its fix, when present, follows as an indented entry that
        // performs it.
        entries.push_back({.title = line.text});
        if (line.fix) {
            entries.push_back({.title = line.fix->title(),
                               .action = StatusMenuAction::performFix,
                               .fix = line.fix,
                               .indentation = 1});
        }
    }
    // The Stop entry, with its own separator, appears only while a sequence runs.
    if (model.isSequenceRunning) {
        entries.push_back(statusMenuSeparator());
        entries.push_back(statusMenuItem(L("Stop"), StatusMenuAction::stopSequence, describe(model.stopHotkey)));
    }
    entries.push_back(statusMenuSeparator());
    // The keys the application menu binds, so the tray shows the keys that work.
    entries.push_back(statusMenuItem(L("Settings…"), StatusMenuAction::openSettings, ApplicationMenuKeys::settings()));
    // This entry has no key.
    entries.push_back(statusMenuItem(L("Support Vexmoor…"), StatusMenuAction::openSupport));
    entries.push_back(statusMenuItem(L("Quit Vexmoor"), StatusMenuAction::quit, ApplicationMenuKeys::quit()));
    return entries;
}

StatusMenuRefresh::Redraw StatusMenuRefresh::offer(StatusMenuModel model) {
    // An equal model asks for no redraw at all.
    if (current_ && *current_ == model) return {};
    current_ = std::move(model);
    // An open menu is left alone; only the icon redraws, and the menu is marked stale.
    if (menuOpen_) {
        menuStale_ = true;
        return {.icon = true, .menu = false};
    }
    return {.icon = true, .menu = true};
}

bool StatusMenuRefresh::menuClosed() {
    menuOpen_ = false;
    // Returns whether a model came while the menu was open and clears the mark, so the caller
    // rebuilds the menu once.
    return std::exchange(menuStale_, false);
}

}  // namespace vexmoor
