#include "Vexmoor/Controls/widgets/ControlStyle.hpp"

#include "Vexmoor/Support/widgets/PaletteViews.hpp"
#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include <QLabel>

namespace vexmoor::ControlStyle {

QPixmap symbol(std::string_view name, double pointSize, const QColor& color) {
    const auto mask = SymbolImages::image(name, pointSize, FontWeight::regular);
    if (!mask) return {};
    return QPixmap::fromImage(SymbolImages::tinted(*mask, color));
}

QLabel* plainLabel(const std::string& text, double size, FontWeight weight, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromStdString(text));
    label->setFont(AppStyle::font(size, weight));
    return label;
}

void setTextColor(QLabel& label, const QColor& color) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
    // Inside an item view the role would follow the viewport's Base to Text,
    // which would draw the label in the list's own text colour.
    label.setForegroundRole(QPalette::WindowText);
}

QWidget* hairline(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new PaletteSeparatorView(parent);
    if (orientation == Qt::Vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

}  // namespace vexmoor::ControlStyle
