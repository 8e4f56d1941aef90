#include "PaletteServices/Cubase/CubaseTracker.hpp"

#include <algorithm>

namespace vexmoor {

bool CubaseTracker::add(CubaseInstance instance) {
    if (std::any_of(instances.begin(), instances.end(), [&](const auto& i) { return i.pid == instance.pid; }))
        return false;
    instances.push_back(std::move(instance));
    return true;
}

std::optional<CubaseInstance> CubaseTracker::remove(std::int32_t pid) {
    const auto it = std::find_if(instances.begin(), instances.end(), [&](const auto& i) { return i.pid == pid; });
    if (it == instances.end()) return std::nullopt;
    CubaseInstance removed = std::move(*it);
    instances.erase(it);
    return removed;
}

std::optional<CubaseInstance> CubaseTracker::frontmost() const {
    if (!frontmostPID) return std::nullopt;
    const auto it =
        std::find_if(instances.begin(), instances.end(), [&](const auto& i) { return i.pid == *frontmostPID; });
    if (it == instances.end()) return std::nullopt;
    return *it;
}

}  // namespace vexmoor
