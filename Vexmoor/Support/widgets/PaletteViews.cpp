/*
 * Paints the palette window's small parts: a one-line elided label, a rounded translucent panel, a
 * hairline separator and a track colour dot. Each view looks up its colours from an AppColor and
 * its own appearance at every paint, so a change of palette needs only a repaint. PaletteViews
 * holds the helpers these views share: the rounded outline, the material chosen for an appearance,
 * and that material's fixed colour.
 */
#include "Vexmoor/Support/widgets/PaletteViews.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vexmoor {

namespace {

// One line: line breaks of outside text show as spaces.
QString oneLine(QString text) {
    // A CRLF pair becomes two spaces, not one.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

}  // namespace

PaletteLabel::PaletteLabel(double size, FontWeight weight, AppColor color, QWidget* parent)
    : QWidget(parent), color_(color) {
    setFont(AppStyle::font(size, weight));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PaletteLabel::setText(const QString& text) {
    const QString line = oneLine(text);
    // The comparison is made after flattening, so a text that differs only by line breaks versus
    // spaces changes nothing.
    if (line == text_) return;
    text_ = line;
    // New text changes the natural size, so layouts are told before the repaint.
    updateGeometry();
    update();
}

void PaletteLabel::setTextColor(AppColor color) {
    if (color == color_) return;
    color_ = color;
    update();
}

QSize PaletteLabel::naturalSize() const {
    const QFontMetricsF metrics(font());
    // Both measures round up; for example, an advance of 40.2 gives 41, so the full text fits a
    // frame of the natural size without eliding.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))), static_cast<int>(std::ceil(metrics.height()))};
}

void PaletteLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(AppStyle::color(color_, AppStyle::appearance(*this)));
    const QFontMetricsF metrics(font());
    // Text wider than the widget is cut at the tail and ends in an ellipsis.
    const QString shown = metrics.elidedText(text_, Qt::ElideRight, width());
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

TranslucentBackground::TranslucentBackground(double cornerRadius, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius) {
    setFocusPolicy(Qt::NoFocus);
}

void TranslucentBackground::setMaterial(PaletteMaterial material) {
    material_ = material;
    update();
}

void TranslucentBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The corner radius is fixed at construction; only the material can change.
    painter.fillPath(PaletteViews::roundedShape(QRectF(rect()), cornerRadius_), PaletteViews::materialColor(material_));
}

PaletteLabel* PaletteViews::label(double size, FontWeight weight, AppColor color, QWidget* parent) {
    return new PaletteLabel(size, weight, color, parent);
}

QPainterPath PaletteViews::roundedShape(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

PaletteMaterial PaletteViews::material(Appearance appearance) {
    return appearance == Appearance::dark ? PaletteMaterial::headsUpDisplay : PaletteMaterial::popover;
}

QColor PaletteViews::materialColor(PaletteMaterial material) {
    // Fixed colours that do not depend on the palette: a near-black or a near-white fill, both
    // slightly translucent.
    return material == PaletteMaterial::headsUpDisplay ? QColor(32, 32, 34, 240) : QColor(246, 246, 246, 245);
}

void PaletteViews::updateMaterial(TranslucentBackground& background, Appearance appearance) {
    const auto wanted = material(appearance);
    // Skipping an equal material avoids a needless repaint.
    if (background.material() != wanted) background.setMaterial(wanted);
}

PaletteSeparatorView::PaletteSeparatorView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PaletteSeparatorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AppStyle::color(AppColor::separator, AppStyle::appearance(*this)));
}

TrackColorDotView::TrackColorDotView(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void TrackColorDotView::setColor(std::optional<QColor> color) {
    color_ = std::move(color);
    update();
}

void TrackColorDotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = AppStyle::appearance(*this);
    // Inset by half a point so that the 0.5-wide outline stays inside the widget's rect.
    const QRectF oval = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // With no colour set, the dot is filled in the tertiary label colour.
    painter.setBrush(color_.value_or(AppStyle::color(AppColor::tertiaryLabel, appearance)));
    QColor outline = AppStyle::color(AppColor::label, appearance);
    // The outline is the label colour at a quarter of its own opacity.
    outline.setAlphaF(outline.alphaF() * 0.25f);
    painter.setPen(QPen(outline, 0.5));
    painter.drawEllipse(oval);
}

}  // namespace vexmoor
