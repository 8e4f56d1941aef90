#include "Vexmoor/Settings/MenuMapCoverage.hpp"

#include "PaletteCore/Engine/EngineStatus.hpp"
#include "PaletteCore/Support/Localization.hpp"

#include <cmath>
#include <cstdint>

namespace vexmoor::SettingsText {

std::string menuMapCoverage(const MenuMapStatus& status) {
    const std::int64_t percent =
        status.totalCommands < 1
            ? 0
            : std::llround(static_cast<double>(status.mappedCommands) * 100.0 / static_cast<double>(status.totalCommands));
    return L(plural(status.totalCommands, "Menu paths for %ld of %ld command (%ld%%).",
                    "Menu paths for %ld of %ld commands (%ld%%)."),
             status.mappedCommands, status.totalCommands, percent);
}

}  // namespace vexmoor::SettingsText
