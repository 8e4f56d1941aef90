#pragma once

#include "PaletteCore/Support/EnumNames.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

// The settings window's tabs in sidebar order. The raw values are the
// engine's tab identifiers.
enum class SettingsTab { general, palette, commands, plugins, macros, quickActions, cubase, advanced, support };

template <>
struct EnumTraits<SettingsTab> {
    static constexpr std::string_view typeName = "SettingsTab";
    static constexpr EnumCase<SettingsTab> cases[] = {
        {SettingsTab::general, "general"},   {SettingsTab::palette, "palette"},
        {SettingsTab::commands, "commands"}, {SettingsTab::plugins, "plugins"},
        {SettingsTab::macros, "macros"},     {SettingsTab::quickActions, "quickActions"},
        {SettingsTab::cubase, "cubase"},     {SettingsTab::advanced, "advanced"},
        {SettingsTab::support, "support"},
    };
};

inline constexpr std::array<SettingsTab, 9> allSettingsTabs{
    SettingsTab::general, SettingsTab::palette, SettingsTab::commands,     SettingsTab::plugins, SettingsTab::macros,
    SettingsTab::quickActions, SettingsTab::cubase, SettingsTab::advanced, SettingsTab::support,
};

// Only an exact, case-sensitive identifier names a tab.
std::optional<SettingsTab> settingsTab(std::string_view identifier);
// The sidebar's title, localized.
std::string title(SettingsTab tab);
// The system symbol beside the title.
std::string_view symbol(SettingsTab tab);

}  // namespace vexmoor
