// The app's look where it is read: warning text as legible as body text on
// every background it is drawn on, and scroll bar handles that stand out
// from their groove.
#include "Vexmoor/Support/widgets/AppStyle.hpp"
#include "Vexmoor/Support/widgets/PaletteViews.hpp"

#include "Vexmoor/Settings/SettingsReviewImages.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>
#include <string>

namespace vexmoor {
namespace {

// WCAG's relative luminance and contrast ratio of two opaque colours.
double styleLuminance(const QColor& color) {
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double styleContrast(const QColor& a, const QColor& b) {
    const double la = styleLuminance(a), lb = styleLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` drawn over the opaque `bottom`.
QColor styleOver(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + bottom.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + bottom.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + bottom.blueF() * (1 - a)));
}

QColor styleOpaque(QColor color) {
    color.setAlpha(255);
    return color;
}

std::string styleName(Appearance appearance) { return appearance == Appearance::dark ? "dark" : "light"; }

// Warning text (settings notes, the recorder's conflicts, a palette row's
// reason) on each background it is drawn on reads at least as well as WCAG
// asks of body text (4.5:1), in the hue of a warning.
TEST(AppColorsTest, WarningTextIsAsLegibleAsBodyTextOnEveryBackground) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QPalette desktop = settingskit::reviewPalette(appearance);
        const QColor panel = styleOpaque(PaletteViews::materialColor(PaletteViews::material(appearance)));
        QColor selection = AppStyle::color(AppColor::accent, appearance);
        selection.setAlphaF(0.22f);  // the palette's selected row
        const struct {
            const char* name;
            QColor background;
        } backgrounds[] = {
            {"a window", desktop.color(QPalette::Window)},
            {"a list or a settings group", desktop.color(QPalette::Base)},
            {"the palette", panel},
            {"the palette's selected row", styleOver(selection, panel)},
        };
        const QColor warning = AppStyle::color(AppColor::orange, appearance);
        for (const auto& b : backgrounds) {
            SCOPED_TRACE(styleName(appearance) + ", " + b.name);
            const double body =
                styleContrast(styleOver(AppStyle::color(AppColor::label, appearance), b.background), b.background);
            EXPECT_GE(styleContrast(warning, b.background), std::min(4.5, body));
        }
        // Still orange: a saturated hue between red and yellow.
        EXPECT_GE(warning.hsvHue(), 15) << styleName(appearance);
        EXPECT_LE(warning.hsvHue(), 45) << styleName(appearance);
        EXPECT_GE(warning.hsvSaturationF(), 0.8f) << styleName(appearance);
    }
}

// The handle, where the pointer grabs, plainly darker than the groove on a
// light window and plainly lighter on a dark one, across or along, with
// the desktop's palette and with one the app chose.
TEST(AppStyleTest, TheScrollBarHandleStandsOutFromItsGroove) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        for (const bool chosen : {false, true})
            for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
                SCOPED_TRACE(styleName(appearance) + (chosen ? ", chosen" : ", the desktop's") +
                             (orientation == Qt::Vertical ? ", vertical" : ", horizontal"));
                QWidget window;
                if (chosen)
                    AppStyle::choose(window, appearance);
                else
                    window.setPalette(settingskit::reviewPalette(appearance));
                // Gives the option the bar paints with, to ask the style where its parts are.
                struct Bar : QScrollBar {
                    using QScrollBar::initStyleOption;
                    using QScrollBar::QScrollBar;
                };
                auto* bar = new Bar(orientation, &window);
                bar->setRange(0, 100);
                bar->setPageStep(50);
                bar->setValue(0);
                const QSize size = orientation == Qt::Vertical ? QSize(16, 240) : QSize(240, 16);
                bar->setGeometry(QRect(QPoint(0, 0), size));
                window.resize(size);
                const QImage image = window.grab().toImage();

                QStyleOptionSlider option;
                bar->initStyleOption(&option);
                const auto centre = [&](QStyle::SubControl part) {
                    const QRect rect = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
                    EXPECT_FALSE(rect.isEmpty());
                    return image.pixelColor(rect.center() * image.devicePixelRatio());
                };
                const int handle = centre(QStyle::SC_ScrollBarSlider).lightness();
                const int groove = centre(QStyle::SC_ScrollBarAddPage).lightness();
                if (appearance == Appearance::light)
                    EXPECT_GE(groove - handle, 60) << "handle " << handle << ", groove " << groove;
                else
                    EXPECT_GE(handle - groove, 60) << "handle " << handle << ", groove " << groove;
            }
}

}  // namespace
}  // namespace vexmoor
