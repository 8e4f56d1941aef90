/*
 * Holds the Palette tab's rules without its view. These are stepper arithmetic, adding or removing
 * a command prefix without duplicates or an empty list, and when the menu-path toggle and the
 * forget-positions button apply. Edits go through the model's writeSettings.
 */
#include "Vexmoor/Settings/PaletteTabForm.hpp"

#include "Vexmoor/Settings/SettingsModel.hpp"

#include <algorithm>

namespace vexmoor::PaletteTabForm {

std::int64_t stepped(std::int64_t value, const StepRange& range, bool up) {
    // With rows 4–15, a stored 3 pressed down stays 3, and pressed up becomes clamp(4, 4, 15) = 4.
    // With width 560–1200 in steps of 20, 1190 pressed up clamps 1210 to 1200.
    if (up ? value >= range.maximum : value <= range.minimum) return value;
    return std::clamp(value + (up ? range.step : -range.step), range.minimum, range.maximum);
}

std::vector<std::string> prefixes(const std::vector<std::string>& list, const std::string& prefix, bool on) {
    if (on) {
        // A prefix already present leaves the list as it is, so switching a prefix on never adds a
        // second copy.
        if (std::find(list.begin(), list.end(), prefix) != list.end()) return list;
        auto result = list;
        result.push_back(prefix);
        return result;
    }
    auto result = list;
    std::erase(result, prefix);
    // Removing the only prefix, in any number of copies, would empty the list, so the old list is
    // returned. Removing an absent prefix returns an equal copy.
    return result.empty() ? list : result;
}

bool hasPrefix(const SettingsModel& model, const std::string& prefix) {
    const auto& list = model.settings().palette.commandPrefixes;
    return std::find(list.begin(), list.end(), prefix) != list.end();
}

void setPrefix(SettingsModel& model, const std::string& prefix, bool on) {
    model.writeSettings([&](Settings& s) {
        s.palette.commandPrefixes = prefixes(s.palette.commandPrefixes, prefix, on);
    });
}

bool offersMenuPaths(const SettingsModel& model) {
    return model.status().accessibility != AccessibilityStatus::unsupported;
}

bool showsForgetPositions(const SettingsModel& model) { return !model.settings().palette.positions.empty(); }

void forgetSavedPositions(SettingsModel& model) {
    model.writeSettings([](Settings& s) { s.palette.positions.clear(); });
}

}  // namespace vexmoor::PaletteTabForm
