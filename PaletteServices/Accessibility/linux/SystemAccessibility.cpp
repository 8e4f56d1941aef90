#include "PaletteServices/Accessibility/AXClient.hpp"
#include "PaletteServices/Accessibility/AccessibilityPermission.hpp"

// Linux has no Accessibility interface over the host: the process is never
// trusted, and every read says so. Nothing pretends to read anything.
namespace vexmoor {

AXCopyResult systemCopyAttributeValue(const AXElement&, std::string_view) { return {.status = AXError::apiDisabled}; }

AXElement systemApplicationElement(std::int32_t pid) { return AXElement(static_cast<std::uint32_t>(pid)); }

namespace AccessibilityPermission {

bool isOffered() { return false; }

bool isTrusted() { return false; }

// No system prompt exists to show.
bool requestTrust() { return false; }

}  // namespace AccessibilityPermission

}  // namespace vexmoor
