#pragma once

#include "Vexmoor/Support/widgets/AppStyle.hpp"

#include <QIcon>

#include <functional>
#include <string>
#include <string_view>

class QLabel;
class QMessageBox;
class QToolButton;
class QWidget;

// Small pieces the Commands tab's two panes and the other settings tabs
// share.
namespace vexmoor::CommandsViewParts {

// The app's symbol in a colour, sharp on high-density screens.
QIcon symbolIcon(std::string_view name, double pointSize, const QColor& color);
QColor color(AppColor color, const QWidget& widget);
// Outside text, shown as it is: never read as markup.
QLabel* plainLabel(const std::string& text, QWidget* parent = nullptr);
QLabel* secondaryLabel(const std::string& text, QWidget* parent = nullptr);
// A borderless button showing a symbol, with its help text.
QToolButton* symbolButton(std::string_view symbol, const std::string& help, QWidget* parent = nullptr);
// A window-modal warning asking `question`, with Delete and Cancel, opened
// over `parent`. Once it is answered the box deletes itself and `answer`
// learns whether Delete was clicked; disconnecting the box from `parent`
// drops the answer.
QMessageBox* deletionConfirmation(const std::string& question, std::function<void(bool)> answer, QWidget* parent);

}  // namespace vexmoor::CommandsViewParts
