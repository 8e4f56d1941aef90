/*
 * Moves a window into a screen's visible frame, inset by the margin, by clamping each axis in
 * turn.
 */
#include "Vexmoor/Support/PalettePlacement.hpp"

#include <algorithm>

namespace vexmoor {

Rect PalettePlacement::clamped(const Rect& window, const Rect& visibleFrame) {
    const Rect area{visibleFrame.x + margin, visibleFrame.y + margin, visibleFrame.width - 2 * margin,
                    visibleFrame.height - 2 * margin};
    if (area.width <= 0 || area.height <= 0) return window;
    Rect moved = window;
    if (moved.maxX() > area.maxX()) moved.x = area.maxX() - moved.width;
    if (moved.minX() < area.minX()) moved.x = area.minX();
    if (moved.maxY() > area.maxY()) moved.y = area.maxY() - moved.height;
    // For a window taller than the area, area.maxY() - height lies below minY, so min aligns its
    // top with the area's top rather than its bottom with the area's bottom.
    if (moved.minY() < area.minY()) moved.y = std::min(area.maxY() - moved.height, area.minY());
    return moved;
}

}  // namespace vexmoor
