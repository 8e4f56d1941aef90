#include "Vexmoor/App/ApplicationMenu.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/MenuKeyEquivalent.hpp"

namespace vexmoor::ApplicationMenu {

std::vector<ApplicationMenuItem> items() {
    return {
        {ApplicationMenuAction::about, L("About Vexmoor"), {}},
        {std::nullopt, {}, {}},
        {ApplicationMenuAction::settings, L("Settings…"), ApplicationMenuKeys::settings()},
        {std::nullopt, {}, {}},
        {ApplicationMenuAction::quit, L("Quit Vexmoor"), ApplicationMenuKeys::quit()},
    };
}

bool isEnabled(ApplicationMenuAction, bool paletteIsKeyWindow) { return !paletteIsKeyWindow; }

}  // namespace vexmoor::ApplicationMenu
