#pragma once

#include "PaletteCore/Support/Geometry.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vexmoor {

// What the window list tells of one window; a value the list lacks, or
// gave in a form that does not read, is absent.
struct WindowInfo {
    std::optional<std::int32_t> ownerPID;
    // 0 for normal application windows.
    std::optional<std::int64_t> layer;
    // In window-list space: origin at the primary screen's top-left
    // corner, y growing downwards.
    std::optional<Rect> bounds;

    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

// Where a process's windows are and which screen shows them. Screens are
// given as frames in screen space (origin at the primary screen's
// bottom-left corner, y growing upwards), the primary screen first; the
// answers are indices into that list. Pure functions, any thread.
namespace CubaseWindowLocator {

// The bounds of the process's largest window on the normal layer, from a
// list that runs front to back; on equal areas the front-most wins.
std::optional<Rect> largestWindowBounds(std::int32_t pid, std::span<const WindowInfo> windows);
// The screen the window's bounds overlap most; the first listed on a tie;
// none when no screen overlaps at all.
std::optional<std::size_t> screen(const Rect& windowBounds, std::span<const Rect> screenFrames);
// The first screen that holds the mouse, counting its top edge and not
// its bottom edge (y grows upwards), its left edge and not its right.
std::optional<std::size_t> screenWithMouse(Point mouse, std::span<const Rect> screenFrames);
// Window-list bounds in screen space, given the primary screen's height.
Rect screenSpaceRect(const Rect& windowBounds, double primaryScreenHeight);

}  // namespace CubaseWindowLocator

}  // namespace vexmoor
