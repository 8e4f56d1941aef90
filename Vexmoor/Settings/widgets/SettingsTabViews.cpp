#include "Vexmoor/Settings/widgets/SettingsTabViews.hpp"

#include "Vexmoor/Settings/SupportPage.hpp"
#include "Vexmoor/Settings/widgets/SupportTab.hpp"

namespace vexmoor {

SettingsTabViews SettingsTabViews::standard() {
    SettingsTabViews views;
    // The page follows the language the interface is shown in, read each
    // time the tab is shown.
    views.factories[SettingsTab::support] = [](const std::shared_ptr<SettingsModel>& model) -> QWidget* {
        return new SupportTab(model, SupportPage::current());
    };
    return views;
}

}  // namespace vexmoor
