/*
 * Fills the General, Palette, Cubase and Advanced entries of the factory map it is given and
 * returns the updated copy. Each factory makes a fresh tab for the model it is passed.
 */
#include "Vexmoor/Settings/widgets/AdvancedTab.hpp"
#include "Vexmoor/Settings/widgets/CubaseTab.hpp"
#include "Vexmoor/Settings/widgets/GeneralTab.hpp"
#include "Vexmoor/Settings/widgets/PaletteTab.hpp"
#include "Vexmoor/Settings/widgets/SettingsTabViews.hpp"

namespace vexmoor {

SettingsTabViews withGeneralTabs(SettingsTabViews views, Executor& executor) {
    views.factories[SettingsTab::general] = [](const std::shared_ptr<SettingsModel>& model) -> QWidget* {
        return new GeneralTab(model);
    };
    views.factories[SettingsTab::palette] = [](const std::shared_ptr<SettingsModel>& model) -> QWidget* {
        return new PaletteTab(model);
    };
    // `executor` is captured by reference. It must outlive every call of this factory and every
    // Cubase tab the factory makes.
    views.factories[SettingsTab::cubase] = [&executor](const std::shared_ptr<SettingsModel>& model) -> QWidget* {
        return new CubaseTab(model, executor);
    };
    views.factories[SettingsTab::advanced] = [](const std::shared_ptr<SettingsModel>& model) -> QWidget* {
        return new AdvancedTab(model);
    };
    return views;
}

}  // namespace vexmoor
