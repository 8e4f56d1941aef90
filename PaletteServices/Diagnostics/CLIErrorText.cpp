/*
 * Turns the errors of the engine, the Accessibility readers and the diagnostics into CLIError
 * values, a short code plus one localized sentence, and supplies the fixed sentences for palette
 * error codes and offline search. Each error overload picks the code from the error's kind;
 * missing trust from any layer ends in the same notTrusted sentence, and most other reader and
 * diagnostic failures in menuBarUnavailable. Every sentence passes through L, so its English text
 * is the lookup key of its translation.
 */
#include "PaletteServices/Diagnostics/CLIErrorText.hpp"

#include "PaletteCore/Support/Localization.hpp"

namespace vexmoor::CLIErrorText {
namespace {

// Maps each engine kind to the code the tool reports; most are fixed strings, while notFound,
// usage and internalError come from CLIErrorCode's named values.
CLIErrorCode code(EngineError::Kind kind) {
    using K = EngineError::Kind;
    switch (kind) {
        case K::languageNotSupported:
            return "unsupportedLanguage";
        case K::scriptGeneration:
            return "scriptGeneration";
        case K::pluginNotFound:
        // A missing plug-in and any other missing target report the same notFound code.
        case K::notFound:
            return CLIErrorCode::notFound;
        case K::tagInUse:
            return "tagInUse";
        case K::scriptNotInstalledYet:
            return "scriptNotInstalled";
        case K::noCatalog:
            return "catalogMissing";
        case K::cubaseNotRunning:
            return "notConnected";
        case K::transportRunning:
            return "transportRunning";
        case K::transportUnknown:
            return "transportUnknown";
        case K::paletteVisible:
            return "paletteVisible";
        case K::accessibilityNotGranted:
            return "notTrusted";
        case K::templateMissing:
            return "templateMissing";
        case K::noInserts:
            return "noInserts";
        // Malformed SysEx counts as a usage error of the command line.
        case K::invalidSysEx:
            return CLIErrorCode::usage;
    }
    // Reached only for a kind value outside the listed cases, for example one made by a cast.
    return CLIErrorCode::internalError;
}

// The single wording of missing trust, shared by the engine, diagnostic and reader overloads
// below.
CLIError notTrusted() {
    return CLIError("notTrusted", L("Vexmoor has no Accessibility permission: grant it in System Settings \u203A "
                                    "Privacy & Security \u203A Accessibility."));
}

CLIError menuBarUnavailable() {
    return CLIError("menuBarUnavailable", L("Cubase's menu bar could not be read: Cubase may be busy."));
}

}  // namespace

// Each palette code gets its command-line sentence; these may name the tool's options, as
// slotOccupied names --replace.
std::string message(PaletteErrorCode code) {
    using C = PaletteErrorCode;
    switch (code) {
        case C::notConnected:
            return L("Vexmoor is not connected to its script in Cubase.");
        case C::scriptOutdated:
            return L(
                "The script loaded in Cubase is outdated: reinstall it in Settings \u203A Cubase and reload the "
                "scripts in MIDI Remote Manager.");
        case C::hashMismatch:
            return L(
                "The script in Cubase was generated from another catalog: reload the scripts in MIDI Remote "
                "Manager.");
        case C::unknownId:
            return L(
                "The script loaded in Cubase does not have this command yet: reload the scripts in MIDI Remote "
                "Manager.");
        case C::obsoleteOp:
            return L("The script refused a request of the old protocol.");
        case C::bindFailed:
            return L("Cubase could not bind this command.");
        case C::noTrack:
            return L("No track is selected in Cubase.");
        case C::trackChanged:
            return L("The selected track changed before the action ran.");
        case C::noInserts:
            return L("The selected track has no insert slots.");
        case C::noInstrumentSlot:
            return L("The selected track has no instrument slot.");
        case C::slotOccupied:
            return L("The slot is occupied: add --replace to replace its plug-in.");
        case C::noFreeSlot:
            return L("The selected track has no free insert slot.");
        case C::pluginRejected:
            return L("Cubase rejected the plug-in.");
        case C::pluginUnknown:
            return L("Cubase does not know this plug-in.");
        case C::apiUnavailable:
            return L("This version of Cubase does not offer what this action needs.");
        case C::queueFull:
            return L("The script's queue is full.");
        case C::timeout:
            return L("The script did not answer in time.");
        case C::cancelled:
            return L("Cancelled.");
        case C::cubaseQuit:
            return L("Cubase quit.");
        case C::multipleInstances:
            return L("More than one Cubase is running.");
        case C::catalogMissing:
            return L("There is no command catalog yet: open and quit Cubase once.");
        case C::documentsDenied:
            return L(
                "Vexmoor may not write to Documents: allow it in System Settings \u203A Privacy & Security \u203A "
                "Files and Folders.");
        case C::portsBusy:
            return L("Another process uses the Vexmoor MIDI ports.");
    }
    // A code outside the listed cases falls back to its own name from toString, untranslated.
    return std::string(toString(code));
}

CLIError error(const EngineError& error) {
    // Checked before code() so the trust case carries the fixed sentence with its settings path
    // rather than the engine's own text.
    if (error.kind() == EngineError::Kind::accessibilityNotGranted) return notTrusted();
    std::string description = error.errorDescription();
    // An empty localized description falls back to the plain description, so the line has text
    // whenever either form does.
    if (description.empty()) description = error.description();
    return CLIError(code(error.kind()), std::move(description));
}

CLIError error(const DiagnosticError& error) {
    switch (error.kind()) {
        case DiagnosticError::Kind::notTrusted:
            return notTrusted();
        case DiagnosticError::Kind::menuBarUnavailable:
            return menuBarUnavailable();
        case DiagnosticError::Kind::menuItemNotFound: {
            std::string path;
            // Joins the path with " > ": ["Edit", "Undo"] becomes "Edit > Undo" inside the
            // sentence.
            for (std::size_t i = 0; i < error.path().size(); ++i) {
                if (i > 0) path += " > ";
                path += error.path()[i];
            }
            return CLIError("menuItemNotFound", L("Cubase has no menu item %@.", path));
        }
    }
    // Reached only for a kind outside the three cases; it reports the menu bar as unreadable.
    return menuBarUnavailable();
}

CLIError error(const AXReaderError& error) {
    // Tested before the failure kind, so a target change reports targetChanged whatever failure it
    // carries.
    if (error.kind() == AXReaderError::Kind::targetChanged)
        return CLIError("targetChanged", L("Cubase changed while its menus were being read: try again."));
    if (error.failure() == AXFailureKind::notTrusted) return notTrusted();
    // Any other reader failure, trust aside, is reported as an unreadable menu bar.
    return menuBarUnavailable();
}

// Both counts go into the sentence through %ld, so 1200 bytes against a limit of 1024 prints those
// two numbers.
CLIError queryTooLong(std::int64_t bytes, std::int64_t limit) {
    return CLIError(CLIErrorCode::tooLarge,
                    L("The query is too long: it has %ld bytes and Vexmoor takes at most %ld (a letter without an "
                      "accent is one byte). Shorten it and try again.",
                      bytes, limit));
}

// The offline texts come in two pairs: these plain ones stand alone, while the "Either" ones
// follow a sentence saying Vexmoor runs without its socket.
std::string noCatalogCache() {
    return L("Vexmoor is not running and there is no catalog cache to search: open Vexmoor.");
}

std::string damagedCatalogCache() {
    return L(
        "Vexmoor is not running and its catalog cache is damaged, so there is nothing to search: open Vexmoor, "
        "which rebuilds it.");
}

std::string noCatalogCacheEither() { return L("There is no catalog cache to search without the socket either."); }

std::string damagedCatalogCacheEither() {
    return L("Its catalog cache is damaged, so there is nothing to search without the socket either.");
}

}  // namespace vexmoor::CLIErrorText
