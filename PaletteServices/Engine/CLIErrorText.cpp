/*
 * Turns an engine error into the command-line error form: a code picked from the error's kind,
 * together with the error's own description. The one exception is a missing Accessibility
 * permission, which gets a fixed, localized sentence instead.
 */
#include "PaletteServices/Engine/CLIErrorText.hpp"

#include "PaletteCore/Support/Localization.hpp"

namespace vexmoor::CLIErrorText {
namespace {

// Maps each kind to a code string; the two not-found kinds share one code, and an invalid SysEx
// message counts as a usage error.
CLIErrorCode code(EngineError::Kind kind) {
    using K = EngineError::Kind;
    switch (kind) {
        case K::languageNotSupported:
            return "unsupportedLanguage";
        case K::scriptGeneration:
            return "scriptGeneration";
        case K::pluginNotFound:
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
        case K::invalidSysEx:
            return CLIErrorCode::usage;
    }
    // Reached for a kind value that the switch does not list.
    return CLIErrorCode::internalError;
}

}  // namespace

CLIError error(const EngineError& error) {
    // This check runs before `code`, so the error's own description is replaced here; the code
    // string is the same one `code` would give.
    if (error.kind() == EngineError::Kind::accessibilityNotGranted)
        return CLIError("notTrusted", L("Vexmoor has no Accessibility permission: grant it in System Settings › "
                                        "Privacy & Security › Accessibility."));
    return CLIError(code(error.kind()), error.errorDescription());
}

}  // namespace vexmoor::CLIErrorText
