#include "PaletteCore/Engine/PaletteEngineAPI.hpp"

#include <algorithm>

namespace vexmoor {

std::int64_t PaletteEngineAPI::effectiveInsertSlotCount(std::optional<std::int64_t> reported) {
    if (!reported || *reported < 1) return defaultInsertSlotCount;
    return std::min(*reported, maxInsertSlotCount);
}

PaletteEngineAPI::Duration PaletteEngineAPI::requestTimeout(Duration requested, std::size_t queuedBefore) {
    const Duration allowance = requestBaseTimeout + requestTimeoutPerQueued * static_cast<std::int64_t>(queuedBefore);
    return std::max(requested, allowance);
}

}  // namespace vexmoor
