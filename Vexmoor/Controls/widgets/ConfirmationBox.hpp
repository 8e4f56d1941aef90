#pragma once

#include <string>

class QAbstractButton;
class QMessageBox;
class QWidget;

// The questions the settings and setup windows ask before they forget or
// replace something: a window-modal warning box with room around its icon
// and buttons.
namespace vexmoor::ConfirmationBox {

// The box with its question in plain text, not yet shown.
QMessageBox* make(const std::string& question, QWidget* parent);
// Shows the box once its text and buttons are set. `safe` is the default
// button, the one Return presses, and Escape's unless `escape` is given:
// never the destructive one.
void open(QMessageBox& box, QAbstractButton* safe, QAbstractButton* escape = nullptr);

}  // namespace vexmoor::ConfirmationBox
