/*
 * Holds the fixed list of symbol names the app draws, exposed as a span over a constant array.
 */
#include "Vexmoor/Support/SymbolNames.hpp"

#include <array>

namespace vexmoor {

namespace {

// Kept in sorted order, as all() promises; each entry views a string literal, so the views outlive
// every caller. Adding a name means raising the declared size to match.
constexpr std::array<std::string_view, 58> names{
    "accessibility",
    "arrow.clockwise.square",
    "arrow.down.square",
    "arrow.right.circle",
    "arrow.triangle.2.circlepath",
    "bolt",
    "cable.connector",
    "checkmark.circle.fill",
    "chevron.down",
    "chevron.forward.2",
    "chevron.up",
    "circle",
    "clock.arrow.circlepath",
    "command",
    "command.square",
    "doc.badge.plus",
    "ellipsis.rectangle",
    "exclamationmark.octagon",
    "exclamationmark.square",
    "exclamationmark.triangle",
    "exclamationmark.triangle.fill",
    "eye.slash",
    "folder",
    "gearshape",
    "heart",
    "heart.fill",
    "link",
    "list.bullet.rectangle",
    "list.number",
    "magnifyingglass",
    "menubar.rectangle",
    "minus",
    "minus.circle",
    "number",
    "pianokeys",
    "pin.fill",
    "plus",
    "plus.square.on.square",
    "record.circle",
    "rectangle.and.text.magnifyingglass",
    "rectangle.dashed",
    "rectangle.inset.filled",
    "rectangle.stack",
    "slider.horizontal.3",
    "slider.vertical.3",
    "sparkle",
    "square.and.arrow.up",
    "square.stack.3d.up",
    "star.fill",
    "star.slash",
    "timer",
    "trash",
    "wand.and.stars",
    "waveform",
    "wrench.and.screwdriver",
    "xmark",
    "xmark.circle.fill",
    "xmark.octagon.fill",
};

}  // namespace

// The span covers the array's static storage, so it stays valid for the program's life and copying
// it copies no names.
std::span<const std::string_view> SymbolNames::all() { return names; }

}  // namespace vexmoor
