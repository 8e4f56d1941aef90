/*
 * Maps each settings tab to its parsed identifier, its localized sidebar title and its symbol
 * name. Every switch covers all nine enumerators, so the empty returns after them are reached only
 * for a value outside the enum.
 */
#include "Vexmoor/Settings/SettingsTab.hpp"

#include "PaletteCore/Support/Localization.hpp"

namespace vexmoor {

// Parsing goes through the EnumTraits case table in the header, so the accepted identifiers are
// exactly the strings listed there, e.g. "quickActions" for SettingsTab::quickActions.
std::optional<SettingsTab> settingsTab(std::string_view identifier) { return fromString<SettingsTab>(identifier); }

// Each English literal is handed to L, which returns the localized text.
std::string title(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::general: return L("General");
        case SettingsTab::palette: return L("Palette");
        case SettingsTab::commands: return L("Commands");
        case SettingsTab::plugins: return L("Plug-ins");
        case SettingsTab::macros: return L("Macros");
        case SettingsTab::quickActions: return L("Quick Actions");
        case SettingsTab::cubase: return L("Cubase");
        case SettingsTab::advanced: return L("Advanced");
        case SettingsTab::support: return L("Support");
    }
    return {};
}

// The returned views point at string literals, which have static storage, so they stay valid after
// the call.
std::string_view symbol(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::general: return "gearshape";
        case SettingsTab::palette: return "rectangle.and.text.magnifyingglass";
        case SettingsTab::commands: return "command";
        case SettingsTab::plugins: return "slider.vertical.3";
        case SettingsTab::macros: return "list.number";
        case SettingsTab::quickActions: return "bolt";
        case SettingsTab::cubase: return "pianokeys";
        case SettingsTab::advanced: return "wrench.and.screwdriver";
        case SettingsTab::support: return "heart";
    }
    return {};
}

}  // namespace vexmoor
