#pragma once

#include "Vexmoor/Support/AppColors.hpp"

#include <QColor>

class QWidget;

// The hairline round the windows the settings window opens over itself
// (questions, sheets). Desktops draw a dark dialog over a dark window with
// no frame that shows, so the dialog draws its own edge.
namespace vexmoor::DialogEdge {

// Draws the edge round `dialog` in the appearance it is shown in, for as
// long as the dialog lives.
void add(QWidget& dialog);
bool hasEdge(const QWidget& dialog);
QColor color(Appearance appearance);

}  // namespace vexmoor::DialogEdge
