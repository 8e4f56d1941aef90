/*
 * Places and sizes the palette's panel window on a screen, remembers widths per display, and
 * detects the user's drags. present places a hidden panel afresh, while update and resizeHeight
 * keep a visible panel's top edge fixed. resize follows edge drags, and windowMoved and dismissing
 * detect and save moves. Every frame passes through setPanelFrame, which records placedFrame_
 * first so windowMoved can tell the panel's own moves from the user's. lastFrame_ keeps the frame
 * from the last dismissal for toastAnchor once the panel is hidden.
 */
#include "Vexmoor/Palette/PalettePanelFrames.hpp"

#include "Vexmoor/Support/PalettePlacement.hpp"
#include "Vexmoor/Support/ScreenIdentity.hpp"

#include <algorithm>
#include <cmath>

namespace vexmoor {

PalettePanelFrames::PalettePanelFrames(PanelFrameWindow& window, const Screens& screens)
    : window_(&window), screens_(&screens) {}

void PalettePanelFrames::present(const std::optional<Rect>& anchorScreenFrame, double height,
                                 const Settings& settings) {
    // A panel that is already shown keeps its place and width; only its height follows.
    if (window_->isVisible()) {
        resizeHeight(height);
        return;
    }
    std::optional<Screen> screen;
    if (anchorScreenFrame) screen = ScreenIdentity::screen(*anchorScreenFrame, *screens_);
    // With no anchor, or one on no known screen, the screen holding the mouse is used.
    if (!screen) screen = ScreenIdentity::screenWithMouse(*screens_);
    // The anchor comes first, then the screen's frame, then fallbackFrame when no screen is found.
    const Rect anchor = anchorScreenFrame ? *anchorScreenFrame : screen ? screen->frame : fallbackFrame;
    const Rect visible = screen ? screen->visibleFrame : anchor;
    const auto displayKey = screen ? ScreenIdentity::displayKey(*screen) : std::nullopt;

    // The width is at most the visible width less a margin on each side, but never below
    // minimumWidth, even on narrow screens.
    const double width = std::min(std::max(requestedWidth(displayKey, settings), minimumWidth),
                                  std::max(visible.width - 2 * PalettePlacement::margin, minimumWidth));
    double left = std::round(anchor.x + anchor.width / 2 - width / 2);
    // The top edge sits 20% of the anchor's height below its maxY; the frame's y is its bottom,
    // top - height.
    double top = std::round(anchor.maxY() - 0.2 * anchor.height);
    // A saved position for this display replaces the centred one, but it is still clamped into the
    // visible frame.
    if (settings.palette.rememberPosition && displayKey) {
        if (const auto saved = settings.palette.positions.find(*displayKey);
            saved != settings.palette.positions.end()) {
            left = saved->second.x;
            top = saved->second.y;
        }
    }
    setPanelFrame(PalettePlacement::clamped({left, top - height, width, height}, visible));
    // A fresh placement does not count as a user move.
    movedByUser_ = false;
}

void PalettePanelFrames::update(double height, const Settings& settings) {
    if (window_->isVisible()) {
        resizeHeight(height);
        return;
    }
    // While hidden, the panel keeps its top-left corner and takes the settings width with the new
    // height.
    const Rect current = window_->frame();
    setPanelFrame({current.x, current.maxY() - height,
                   std::max(static_cast<double>(settings.palette.width), minimumWidth), height});
}

void PalettePanelFrames::resizeHeight(double height) {
    const Rect current = window_->frame();
    if (current.height == height) return;
    // The top edge (maxY) stays put and the bottom moves.
    Rect frame{current.x, current.maxY() - height, current.width, height};
    if (const auto screen = ScreenIdentity::screen(current, *screens_))
        frame = PalettePlacement::clamped(frame, screen->visibleFrame);
    setPanelFrame(frame);
}

void PalettePanelFrames::resize(double width, PaletteLayout::Edge edge, bool ended, const Settings& settings) {
    const Rect current = window_->frame();
    const auto screen = ScreenIdentity::screen(current, *screens_);
    double newWidth = std::max(width, minimumWidth);
    if (screen)
        newWidth = std::min(newWidth, std::max(screen->visibleFrame.width - 2 * PalettePlacement::margin,
                                               minimumWidth));
    // A left-edge drag keeps the right edge fixed.
    const double left = edge == PaletteLayout::Edge::left ? current.maxX() - newWidth : current.x;
    setPanelFrame({left, current.y, newWidth, current.height});
    // A width is remembered only once the drag ends and only on a display with a key.
    if (!ended || !screen) return;
    if (const auto key = ScreenIdentity::displayKey(*screen))
        resizedWidths_[*key] = {settings.palette.width, newWidth};
}

void PalettePanelFrames::windowMoved() {
    if (!placedFrame_) return;
    const Rect current = window_->frame();
    // Any difference from the frame the panel last set itself counts as a user drag.
    if (current.x != placedFrame_->x || current.y != placedFrame_->y) movedByUser_ = true;
}

void PalettePanelFrames::dismissing(const Settings& settings, const SavePosition& savePosition) {
    if (!window_->isVisible()) return;
    const Rect current = window_->frame();
    if (movedByUser_ && settings.palette.rememberPosition) {
        const auto screen = ScreenIdentity::screen(current, *screens_);
        if (const auto key = screen ? ScreenIdentity::displayKey(*screen) : std::nullopt) {
            // The top-left corner is saved, the same corner that present reads back.
            if (savePosition) savePosition(*key, Settings::Position{current.minX(), current.maxY()});
            movedByUser_ = false;
            // The saved frame becomes the reference, so this position is not taken for a new drag.
            placedFrame_ = current;
        }
    }
    // Kept for toastAnchor after the panel hides.
    lastFrame_ = current;
}

ToastAnchor PalettePanelFrames::toastAnchor() const {
    const bool visible = window_->isVisible();
    const std::optional<Rect> palette = visible ? std::optional<Rect>(window_->frame()) : lastFrame_;
    std::optional<Screen> screen;
    if (palette) screen = ScreenIdentity::screen(*palette, *screens_);
    if (!screen) screen = ScreenIdentity::screenWithMouse(*screens_);
    return {palette, visible, screen ? screen->visibleFrame : fallbackFrame};
}

double PalettePanelFrames::requestedWidth(const std::optional<std::string>& displayKey,
                                          const Settings& settings) const {
    const auto settingsWidth = static_cast<double>(settings.palette.width);
    if (!displayKey) return settingsWidth;
    const auto found = resizedWidths_.find(*displayKey);
    // A remembered width counts only while the settings width matches the one it was made under.
    if (found == resizedWidths_.end() || found->second.base != settings.palette.width) return settingsWidth;
    return found->second.width;
}

void PalettePanelFrames::setPanelFrame(const Rect& frame) {
    // Stored first, so the move this causes is not taken for a drag.
    placedFrame_ = frame;
    const Rect current = window_->frame();
    if (current == frame) return;
    // The second argument tells the window whether the height changed.
    window_->setFrame(frame, current.height != frame.height);
    // Listeners hear only about real changes to a visible panel.
    if (window_->isVisible() && onVisibleFrameChange) onVisibleFrameChange();
}

}  // namespace vexmoor
