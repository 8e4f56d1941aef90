#pragma once

#include "PaletteCore/Support/Hashing.hpp"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

// The identifiers of the settings window's tabs, in the window's order.
// The engine's own fixes use `cubase`, `advanced`, `macros` and `commands`.
namespace SettingsTabID {
inline constexpr std::string_view general = "general";
inline constexpr std::string_view palette = "palette";
inline constexpr std::string_view commands = "commands";
inline constexpr std::string_view plugins = "plugins";
inline constexpr std::string_view macros = "macros";
inline constexpr std::string_view quickActions = "quickActions";
inline constexpr std::string_view cubase = "cubase";
inline constexpr std::string_view advanced = "advanced";
inline constexpr std::string_view support = "support";

inline constexpr std::array<std::string_view, 9> all = {
    general, palette, commands, plugins, macros, quickActions, cubase, advanced, support,
};
}  // namespace SettingsTabID

// A one-click solution offered beside an error; the toast's button shows
// its title and hands it back to the engine to perform.
struct EngineFix {
    enum class Kind { openMIDIRemoteManager, openSettings, installScript, grantAccessibility, allowDocuments };

    // Where `allowDocuments` leads on macOS. Kept on Linux, which has no
    // such pane and never offers the fix, so the kinds stay one across
    // platforms.
    static constexpr std::string_view filesAndFoldersAddress =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders";

    Kind kind = Kind::openSettings;
    // For openSettings: a SettingsTabID value, or absent for the window's
    // default tab.
    std::optional<std::string> tab;

    static EngineFix openMIDIRemoteManager() { return {Kind::openMIDIRemoteManager, {}}; }
    static EngineFix openSettings(std::optional<std::string> tab = std::nullopt) {
        return {Kind::openSettings, std::move(tab)};
    }
    static EngineFix installScript() { return {Kind::installScript, {}}; }
    static EngineFix grantAccessibility() { return {Kind::grantAccessibility, {}}; }
    static EngineFix allowDocuments() { return {Kind::allowDocuments, {}}; }

    // Whether this desktop can perform the fix; one it cannot is never
    // shown as a button.
    bool isOffered() const;
    // The fix when it is offered here, otherwise none.
    static std::optional<EngineFix> offered(std::optional<EngineFix> fix);

    // The button title, localized.
    std::string title() const;
    // openSettings(tab: "cubase"), installScript, ...
    std::string description() const;

    friend bool operator==(const EngineFix& a, const EngineFix& b) {
        return a.kind == b.kind && (a.kind != Kind::openSettings || a.tab == b.tab);
    }
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::EngineFix> {
    std::size_t operator()(const vexmoor::EngineFix& fix) const noexcept {
        using Kind = vexmoor::EngineFix::Kind;
        return fix.kind == Kind::openSettings ? vexmoor::hashFields(fix.kind, fix.tab) : vexmoor::hashFields(fix.kind);
    }
};
