#include "Vexmoor/Settings/widgets/SettingsTabViews.hpp"

#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Settings/SupportPage.hpp"
#include "Vexmoor/Settings/widgets/CommandsTab.hpp"
#include "Vexmoor/Settings/widgets/MacrosTab.hpp"
#include "Vexmoor/Settings/widgets/PluginsTab.hpp"
#include "Vexmoor/Settings/widgets/QuickActionsTab.hpp"
#include "Vexmoor/Settings/widgets/SupportTab.hpp"

#include <QObject>

#include <vector>

namespace vexmoor {
namespace {

// The settings model's subscriptions of a tab view, ended with the view.
// The view's own destructor still reaches into the model (the browser it
// shows lives there), so the model stays until the view is gone.
class TabViewSubscriptions final : public QObject {
public:
    using QObject::QObject;
    std::shared_ptr<SettingsModel> model;
    std::vector<SettingsModel::Subscription> subscriptions;
};

QWidget* makeCommandsTabView(const std::shared_ptr<SettingsModel>& model) {
    auto* tab = new CommandsTab(model->commandsBrowser());
    auto* held = new TabViewSubscriptions(tab);
    held->model = model;
    for (auto field : {SettingsModel::Field::library, SettingsModel::Field::directory,
                       SettingsModel::Field::indexRevision})
        held->subscriptions.push_back(model->observe(field, [tab] { tab->scheduleRefresh(); }));
    return tab;
}

}  // namespace

SettingsTabViews SettingsTabViews::standard(Executor& executor) {
    SettingsTabViews views;
    // The page follows the language the interface is shown in, read each
    // time the tab is shown.
    views.factories[SettingsTab::commands] = makeCommandsTabView;
    views.factories[SettingsTab::macros] = [&executor](const std::shared_ptr<SettingsModel>& model) -> QWidget* {
        return new MacrosTab(model, executor);
    };
    views.factories[SettingsTab::plugins] = [&executor](auto m) -> QWidget* { return new PluginsTab(m, executor); };
    views.factories[SettingsTab::quickActions] = [](const auto& m) -> QWidget* { return new QuickActionsTab(m); };
    views.factories[SettingsTab::support] = [](const std::shared_ptr<SettingsModel>& model) -> QWidget* {
        return new SupportTab(model, SupportPage::current());
    };
    return views;
}

}  // namespace vexmoor
