/*
 * Builds small icons, labels, buttons and a delete confirmation for the settings panes. Colours
 * come from the app's palette for the appearance of a given widget, so callers pass the widget the
 * result belongs to.
 */
#include "Vexmoor/Settings/widgets/CommandsViewParts.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/widgets/ConfirmationBox.hpp"
#include "Vexmoor/Controls/widgets/SymbolButton.hpp"
#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexmoor::CommandsViewParts {

QIcon symbolIcon(std::string_view name, double pointSize, const QColor& color) {
    const auto mask = SymbolImages::image(name, pointSize, FontWeight::regular);
    // An unknown symbol gives a null icon rather than failing.
    if (!mask) return {};
    QPixmap pixmap = QPixmap::fromImage(SymbolImages::tinted(*mask, color));
    // Qt then lays the pixmap out at half its pixel size: a 24-pixel image shows 12 points wide.
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

QColor color(AppColor color, const QWidget& widget) { return AppStyle::color(color, AppStyle::appearance(widget)); }

QLabel* plainLabel(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* secondaryLabel(const std::string& text, QWidget* parent) {
    QLabel* label = plainLabel(text, parent);
    QPalette palette = label->palette();
    // Without a parent, the colour follows the label's own appearance.
    palette.setColor(QPalette::WindowText, color(AppColor::secondaryLabel, parent ? *parent : *label));
    label->setPalette(palette);
    return label;
}

QToolButton* symbolButton(std::string_view symbol, const std::string& help, QWidget* parent) {
    return new SymbolButton(symbol, help, parent);
}

QMessageBox* deletionConfirmation(const std::string& question, std::function<void(bool)> answer, QWidget* parent) {
    auto* dialog = ConfirmationBox::make(question, parent);
    QPushButton* remove = dialog->addButton(QString::fromStdString(L("Delete")), QMessageBox::DestructiveRole);
    QPushButton* cancel = dialog->addButton(QMessageBox::Cancel);
    // The box is deleted later, so it can still be read inside the handler. Closing it any way
    // other than Delete gives false. Because parent is the context, the answer is dropped if
    // parent goes first.
    QObject::connect(dialog, &QMessageBox::finished, parent, [dialog, remove, answer = std::move(answer)](int) {
        dialog->deleteLater();
        answer(dialog->clickedButton() == remove);
    });
    ConfirmationBox::open(*dialog, cancel);
    return dialog;
}

}  // namespace vexmoor::CommandsViewParts
