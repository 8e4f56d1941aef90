#pragma once

#include "Vexmoor/Support/AppColors.hpp"

#include <QColor>
#include <QFont>

class QWidget;

namespace vexmoor {

namespace AppStyle {

// Dark when the widget's window colour is dark: "system" follows the
// application palette this way, and a test can set either.
Appearance appearance(const QWidget& widget);
QColor color(AppColor color, Appearance appearance);
// The application font's family at `size` points (one point is one
// device-independent pixel).
QFont font(double size, FontWeight weight);

}  // namespace AppStyle
}  // namespace vexmoor
