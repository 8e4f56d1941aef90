/*
 * Computes toast sizes from their content metrics, stacks several toasts into one column, and
 * places a toast or a stack relative to the palette or the visible area. size() gives each toast's
 * box, and stackSize() and stackFrames() combine boxes with a fixed spacing. frame() positions the
 * result and clamps it into the visible frame.
 */
#include "Vexmoor/Toasts/ToastPlacement.hpp"

#include "Vexmoor/Support/PalettePlacement.hpp"

#include <algorithm>
#include <cmath>

namespace vexmoor {

ToastSize ToastPlacement::size(const ToastMetrics& metrics) {
    // 12 margin, 16 icon, 8 gap, 12 margin; a button adds its width and 10.
    const double buttonWidth = metrics.button ? metrics.button->width : 0;
    const double blockHeight = metrics.button ? metrics.button->height + 16 : 16;
    // 48 is the fixed chrome with no button; for example, a 60-point button makes it 60 + 10 + 48
    // = 118.
    const double chrome = buttonWidth > 0 ? buttonWidth + 10 + 48 : 48;
    const double width =
        std::min(std::max(chrome + std::ceil(metrics.naturalTextWidth), minimumWidth), maximumWidth);
    // The text is reflowed at the width left after the chrome, never less than 1; with no
    // callback, the text height counts as 0.
    const double textHeight = metrics.textHeight ? metrics.textHeight(std::max(width - chrome, 1.0)) : 0;
    // The text gets 10 points above and below. The height never drops below the icon or button
    // block, or below minimumHeight.
    const double height = std::ceil(std::max({std::ceil(textHeight) + 20, blockHeight, minimumHeight}));
    return {width, height};
}

ToastSize ToastPlacement::stackSize(std::span<const ToastSize> sizes) {
    // An empty stack has no height but keeps the minimum width.
    if (sizes.empty()) return {minimumWidth, 0};
    ToastSize stack;
    for (const auto& size : sizes) {
        stack.width = std::max(stack.width, size.width);
        stack.height += size.height;
    }
    // A stack of n toasts has n - 1 gaps.
    stack.height += spacing * static_cast<double>(sizes.size() - 1);
    return stack;
}

std::vector<Rect> ToastPlacement::stackFrames(std::span<const ToastSize> sizes) {
    const double width = stackSize(sizes).width;
    std::vector<Rect> frames;
    frames.reserve(sizes.size());
    double y = 0;
    for (const auto& size : sizes) {
        // Every frame takes the widest toast's width, and y steps through the list starting from
        // 0.
        frames.push_back({0, y, width, size.height});
        y += size.height + spacing;
    }
    return frames;
}

Rect ToastPlacement::frame(ToastSize size, const ToastAnchor& anchor) {
    const Rect& visible = anchor.visibleFrame;
    double centreX = visible.x + visible.width / 2;
    // top is the frame's maxY edge, and the frame spans from there down to top - size.height.
    // Without a palette, that edge sits 12 inside the visible frame's maxY.
    double top = visible.maxY() - 12;
    if (anchor.paletteFrame) {
        const Rect& palette = *anchor.paletteFrame;
        centreX = palette.x + palette.width / 2;
        if (anchor.paletteVisible) {
            top = palette.minY() - 8;
            // If a toast below the palette would come within 8 of visible.minY(), it moves to the
            // far side of the palette's maxY edge, leaving an 8-point gap.
            if (top - size.height < visible.minY() + 8) top = palette.maxY() + 8 + size.height;
        } else {
            // When the palette is hidden, its maxY edge is used directly.
            top = palette.maxY();
        }
    }
    const Rect placed{std::round(centreX - size.width / 2), std::round(top - size.height), size.width, size.height};
    // The frame is rounded to whole points before it is clamped into the visible frame.
    return PalettePlacement::clamped(placed, visible);
}

}  // namespace vexmoor
