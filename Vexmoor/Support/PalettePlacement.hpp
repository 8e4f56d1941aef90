#pragma once

#include "PaletteCore/Support/Geometry.hpp"

namespace vexmoor::PalettePlacement {

// Space kept between a window and the edges of the visible area.
inline constexpr double margin = 8;

// Moves `window` (never resizing it) inside `visibleFrame` inset by the
// margin. A window wider than that area keeps its left edge on the area's
// left edge, a taller one its top on the area's top; an area that the inset
// leaves empty moves nothing. Screen space.
Rect clamped(const Rect& window, const Rect& visibleFrame);

}  // namespace vexmoor::PalettePlacement
