#include "PaletteCore/Engine/EngineError.hpp"

#include "PaletteCore/Support/CaseText.hpp"
#include "PaletteCore/Support/Localization.hpp"

namespace vexmoor {
namespace {

std::string caseText(EngineError::Kind kind, const std::optional<std::string>& text, std::int64_t tag) {
    using Kind = EngineError::Kind;
    switch (kind) {
        case Kind::languageNotSupported:
            return CaseText("languageNotSupported").add(text).str();
        case Kind::scriptGeneration:
            return CaseText("scriptGeneration").add(text.value_or("")).str();
        case Kind::pluginNotFound:
            return CaseText("pluginNotFound").add(text.value_or("")).str();
        case Kind::tagInUse:
            return CaseText("tagInUse").add(tag).str();
        case Kind::scriptNotInstalledYet:
            return "scriptNotInstalledYet";
        case Kind::noCatalog:
            return "noCatalog";
        case Kind::cubaseNotRunning:
            return "cubaseNotRunning";
        case Kind::transportRunning:
            return "transportRunning";
        case Kind::transportUnknown:
            return "transportUnknown";
        case Kind::paletteVisible:
            return "paletteVisible";
        case Kind::accessibilityNotGranted:
            return "accessibilityNotGranted";
        case Kind::templateMissing:
            return "templateMissing";
        case Kind::noInserts:
            return "noInserts";
        case Kind::invalidSysEx:
            return "invalidSysEx";
        case Kind::notFound:
            return "notFound";
    }
    return {};
}

}  // namespace

EngineError::EngineError(Kind kind, std::optional<std::string> text, std::int64_t tag)
    : std::runtime_error(caseText(kind, text, tag)), kind_(kind), text_(std::move(text)), tag_(tag) {}

EngineError EngineError::languageNotSupported(std::optional<std::string> code) {
    return EngineError(Kind::languageNotSupported, std::move(code));
}

EngineError EngineError::scriptGeneration(std::string detail) {
    return EngineError(Kind::scriptGeneration, std::move(detail));
}

EngineError EngineError::pluginNotFound(std::string name) { return EngineError(Kind::pluginNotFound, std::move(name)); }

EngineError EngineError::tagInUse(std::int64_t tag) { return EngineError(Kind::tagInUse, std::nullopt, tag); }

std::string EngineError::errorDescription() const {
    switch (kind_) {
        case Kind::languageNotSupported:
            return L("Cubase's language (%@) is not supported yet.", text_.value_or("?"));
        case Kind::scriptGeneration:
            return L("The script could not be generated: %@", text_.value_or(""));
        case Kind::pluginNotFound:
            return L("%@ is not in the plug-in catalog.", text_.value_or(""));
        case Kind::tagInUse:
            return L("Tag %@ belongs to a request in flight. Use another tag.", std::to_string(tag_));
        case Kind::scriptNotInstalledYet:
            return L("Install the script from the setup window first.");
        case Kind::noCatalog:
            return L("There is no command catalog yet. Open and quit Cubase once to create Key Commands.xml.");
        case Kind::cubaseNotRunning:
            return L("Cubase is not running.");
        case Kind::transportRunning:
            return L("Stop the transport in Cubase to build the menu map.");
        case Kind::transportUnknown:
            return L("Connect the MIDI Remote script first, so the palette can check that the transport is stopped.");
        case Kind::paletteVisible:
            return L("Close the palette to build the menu map.");
        case Kind::accessibilityNotGranted:
            return L("Vexmoor needs Accessibility access for this.");
        case Kind::templateMissing:
            return L("The script template is missing from the app bundle.");
        case Kind::noInserts:
            return L("The selected track has no plug-ins in its insert slots.");
        case Kind::invalidSysEx:
            return L("Not a SysEx frame for the script, or an op outside 0x03 and 0x20–0x2F.");
        case Kind::notFound:
            return L("Not found.");
    }
    return {};
}

std::optional<EngineFix> EngineError::fix() const {
    switch (kind_) {
        case Kind::languageNotSupported:
            return EngineFix::openSettings(std::string(SettingsTabID::cubase));
        case Kind::scriptNotInstalledYet:
            return EngineFix::installScript();
        case Kind::accessibilityNotGranted:
            return EngineFix::offered(EngineFix::grantAccessibility());
        default:
            return std::nullopt;
    }
}

}  // namespace vexmoor
