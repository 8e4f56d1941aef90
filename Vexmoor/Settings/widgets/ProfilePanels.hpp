#pragma once

#include "Vexmoor/Settings/SettingsSystem.hpp"

class QWidget;

namespace vexmoor::ProfilePanels {

// Sets the two profile dialogs of `system`: window-modal over `window`,
// opened without a nested event loop, JSON files only. The export dialog
// proposes "Vexmoor Profile.json" (localized) and may make folders; the
// import dialog takes one existing file. Cancelling hands over none.
void install(SettingsSystem& system, QWidget* window);

}  // namespace vexmoor::ProfilePanels
