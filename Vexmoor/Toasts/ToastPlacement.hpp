#pragma once

#include "PaletteCore/Support/Geometry.hpp"

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace vexmoor {

// Where the palette is, in screen space (y up): toasts hang below it.
struct ToastAnchor {
    // The panel's frame while visible, else its last frame; none before the
    // palette was ever shown.
    std::optional<Rect> paletteFrame;
    bool paletteVisible = false;
    // The usable area of the screen concerned.
    Rect visibleFrame{0, 0, 1440, 900};
    friend bool operator==(const ToastAnchor&, const ToastAnchor&) = default;
};

struct ToastSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const ToastSize&, const ToastSize&) = default;
};

// What a toast's size is computed from: its button (none when hidden) and
// its text label measured by the widgets.
struct ToastMetrics {
    std::optional<ToastSize> button;
    // One line, unbounded.
    double naturalTextWidth = 0;
    // The wrapped height at the given width.
    std::function<double(double width)> textHeight;
};

namespace ToastPlacement {

inline constexpr double minimumWidth = 240;
inline constexpr double maximumWidth = 520;
inline constexpr double minimumHeight = 38;
inline constexpr double spacing = 6;

// Width between the chrome and the clamp, height of the wrapped text plus
// padding (at least the button block and 38), in whole points.
ToastSize size(const ToastMetrics& metrics);

// The toasts' frames top down inside the stack (y down), each as wide as
// the widest, 6 apart.
std::vector<Rect> stackFrames(std::span<const ToastSize> sizes);
// The whole stack's size; 240 wide when empty.
ToastSize stackSize(std::span<const ToastSize> sizes);

// The panel frame for a stack of `size`: 8 below the visible palette (above
// it when there is no room below), at the last palette's top when hidden,
// 12 below the visible frame's top without one; kept inside the visible
// frame.
Rect frame(ToastSize size, const ToastAnchor& anchor);

}  // namespace ToastPlacement
}  // namespace vexmoor
