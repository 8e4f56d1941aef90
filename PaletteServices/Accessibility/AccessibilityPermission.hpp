#pragma once

#include "PaletteCore/Model/ConnectionState.hpp"

namespace vexmoor {

// The two facts the permission status is made of.
struct AccessibilityTrust {
    bool isTrusted = false;             // trusted now
    bool wasPreviouslyGranted = false;  // some earlier check found it trusted
};

// Whether this process may read other applications' interfaces. On Linux
// no backend exists: the process is never trusted.
namespace AccessibilityPermission {

// Whether the desktop has an Accessibility interface to other
// applications at all; false on Linux, where nothing can be granted.
bool isOffered();
// The plain trust check, without a prompt.
bool isTrusted();
// The trust check that also asks the system to prompt the user when not
// trusted; answers the trust at the moment of the call, so a grant given
// in the prompt shows only at a later check.
bool requestTrust();
// Trusted → granted; not trusted but granted before → revoked; else
// notGranted.
AccessibilityStatus status(AccessibilityTrust trust);

}  // namespace AccessibilityPermission

}  // namespace vexmoor
