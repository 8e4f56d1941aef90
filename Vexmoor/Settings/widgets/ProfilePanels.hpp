#pragma once

#include "Vexmoor/Settings/SettingsSystem.hpp"

class QWidget;

namespace vexmoor::ProfilePanels {

// Sets the two profile dialogs of `system`: window-modal over `window`,
// opened without a nested event loop, JSON files only, in the folder of
// `system.profileFolder`, which remembers the folder of each chosen file.
// The export dialog proposes "Vexmoor Profile.json" (localized) and may
// make folders; the import dialog takes one existing file. Cancelling
// hands over none. Sizes and dates follow the interface's language.
void install(SettingsSystem& system, QWidget* window);

}  // namespace vexmoor::ProfilePanels
