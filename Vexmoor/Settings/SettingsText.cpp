/*
 * Turns engine error codes, connection states and catalog states into sentences for the user.
 * Switches in the anonymous namespace pick an English literal as a string_view, and the public
 * functions pass it through L to localize it. Several cases share one constant, so different
 * conditions can read the same: an unknown id reads like a hash mismatch, for example. The
 * remaining functions return fixed localized notices: the texts for desktops without
 * Accessibility, the language warning and the hotkey-scope descriptions. failure routes any
 * exception to the matching wording.
 */
#include "Vexmoor/Settings/SettingsText.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "PaletteServices/Engine/ErrorText.hpp"

#include <string_view>

namespace vexmoor::SettingsText {
namespace {

// These constants are used by more than one switch below. The same condition then has identical
// wording, and so one translation, wherever it is reported.
constexpr std::string_view notConnectedText = "Vexmoor is not connected to the MIDI Remote script.";
constexpr std::string_view scriptOutdatedText = "Cubase runs an older script: reload scripts in MIDI Remote Manager.";
constexpr std::string_view hashMismatchText =
    "The script in Cubase does not match the current catalog. Reinstall the script.";
constexpr std::string_view multipleInstancesText = "More than one Cubase or Nuendo is running: quit all but one.";
constexpr std::string_view catalogMissingText =
    "Key Commands.xml does not exist yet: open and quit Cubase once to create it.";

// Codes that the user resolves the same way share a text. unknownId reads as a catalog mismatch
// and obsoleteOp as an outdated script, so both send the user to reinstall or reload.
std::string_view errorText(PaletteErrorCode code) {
    switch (code) {
        case PaletteErrorCode::notConnected: return notConnectedText;
        case PaletteErrorCode::scriptOutdated: return scriptOutdatedText;
        case PaletteErrorCode::hashMismatch: return hashMismatchText;
        case PaletteErrorCode::unknownId: return hashMismatchText;
        case PaletteErrorCode::obsoleteOp: return scriptOutdatedText;
        case PaletteErrorCode::bindFailed: return "Cubase refused to bind that command to the script.";
        case PaletteErrorCode::noTrack: return "Select a track in Cubase first.";
        case PaletteErrorCode::trackChanged: return "The selected track changed before it could run.";
        case PaletteErrorCode::noInserts: return "The selected track has no insert slots.";
        case PaletteErrorCode::noInstrumentSlot: return "The selected track has no instrument slot.";
        case PaletteErrorCode::slotOccupied: return "That slot is already in use.";
        case PaletteErrorCode::noFreeSlot: return "There is no free insert slot on the selected track.";
        case PaletteErrorCode::pluginRejected: return "Cubase did not load the plug-in.";
        case PaletteErrorCode::pluginUnknown: return "Cubase does not know that plug-in.";
        case PaletteErrorCode::apiUnavailable: return "This version of Cubase does not offer that to MIDI Remote.";
        case PaletteErrorCode::queueFull: return "Too many things are waiting to run in Cubase. Try again in a moment.";
        case PaletteErrorCode::timeout: return "Cubase did not answer in time.";
        case PaletteErrorCode::cancelled: return "Cancelled.";
        case PaletteErrorCode::cubaseQuit: return "Cubase quit.";
        case PaletteErrorCode::multipleInstances: return multipleInstancesText;
        case PaletteErrorCode::catalogMissing: return catalogMissingText;
        case PaletteErrorCode::documentsDenied:
            return "Vexmoor cannot write to the Documents folder. Allow it in System Settings › Privacy & Security › "
                   "Files and Folders.";
        case PaletteErrorCode::portsBusy: return "Another process uses the Vexmoor ports, such as the test bench daemon.";
    }
    // Reached only for a value outside the enum, which then reads as not connected.
    return notConnectedText;
}

std::string_view connectionText(ConnectionState state) {
    switch (state) {
        case ConnectionState::cubaseNotRunning: return "Cubase is not running.";
        case ConnectionState::multipleInstances: return multipleInstancesText;
        case ConnectionState::scriptNotInstalled: return "The MIDI Remote script is not installed.";
        case ConnectionState::waitingForScript: return "Waiting for Cubase to load the MIDI Remote script.";
        case ConnectionState::scriptOutdated: return scriptOutdatedText;
        case ConnectionState::notResponding: return "The MIDI Remote script is not responding.";
        case ConnectionState::connected: return "Connected to Cubase.";
    }
    // As in errorText, an out-of-range value falls back to a neutral state, here that the host is
    // not running.
    return "Cubase is not running.";
}

std::string_view catalogText(CatalogStatus::State::Kind kind) {
    switch (kind) {
        case CatalogStatus::State::Kind::loading: return "Reading the catalog…";
        case CatalogStatus::State::Kind::ok: return "The catalog is up to date.";
        case CatalogStatus::State::Kind::missing: return catalogMissingText;
        case CatalogStatus::State::Kind::failed:
            return "Key Commands.xml could not be read; the last good catalog stays in use.";
    }
    // An out-of-range kind reads as still loading.
    return "Reading the catalog…";
}

}  // namespace

std::string error(PaletteErrorCode code) { return L(errorText(code)); }
std::string connection(ConnectionState state) { return L(connectionText(state)); }
// Only state.kind is consulted; any other data the state carries does not change the sentence.
std::string catalog(const CatalogStatus::State& state) { return L(catalogText(state.kind)); }

std::string noAccessibility() {
    return L("Linux offers no Accessibility access to Cubase, so the selection and the window in front stay unknown. "
             "Every command still runs.");
}

std::string noMenuMap() {
    return L("Linux offers no Accessibility access to Cubase's menus, so no menu map can be built. Every command "
             "still runs.");
}

std::string noMenuPaths() {
    return L("Rows show no menu paths: Linux offers no Accessibility access to Cubase's menus.");
}

std::string noAccessibilitySnapshot() { return L("Linux offers no Accessibility access to Cubase."); }

// The warning is suppressed in three cases: the status has no host info, the host's language is
// supported, or accessibility is marked unsupported. Example: status.cubase is present,
// isLanguageSupported is false and accessibility is anything but unsupported, so the warning text
// is returned.
std::optional<std::string> languageWarning(const EngineStatus& status) {
    if (!status.cubase || status.cubase->isLanguageSupported ||
        status.accessibility == AccessibilityStatus::unsupported)
        return std::nullopt;
    return L("The selection, window and availability are only read from Cubase in English. Every command still "
             "runs.");
}

std::string paletteShortcutScope(Settings::HotkeyScope scope) {
    // Every scope other than running gets the in-front wording.
    return scope == Settings::HotkeyScope::running
               ? L("The palette opens with this shortcut while Cubase is running.")
               : L("The palette opens with this shortcut while Cubase is in front.");
}

std::string quickActionsScope(Settings::HotkeyScope scope) {
    return scope == Settings::HotkeyScope::running
               ? L("Each shortcut opens the palette with some text, such as “/p ”, or runs an item directly, while "
                   "Cubase is running.")
               : L("Each shortcut opens the palette with some text, such as “/p ”, or runs an item directly, with "
                   "Cubase in front.");
}

std::string failure(const std::exception& error) {
    // dynamic_cast on a pointer yields null rather than throwing for other exception types, and
    // those fall through to ErrorText::describe.
    if (const auto* code = dynamic_cast<const PaletteError*>(&error)) return SettingsText::error(code->code());
    return ErrorText::describe(error);
}

}  // namespace vexmoor::SettingsText
