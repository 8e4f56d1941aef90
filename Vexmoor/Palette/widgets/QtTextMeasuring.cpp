/*
 * Maps each palette font to a size and weight and builds the Qt font for it, so labels, the row
 * delegate and the layout's measurer all use the same fonts. QtTextMeasuring reports text width
 * and line height with those fonts; toQRect and placeOrHide turn layout rectangles into widget
 * geometry.
 */
#include "Vexmoor/Palette/widgets/QtTextMeasuring.hpp"

#include "Vexmoor/Support/widgets/AppStyle.hpp"
#include "Vexmoor/Support/widgets/PaletteViews.hpp"

#include <QFontMetricsF>
#include <QWidget>

#include <cmath>

namespace vexmoor {

PaletteFontSpec fontSpec(PaletteFont font) {
    using W = FontWeight;
    switch (font) {
        case PaletteFont::searchField: return {20, W::regular};
        case PaletteFont::modeBanner: return {11.5, W::medium};
        case PaletteFont::rowTitle: return {13.5, W::regular};
        case PaletteFont::rowSubtitle: return {11, W::regular};
        case PaletteFont::rowReason: return {11, W::medium};
        case PaletteFont::rowDetail: return {11.5, W::regular};
        case PaletteFont::rowShortcut: return {12, W::regular};
        case PaletteFont::header: return {11, W::semibold};
        case PaletteFont::chip: return {11, W::medium};
        case PaletteFont::trackName: return {12, W::semibold};
        case PaletteFont::footerKeys: return {11.5, W::semibold};
        case PaletteFont::footerLabel: return {11.5, W::regular};
        case PaletteFont::progress: return {11.5, W::medium};
    }
    // A value outside the listed cases falls back to the spec's defaults, 13 points regular.
    return {};
}

QFont qtFont(PaletteFont font) {
    const PaletteFontSpec spec = fontSpec(font);
    return AppStyle::font(spec.size, spec.weight);
}

PaletteLabel* paletteLabel(PaletteFont font, AppColor color, QWidget* parent) {
    const PaletteFontSpec spec = fontSpec(font);
    return PaletteViews::label(spec.size, spec.weight, color, parent);
}

TextSize QtTextMeasuring::measure(std::string_view text, PaletteFont font) const {
    const QFontMetricsF metrics(qtFont(font));
    // Labels show line breaks as spaces.
    QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // The height is the font's line height, the same for any text, even an empty one.
    return {metrics.horizontalAdvance(line), metrics.height()};
}

QRect toQRect(const Rect& rect) {
    // lround rounds halves away from zero, so 10.5 becomes 11 and -0.5 becomes -1.
    auto whole = [](double value) { return static_cast<int>(std::lround(value)); };
    return {whole(rect.x), whole(rect.y), whole(rect.width), whole(rect.height)};
}

void placeOrHide(QWidget& view, const std::optional<Rect>& frame) {
    // Visibility is set first; a hidden view keeps its last geometry.
    view.setVisible(frame.has_value());
    if (frame) view.setGeometry(toQRect(*frame));
}

}  // namespace vexmoor
