#include "PaletteServices/Accessibility/AXReadError.hpp"

#include <string>

namespace vexmoor {

AXReadError::AXReadError(AXError code)
    : std::runtime_error("AXReadError(code: " + std::to_string(static_cast<std::int32_t>(code)) + ")"), code_(code) {}

AXFailureKind axFailureKind(AXError status) {
    switch (status) {
        case AXError::invalidUIElement:
            return AXFailureKind::invalidElement;
        case AXError::apiDisabled:
            return AXFailureKind::notTrusted;
        default:
            return AXFailureKind::unknown;
    }
}

bool isFatal(AXError status) {
    return status == AXError::apiDisabled || status == AXError::cannotComplete || status == AXError::invalidUIElement;
}

}  // namespace vexmoor
