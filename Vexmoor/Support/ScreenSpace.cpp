/*
 * Converts between Qt's y-down coordinates and screen space's y-up ones by mirroring y at the
 * primary screen's height.
 */
#include "Vexmoor/Support/ScreenSpace.hpp"

#include <cmath>

namespace vexmoor {

Rect ScreenSpace::fromQt(const QRect& rect, double primaryScreenHeight) {
    // The bottom edge becomes the origin: with height 1080, a rect at y 0 and height 100 gets y
    // 980.
    return {static_cast<double>(rect.x()), primaryScreenHeight - (rect.y() + rect.height()),
            static_cast<double>(rect.width()), static_cast<double>(rect.height())};
}

Point ScreenSpace::fromQt(const QPoint& point, double primaryScreenHeight) {
    return {static_cast<double>(point.x()), primaryScreenHeight - point.y()};
}

QRect ScreenSpace::toQt(const Rect& rect, double primaryScreenHeight) {
    const auto whole = [](double v) { return static_cast<int>(std::lround(v)); };
    return {whole(rect.x), whole(primaryScreenHeight - (rect.y + rect.height)), whole(rect.width), whole(rect.height)};
}

}  // namespace vexmoor
