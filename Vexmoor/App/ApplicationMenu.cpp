#include "Vexmoor/App/ApplicationMenu.hpp"

#include "PaletteCore/Support/Localization.hpp"

namespace vexmoor::ApplicationMenu {

std::vector<ApplicationMenuItem> items() {
    return {
        {ApplicationMenuAction::about, L("About Vexmoor"), {}},
        {std::nullopt, {}, {}},
        {ApplicationMenuAction::settings, L("Settings…"), "Ctrl+,"},
        {std::nullopt, {}, {}},
        {ApplicationMenuAction::quit, L("Quit Vexmoor"), "Ctrl+Q"},
    };
}

bool isEnabled(ApplicationMenuAction, bool paletteIsKeyWindow) { return !paletteIsKeyWindow; }

}  // namespace vexmoor::ApplicationMenu
