#pragma once

#include "PaletteServices/Cubase/CubaseInstance.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace vexmoor {

// Everything the Cubase monitor knows about processes.
struct CubaseTracker {
    // This program's own process id, read once.
    std::int32_t ownPID = 0;
    // In the order they were found; no two share a process id.
    std::vector<CubaseInstance> instances;
    // The application last recorded as front-most, whatever it is.
    std::optional<std::int32_t> frontmostPID;

    // False, changing nothing, when an instance with that pid is listed.
    bool add(CubaseInstance instance);
    std::optional<CubaseInstance> remove(std::int32_t pid);
    // The listed instance whose pid is the front-most one.
    std::optional<CubaseInstance> frontmost() const;
};

}  // namespace vexmoor
