#include "PaletteServices/Accessibility/AccessibilityPermission.hpp"

namespace vexmoor::AccessibilityPermission {

AccessibilityStatus status(AccessibilityTrust trust) {
    if (trust.isTrusted) return AccessibilityStatus::granted;
    return trust.wasPreviouslyGranted ? AccessibilityStatus::revoked : AccessibilityStatus::notGranted;
}

}  // namespace vexmoor::AccessibilityPermission
