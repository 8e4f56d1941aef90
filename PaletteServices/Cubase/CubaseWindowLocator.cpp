#include "PaletteServices/Cubase/CubaseWindowLocator.hpp"

namespace vexmoor::CubaseWindowLocator {

std::optional<Rect> largestWindowBounds(std::int32_t pid, std::span<const WindowInfo> windows) {
    std::optional<Rect> largest;
    for (const auto& window : windows) {
        if (window.ownerPID != pid || window.layer != 0 || !window.bounds) continue;
        const Rect& bounds = *window.bounds;
        if (!(bounds.width > 0 && bounds.height > 0)) continue;
        // Strictly larger: the earlier (front-most) of equal windows stays.
        if (!largest || bounds.area() > largest->area()) largest = bounds;
    }
    return largest;
}

Rect screenSpaceRect(const Rect& windowBounds, double primaryScreenHeight) {
    return {.x = windowBounds.minX(),
            .y = primaryScreenHeight - windowBounds.maxY(),
            .width = windowBounds.width,
            .height = windowBounds.height};
}

std::optional<std::size_t> screen(const Rect& windowBounds, std::span<const Rect> screenFrames) {
    if (screenFrames.empty()) return std::nullopt;
    const Rect converted = screenSpaceRect(windowBounds, screenFrames.front().height);
    std::size_t best = 0;
    double bestArea = 0;
    for (std::size_t i = 0; i < screenFrames.size(); ++i) {
        const double area = screenFrames[i].intersectionArea(converted);
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (bestArea > 0) return best;
    return std::nullopt;
}

std::optional<std::size_t> screenWithMouse(Point mouse, std::span<const Rect> screenFrames) {
    for (std::size_t i = 0; i < screenFrames.size(); ++i) {
        const Rect& frame = screenFrames[i];
        if (mouse.x >= frame.minX() && mouse.x < frame.maxX() && mouse.y > frame.minY() && mouse.y <= frame.maxY())
            return i;
    }
    return std::nullopt;
}

}  // namespace vexmoor::CubaseWindowLocator
