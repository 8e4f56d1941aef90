#pragma once

#include "Vexmoor/Support/widgets/AppStyle.hpp"

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <optional>
#include <string>

namespace vexmoor {

// The one-line label of every text in the palette window: plain text (never
// rich text or mnemonics), truncated at the tail, not selectable, never
// focused.
class PaletteLabel final : public QWidget {
public:
    PaletteLabel(double size, FontWeight weight, AppColor color, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    // Resolved for the widget's appearance at each paint.
    void setTextColor(AppColor color);
    AppColor textColor() const { return color_; }
    // The text's full width and the line's height, rounded up to whole points.
    QSize naturalSize() const;
    QSize sizeHint() const override { return naturalSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    AppColor color_;
};

// The material of a translucent background, chosen per appearance.
enum class PaletteMaterial { popover, headsUpDisplay };

// A rounded translucent background (the palette's, a toast's) in the
// material's colour.
class TranslucentBackground final : public QWidget {
public:
    TranslucentBackground(double cornerRadius, QWidget* parent = nullptr);
    PaletteMaterial material() const { return material_; }
    void setMaterial(PaletteMaterial material);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double cornerRadius_;
    PaletteMaterial material_ = PaletteMaterial::popover;
};

namespace PaletteViews {

PaletteLabel* label(double size, FontWeight weight, AppColor color, QWidget* parent = nullptr);
// The outline of a translucent background: a rounded rectangle whose
// corners keep `radius` at any size.
QPainterPath roundedShape(const QRectF& rect, double radius);
PaletteMaterial material(Appearance appearance);
QColor materialColor(PaletteMaterial material);
// Sets the material for `appearance` when it differs from the current one;
// callers call it on creation and whenever the appearance changes.
void updateMaterial(TranslucentBackground& background, Appearance appearance);

}  // namespace PaletteViews

// The hairline between parts of the palette; clicks and drags pass through
// to what lies behind.
class PaletteSeparatorView final : public QWidget {
public:
    explicit PaletteSeparatorView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The dot in a track's colour, outlined faintly.
class TrackColorDotView final : public QWidget {
public:
    explicit TrackColorDotView(QWidget* parent = nullptr);
    // None: the tertiary label colour.
    void setColor(std::optional<QColor> color);
    const std::optional<QColor>& color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> color_;
};

}  // namespace vexmoor
