/*
 * Draws one named symbol as this tool button's icon, tinted to match the button's state. The
 * constructor, setOnSelection and every palette change all lead to paintSymbol. paintSymbol
 * fetches the symbol's mask once and tints a copy for each icon mode, so the colours are worked
 * out again whenever the selection flag or the palette changes.
 */
#include "Vexmoor/Controls/widgets/SymbolButton.hpp"

#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include <QEvent>
#include <QIcon>
#include <QPixmap>

namespace vexmoor {

SymbolButton::SymbolButton(std::string_view symbol, const std::string& help, QWidget* parent, double pointSize)
    : QToolButton(parent), symbol_(symbol), pointSize_(pointSize) {
    setAutoRaise(true);
    // The icon side in pixels is the point size cut down to a whole number: 13.7 gives 13.
    const int side = static_cast<int>(pointSize);
    setIconSize(QSize(side, side));
    setToolTip(QString::fromStdString(help));
    setCursor(Qt::PointingHandCursor);
    paintSymbol();
}

void SymbolButton::setOnSelection(bool selected) {
    // An unchanged flag skips the repaint.
    if (selected == onSelection_) return;
    onSelection_ = selected;
    paintSymbol();
}

QColor SymbolButton::tint(bool enabled) const {
    return tint(AppStyle::appearance(*this), enabled, onSelection_, palette().color(QPalette::HighlightedText));
}

QColor SymbolButton::tint(Appearance appearance, bool enabled, bool onSelection, const QColor& highlightedText) {
    // On a selected row the highlighted-text colour is used at full opacity, or at 40% while
    // disabled.
    if (onSelection) {
        QColor color = highlightedText;
        color.setAlphaF(enabled ? 1.0F : 0.4F);
        return color;
    }
    // A style's own disabled shade is worked out from the window colour and
    // comes out as bright as the enabled symbol on a dark window.
    return AppStyle::color(enabled ? AppColor::secondaryLabel : AppColor::disabledControl, appearance);
}

void SymbolButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    // Repaints only after the base class has handled the change, so the palette that tint reads is
    // already the new one.
    if (event->type() == QEvent::PaletteChange) paintSymbol();
}

void SymbolButton::paintSymbol() {
    const auto mask = SymbolImages::image(symbol_, pointSize_, FontWeight::regular);
    // An unknown symbol clears the icon instead of leaving the old one showing.
    if (!mask) {
        setIcon(QIcon());
        return;
    }
    QIcon icon;
    for (const auto mode : {QIcon::Normal, QIcon::Active, QIcon::Disabled}) {
        // Normal and Active both take the enabled tint; only Disabled takes the fainter one.
        QPixmap pixmap = QPixmap::fromImage(SymbolImages::tinted(*mask, tint(mode != QIcon::Disabled)));
        // Marks the pixmap as double density, so it is laid out at half its pixel size.
        pixmap.setDevicePixelRatio(2);
        icon.addPixmap(pixmap, mode);
    }
    setIcon(icon);
}

}  // namespace vexmoor
