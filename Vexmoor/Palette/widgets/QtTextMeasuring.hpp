#pragma once

#include "Vexmoor/Palette/TextMeasuring.hpp"
#include "Vexmoor/Support/AppColors.hpp"

#include "PaletteCore/Support/Geometry.hpp"

#include <QFont>
#include <QRect>

#include <optional>

class QWidget;

namespace vexmoor {

class PaletteLabel;

// Size and weight of each palette font; labels and the measurer both take
// them from here, so the computed frames fit the painted text.
struct PaletteFontSpec {
    double size = 13;
    FontWeight weight = FontWeight::regular;
};

PaletteFontSpec fontSpec(PaletteFont font);
QFont qtFont(PaletteFont font);
PaletteLabel* paletteLabel(PaletteFont font, AppColor color, QWidget* parent);

// Text measured with the fonts the labels paint with.
class QtTextMeasuring final : public TextMeasuring {
public:
    TextSize measure(std::string_view text, PaletteFont font) const override;
};

// The layout's rectangles are whole points already; this only changes type.
QRect toQRect(const Rect& rect);
// Shows the view at the frame, or hides it when the layout gave it none.
void placeOrHide(QWidget& view, const std::optional<Rect>& frame);

}  // namespace vexmoor
