#pragma once

#include "Vexmoor/Support/widgets/AppStyle.hpp"

#include <QIcon>

#include <string>
#include <string_view>

class QLabel;
class QToolButton;
class QWidget;

// Small pieces the Commands tab's two panes share.
namespace vexmoor::CommandsViewParts {

// The app's symbol in a colour, sharp on high-density screens.
QIcon symbolIcon(std::string_view name, double pointSize, const QColor& color);
QColor color(AppColor color, const QWidget& widget);
// Outside text, shown as it is: never read as markup.
QLabel* plainLabel(const std::string& text, QWidget* parent = nullptr);
QLabel* secondaryLabel(const std::string& text, QWidget* parent = nullptr);
// A borderless button showing a symbol, with its help text.
QToolButton* symbolButton(std::string_view symbol, const std::string& help, QWidget* parent = nullptr);

}  // namespace vexmoor::CommandsViewParts
