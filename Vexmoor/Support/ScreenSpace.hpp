#pragma once

#include "PaletteCore/Support/Geometry.hpp"

#include <QPoint>
#include <QRect>

// The one conversion between Qt's desktop coordinates (origin at the
// primary screen's top-left corner, y down) and screen space (origin at its
// bottom-left corner, y up), both in points.
namespace vexmoor::ScreenSpace {

Rect fromQt(const QRect& rect, double primaryScreenHeight);
Point fromQt(const QPoint& point, double primaryScreenHeight);
// Rounded to whole points; halves away from zero.
QRect toQt(const Rect& rect, double primaryScreenHeight);

}  // namespace vexmoor::ScreenSpace
