#pragma once

#include <string>

namespace vexmoor {

struct MenuMapStatus;

namespace SettingsText {

// "Menu paths for 812 of 1024 commands (79%).": the share rounded to the
// nearest whole percent, halves away from zero; 0 % without commands.
std::string menuMapCoverage(const MenuMapStatus& status);

}  // namespace SettingsText
}  // namespace vexmoor
