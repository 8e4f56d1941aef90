#pragma once

#include "PaletteCore/Support/Hashing.hpp"

#include <functional>

namespace vexmoor {

// A rectangle on the desktop in points, origin at the bottom left of the
// primary screen, y growing upwards. Layout arithmetic keeps this geometry;
// the window layer converts it once at its boundary.
struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::ScreenRect> {
    std::size_t operator()(const vexmoor::ScreenRect& r) const noexcept {
        return vexmoor::hashFields(r.x, r.y, r.width, r.height);
    }
};
