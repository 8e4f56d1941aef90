#pragma once

#include "PaletteCore/Support/Geometry.hpp"

#include <QPoint>
#include <QRect>

// The one conversion between Qt's desktop coordinates (on X11 the root
// window's: origin at its top-left corner, y down) and screen space (y up),
// both in points: y is mirrored at the primary screen's height. Where the
// primary screen sits at the desktop's top-left corner, as it usually does,
// screen space's origin is its bottom-left corner; elsewhere the primary's
// frame is offset by as much, and the window locator, which mirrors window
// bounds at the same height, stays in step.
namespace vexmoor::ScreenSpace {

Rect fromQt(const QRect& rect, double primaryScreenHeight);
Point fromQt(const QPoint& point, double primaryScreenHeight);
// Rounded to whole points; halves away from zero.
QRect toQt(const Rect& rect, double primaryScreenHeight);

}  // namespace vexmoor::ScreenSpace
