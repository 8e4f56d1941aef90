#include "PaletteCore/Engine/EngineFix.hpp"

#include "PaletteCore/Support/CaseText.hpp"
#include "PaletteCore/Support/Localization.hpp"

namespace vexmoor {

std::string EngineFix::title() const {
    switch (kind) {
        case Kind::openMIDIRemoteManager:
            return L("Open MIDI Remote Manager");
        case Kind::openSettings:
            return L("Open Settings");
        case Kind::installScript:
            return L("Install Script");
        case Kind::grantAccessibility:
            return L("Grant Access");
        case Kind::allowDocuments:
            return L("Open System Settings");
    }
    return {};
}

std::string EngineFix::description() const {
    switch (kind) {
        case Kind::openMIDIRemoteManager:
            return "openMIDIRemoteManager";
        case Kind::openSettings:
            return CaseText("openSettings").add("tab", tab).str();
        case Kind::installScript:
            return "installScript";
        case Kind::grantAccessibility:
            return "grantAccessibility";
        case Kind::allowDocuments:
            return "allowDocuments";
    }
    return {};
}

}  // namespace vexmoor
