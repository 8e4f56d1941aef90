/*
 * Builds the settings line that reports how many commands have a menu path, as both counts and a
 * rounded whole percentage.
 */
#include "Vexmoor/Settings/MenuMapCoverage.hpp"

#include "PaletteCore/Engine/EngineStatus.hpp"
#include "PaletteCore/Support/Localization.hpp"

#include <cmath>
#include <cstdint>

namespace vexmoor::SettingsText {

std::string menuMapCoverage(const MenuMapStatus& status) {
    // With no commands the percentage is 0 and nothing is divided. Otherwise 1 of 8 gives exactly
    // 12.5, and llround makes that 13.
    const std::int64_t percent =
        status.totalCommands < 1
            ? 0
            // The share first, then times 100: 23 of 40 is 57.49999… and reads 57%.
            : std::llround(static_cast<double>(status.mappedCommands) / static_cast<double>(status.totalCommands) *
                           100.0);
    // The singular or plural form is chosen by the total count, not by the mapped count.
    return L(plural(status.totalCommands, "Menu paths for %ld of %ld command (%ld%%).",
                    "Menu paths for %ld of %ld commands (%ld%%)."),
             status.mappedCommands, status.totalCommands, percent);
}

}  // namespace vexmoor::SettingsText
