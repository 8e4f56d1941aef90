#include "PaletteCore/Engine/EngineFix.hpp"

namespace vexmoor {

// Linux has no Accessibility interface to grant and no privacy settings
// that govern the Documents folder: those fixes would lead nowhere.
bool EngineFix::isOffered() const { return kind != Kind::grantAccessibility && kind != Kind::allowDocuments; }

std::optional<EngineFix> EngineFix::offered(std::optional<EngineFix> fix) {
    if (fix && !fix->isOffered()) return std::nullopt;
    return fix;
}

}  // namespace vexmoor
