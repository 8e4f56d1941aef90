#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexmoor {

class SettingsModel;

// The Palette tab's rules, apart from its view.
namespace PaletteTabForm {

// A stepper's range and step.
struct StepRange {
    std::int64_t minimum;
    std::int64_t maximum;
    std::int64_t step;
};
inline constexpr StepRange rowsRange{4, 15, 1};
inline constexpr StepRange widthRange{560, 1200, 20};

// One press of a stepper: one step towards the range, held within it.
// A stored value outside the range stays until the user presses; pressing
// further outside changes nothing.
std::int64_t stepped(std::int64_t value, const StepRange& range, bool up);

// The command prefixes after switching `prefix` on or off; switching off
// never leaves the list empty.
std::vector<std::string> prefixes(const std::vector<std::string>& list, const std::string& prefix, bool on);
bool hasPrefix(const SettingsModel& model, const std::string& prefix);
// Applies the rule to the engine's copy of the list.
void setPrefix(SettingsModel& model, const std::string& prefix, bool on);

// "Show menu paths" is a toggle only where Cubase's menus can be read;
// without Accessibility (Linux) its row says so instead, and the stored
// value stays as it is.
bool offersMenuPaths(const SettingsModel& model);

// "Forget Saved Positions" exists while a position is saved.
bool showsForgetPositions(const SettingsModel& model);
// Forgets the positions of every screen; remembering stays as it is.
void forgetSavedPositions(SettingsModel& model);

}  // namespace PaletteTabForm
}  // namespace vexmoor
