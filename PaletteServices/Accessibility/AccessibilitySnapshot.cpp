#include "PaletteServices/Accessibility/AccessibilitySnapshot.hpp"

namespace vexmoor {

AccessibilitySnapshot AccessibilitySnapshot::unknown(bool isCubaseFrontmost) {
    return {.isCubaseFrontmost = isCubaseFrontmost};
}

void AccessibilitySnapshot::apply(ContextSnapshot& context) const {
    context.isCubaseFrontmost = isCubaseFrontmost;
    context.selection = selection;
    context.window = window;
    context.lastUndo = lastUndo;
}

}  // namespace vexmoor
