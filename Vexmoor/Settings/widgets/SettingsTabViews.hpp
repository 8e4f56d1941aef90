#pragma once

#include "Vexmoor/Settings/SettingsTab.hpp"

#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace vexmoor {

class Executor;
class SettingsModel;

// How each tab's view is made: the root view asks for the selected tab's
// view whenever that tab is shown. A tab keeps its state in its tab model
// (SettingsModel::tabModel), not in its view, which is made afresh.
struct SettingsTabViews {
    using Factory = std::function<QWidget*(const std::shared_ptr<SettingsModel>& model)>;
    std::map<SettingsTab, Factory> factories;

    // The views that exist: each tab's view registers itself here. Work a
    // tab starts runs on `executor`, which outlives the views.
    static SettingsTabViews standard(Executor& executor);
};

// Adds the General, Palette, Cubase and Advanced tabs' views; the Cubase
// tab's jobs run on `executor`.
SettingsTabViews withGeneralTabs(SettingsTabViews views, Executor& executor);

}  // namespace vexmoor
