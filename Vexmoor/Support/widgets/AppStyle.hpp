#pragma once

#include "Vexmoor/Support/AppColors.hpp"

#include <QColor>
#include <QFont>

#include <optional>

class QWidget;

namespace vexmoor {

namespace AppStyle {

// Dark when the widget's window colour is dark: "system" follows the
// application palette this way, and a test can set either.
Appearance appearance(const QWidget& widget);
QColor color(AppColor color, Appearance appearance);
// The window colour of a window given a fixed appearance by choose().
QColor windowColor(Appearance appearance);
// Draws the widget's disabled text in the secondary text colour of its
// palette's appearance instead of the desktop's faded one: for menus whose
// disabled items are lines of status to read, not controls.
void readDisabledText(QWidget& widget);
// Gives a window a fixed appearance, or (none) lets it follow the system.
void choose(QWidget& window, std::optional<Appearance> appearance);
// What choose() last gave the window; none when it follows the system.
std::optional<Appearance> chosenAppearance(const QWidget& window);
// The application font's family at `size` points (one point is one
// device-independent pixel).
QFont font(double size, FontWeight weight);
// Puts the app's touches over the desktop's widget style: check boxes and
// radio buttons that show in either appearance, and push buttons with room
// beside their text. Call once, after the application object exists.
void install();

}  // namespace AppStyle
}  // namespace vexmoor
