#include "PaletteCore/Model/AppVariant.hpp"

namespace vexmoor {
namespace {
constexpr std::string_view releaseIdentifier = "ad.tesk.Vexmoor";
constexpr std::uint16_t keyCodeP = 35;  // P on the ANSI layout
}  // namespace

AppVariant appVariant(std::optional<std::string_view> identifier) {
    return identifier && *identifier == releaseIdentifier ? AppVariant::release : AppVariant::development;
}

AppVariant currentAppVariant() {
    static const AppVariant variant = appVariant(builtBundleIdentifier());
    return variant;
}

std::string_view bundleIdentifier(AppVariant v) {
    return v == AppVariant::release ? releaseIdentifier : "ad.tesk.Vexmoor.dev";
}

std::string_view bundleName(AppVariant v) { return v == AppVariant::release ? "Vexmoor.app" : "Vexmoor Dev.app"; }

std::string_view midiPortName(AppVariant v) { return v == AppVariant::release ? "Vexmoor" : "Vexmoor Dev"; }

std::int32_t midiSourceUniqueID(AppVariant v) { return v == AppVariant::release ? 0x51760001 : 0x5176D001; }

std::int32_t midiDestinationUniqueID(AppVariant v) { return v == AppVariant::release ? 0x51760002 : 0x5176D002; }

KeyCombo defaultHotkey(AppVariant v) {
    KeyModifiers modifiers = KeyModifiers::shift() | KeyModifiers::command();
    if (v == AppVariant::development) modifiers.insert(KeyModifiers::control());
    return {.keyCode = keyCodeP, .modifiers = modifiers};
}

std::string_view scriptDeviceName(AppVariant v) { return v == AppVariant::release ? "Vexmoor" : "VexmoorDev"; }

std::string_view dataDirectoryName(AppVariant v) { return scriptDeviceName(v); }

std::string_view scriptFileName(AppVariant v) {
    return v == AppVariant::release ? "Tesk_Vexmoor.js" : "Tesk_VexmoorDev.js";
}

}  // namespace vexmoor
