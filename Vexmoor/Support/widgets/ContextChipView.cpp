/*
 * Draws a capsule chip with a label and an optional tinted symbol, and also defines the image view
 * that shows such symbols. The style picks the label colour, the icon tint and the capsule fill,
 * and each is resolved against the widget's appearance when it paints. The constructor builds the
 * children, and setText relays out only on a real change. resizeEvent and setText both lead into
 * layoutContents, which puts the icon at a fixed inset and the label after it.
 */
#include "Vexmoor/Support/widgets/ContextChipView.hpp"

#include "Vexmoor/Support/widgets/PaletteViews.hpp"
#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vexmoor {

namespace {

// Horizontal padding in points at both ends of the capsule, shared by sizeHint and layoutContents.
constexpr int inset = 7;
constexpr int iconSide = 11;
// Where the label starts when an icon is shown: the 7-point inset plus the 11-point icon plus a
// 4-point gap, which is the 15 that sizeHint adds for an icon.
constexpr int iconTextStart = 22;

AppColor iconTint(ContextChipView::Style style) {
    // Only warning tints its symbol differently from its text; the other styles reuse the text
    // colour.
    return style == ContextChipView::Style::warning ? AppColor::orange : ContextChipView::textColor(style);
}

// Centring offsets are whole points, halves away from zero.
int centred(int outer, int inner) { return static_cast<int>(std::lround((outer - inner) / 2.0)); }

}  // namespace

AppColor ContextChipView::textColor(Style style) {
    switch (style) {
        case Style::neutral: return AppColor::secondaryLabel;
        case Style::recording: return AppColor::white;
        case Style::warning: return AppColor::label;
    }
    // Reached only if the style holds a value outside the enumerators.
    return AppColor::label;
}

QColor ContextChipView::fillColor(Style style, Appearance appearance) {
    QColor fill;
    switch (style) {
        case Style::neutral:
            fill = AppStyle::color(AppColor::label, appearance);
            // Neutral is the label colour at 8% opacity, so it darkens or lightens the panel
            // behind it depending on the appearance.
            fill.setAlphaF(0.08f);
            break;
        case Style::recording: fill = AppStyle::color(AppColor::redFill, appearance); break;
        case Style::warning:
            fill = AppStyle::color(AppColor::yellow, appearance);
            fill.setAlphaF(0.25f);
            break;
    }
    return fill;
}

SymbolImageView::SymbolImageView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolImageView::setImage(std::shared_ptr<const QImage> mask) {
    mask_ = std::move(mask);
    update();
}

void SymbolImageView::setTint(AppColor tint) {
    tint_ = tint;
    update();
}

void SymbolImageView::paintEvent(QPaintEvent*) {
    // Without an image nothing is drawn, but the view keeps its geometry.
    if (!mask_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The tint is applied again on every paint, so it follows appearance changes; tinted() keeps
    // the mask's device pixel ratio.
    const QImage image = SymbolImages::tinted(*mask_, AppStyle::color(tint_, AppStyle::appearance(*this)));
    // Scaled down proportionally, centred.
    const QSizeF natural = QSizeF(image.size()) / image.devicePixelRatio();
    // boundedTo keeps the natural size when it already fits, so symbols are never scaled up; for
    // example, an 11-point mask in a 9x20 frame shows at 9x9.
    const QSizeF shown = natural.scaled(QSizeF(size()).boundedTo(natural), Qt::KeepAspectRatio);
    const QRectF target((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(), shown.height());
    painter.drawImage(target, image);
}

ContextChipView::ContextChipView(Style style, std::optional<std::string> symbol, QWidget* parent)
    : QWidget(parent), label_(PaletteViews::label(11, FontWeight::medium, AppColor::label, this)), style_(style) {
    setFocusPolicy(Qt::NoFocus);
    label_->setTextColor(textColor(style));
    if (symbol) {
        iconView_ = new SymbolImageView(this);
        iconView_->setImage(SymbolImages::image(*symbol, 11, FontWeight::semibold));
        iconView_->setTint(iconTint(style));
    }
    // Starts with an empty accessible name; setText fills it with the shown text.
    setAccessibleName(QString());
    resize(sizeHint());
}

QString ContextChipView::text() const { return label_->text(); }

void ContextChipView::setText(const QString& text) {
    if (text == label_->text()) return;
    label_->setText(text);
    // Reads back label_->text() so the accessible name gets the one-line form that the label
    // stores.
    setAccessibleName(label_->text());
    // updateGeometry tells layouts that the size hint changed; layoutContents then refits the
    // children within the current size, since no resize may follow.
    updateGeometry();
    layoutContents();
}

QSize ContextChipView::sizeHint() const {
    // The height is always the fixed 18. With an icon, a 40-point label gives a width of 40 + 15 +
    // 14 = 69.
    return {label_->naturalSize().width() + (hasIcon() ? 15 : 0) + 2 * inset, height};
}

void ContextChipView::resizeEvent(QResizeEvent*) { layoutContents(); }

void ContextChipView::layoutContents() {
    const int w = width();
    const int h = QWidget::height();
    int start = inset;
    if (iconView_) {
        // centred(18, 11) is lround(3.5) = 4, so the icon's top sits at y 4.
        iconView_->setGeometry(inset, centred(h, iconSide), iconSide, iconSide);
        start = iconTextStart;
    }
    const int labelHeight = label_->naturalSize().height();
    // The label gets the space left before the trailing inset, never a negative width; in a
    // narrower chip the text is elided.
    label_->setGeometry(start, centred(h, labelHeight), std::max(0, w - start - inset), labelHeight);
}

void ContextChipView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A radius of half the height makes both ends full semicircles.
    const double radius = QWidget::height() / 2.0;
    painter.fillPath(PaletteViews::roundedShape(QRectF(rect()), radius),
                     fillColor(style_, AppStyle::appearance(*this)));
}

}  // namespace vexmoor
