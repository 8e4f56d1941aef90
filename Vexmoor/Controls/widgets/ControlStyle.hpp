#pragma once

#include "Vexmoor/Support/widgets/AppStyle.hpp"

#include <QPixmap>

#include <string>
#include <string_view>

class QLabel;
class QWidget;

// Symbols, fonts and colours the settings and setup windows' controls share.
namespace vexmoor::ControlStyle {

// Caption size and the body size of the windows' controls.
inline constexpr double captionSize = 11;
inline constexpr double bodySize = 13;

// The named symbol tinted in `color`; empty for an unknown name.
QPixmap symbol(std::string_view name, double pointSize, const QColor& color);
// A label of outside text: plain text, never rich text.
QLabel* plainLabel(const std::string& text, double size, FontWeight weight, QWidget* parent);
void setTextColor(QLabel& label, const QColor& color);
// A one-pixel divider in the separator colour of the appearance it is drawn
// in; a vertical one for Qt::Vertical.
QWidget* hairline(Qt::Orientation orientation, QWidget* parent);

}  // namespace vexmoor::ControlStyle
