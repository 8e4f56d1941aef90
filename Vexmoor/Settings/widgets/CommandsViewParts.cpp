#include "Vexmoor/Settings/widgets/CommandsViewParts.hpp"

#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexmoor::CommandsViewParts {

QIcon symbolIcon(std::string_view name, double pointSize, const QColor& color) {
    const auto mask = SymbolImages::image(name, pointSize, FontWeight::regular);
    if (!mask) return {};
    QPixmap pixmap = QPixmap::fromImage(SymbolImages::tinted(*mask, color));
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
    palette.setColor(QPalette::WindowText, color(AppColor::secondaryLabel, parent ? *parent : *label));
    label->setPalette(palette);
    return label;
}

QToolButton* symbolButton(std::string_view symbol, const std::string& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol, 13, color(AppColor::secondaryLabel, parent ? *parent : *button)));
    button->setIconSize(QSize(13, 13));
    button->setToolTip(QString::fromStdString(help));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget* itemRowLabel(const std::string& symbol, const std::string& title, const std::string* subtitle,
                      bool isMissing, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QColor red = color(AppColor::red, parent ? *parent : *row);
    auto* icon = new QLabel(row);
    icon->setFixedWidth(18);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(symbolIcon(symbol, 13, isMissing ? red : color(AppColor::secondaryLabel, *row)).pixmap(13, 13));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    QLabel* titleLabel = plainLabel(title, row);
    if (isMissing) {
        QPalette palette = titleLabel->palette();
        palette.setColor(QPalette::WindowText, red);
        titleLabel->setPalette(palette);
    }
    texts->addWidget(titleLabel);
    if (subtitle && !subtitle->empty()) {
        QLabel* second = secondaryLabel(*subtitle, row);
        second->setFont(AppStyle::font(10, FontWeight::regular));
        texts->addWidget(second);
    }
    layout->addLayout(texts, 1);
    return row;
}

}  // namespace vexmoor::CommandsViewParts
