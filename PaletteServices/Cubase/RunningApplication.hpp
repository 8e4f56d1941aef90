#pragma once

#include "PaletteCore/Cubase/CubaseInstallation.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vexmoor {

// What the system tells of one running application.
struct RunningApplication {
    std::int32_t pid = 0;
    std::optional<std::string> bundleIdentifier;
    // The bundle's short version, when it could be read.
    std::optional<std::string> shortVersion;
    std::optional<std::filesystem::path> bundleURL;
    // The architecture the process's executable was built for.
    CubaseArchitecture architecture = CubaseArchitecture::unknown;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

}  // namespace vexmoor
