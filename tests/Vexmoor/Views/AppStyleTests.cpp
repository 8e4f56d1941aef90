// The app's look where it is read: every text colour readable on every
// background it is drawn on, warning text as legible as body text, and
// scroll bar handles that stand out from their groove.
#include "Vexmoor/Support/widgets/AppStyle.hpp"
#include "Vexmoor/Support/widgets/PaletteViews.hpp"

#include "Vexmoor/Controls/widgets/ItemSearchFieldView.hpp"
#include "Vexmoor/Onboarding/widgets/OnboardingStepLabel.hpp"
#include "Vexmoor/Onboarding/widgets/OnboardingView.hpp"
#include "Vexmoor/Palette/widgets/PaletteRowDelegate.hpp"
#include "Vexmoor/Settings/widgets/BannerView.hpp"
#include "Vexmoor/Support/widgets/ContextChipView.hpp"

#include "Vexmoor/Settings/SettingsReviewImages.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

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
            {"the palette's selected row", test::over(selection, panel)},
        };
        const QColor warning = AppStyle::color(AppColor::orange, appearance);
        for (const auto& b : backgrounds) {
            SCOPED_TRACE(styleName(appearance) + ", " + b.name);
            const double body = test::contrastRatio(
                test::over(AppStyle::color(AppColor::label, appearance), b.background), b.background);
            EXPECT_GE(test::contrastRatio(warning, b.background), std::min(4.5, body));
        }
        // Still orange: a saturated hue between red and yellow.
        EXPECT_GE(warning.hsvHue(), 15) << styleName(appearance);
        EXPECT_LE(warning.hsvHue(), 45) << styleName(appearance);
        EXPECT_GE(warning.hsvSaturationF(), 0.8f) << styleName(appearance);
    }
}

std::string styleColorName(const QColor& color) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d,%d,%d,%d)", color.red(), color.green(), color.blue(), color.alpha());
    return text;
}

// Every colour of the table that text is drawn in, on every ground the
// views draw it on, reads at WCAG's 4.5:1 for body text, in both
// appearances. The grounds are those of the windows that follow the
// desktop (the review images' palette, and Qt's own, which the app gets on
// a desktop without a theme), those of the windows the app colours itself,
// and the fills drawn over them: the banner bar, the setup window's list
// and its current step, the search field's rows, the palette's translucent
// panel over a black and over a white desktop, its selected row and its
// chips. Marks that carry no text (separators, symbols, a disabled
// control's faded look) are not held to it.
TEST(AppColorsTest, EveryTextReadsOnEveryGroundItIsDrawnOn) {
    struct Ground {
        std::string name;
        QColor color;  // opaque
    };
    std::vector<std::string> failures;
    int pairs = 0;
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const auto over = [](const std::vector<Ground>& grounds, const QColor& fill, const std::string& what) {
            std::vector<Ground> out;
            for (const auto& g : grounds) out.push_back({what + " on " + g.name, test::over(fill, g.color)});
            return out;
        };
        std::vector<Ground> windows{{"a chosen window", AppStyle::windowColor(appearance)}};
        std::vector<Ground> lists;
        std::vector<QPalette> desktops{settingskit::reviewPalette(appearance)};
        if (appearance == Appearance::light) desktops.push_back(QApplication::style()->standardPalette());
        for (std::size_t i = 0; i < desktops.size(); ++i) {
            const std::string desktop = i == 0 ? "the review desktop's " : "Qt's own ";
            windows.push_back({desktop + "window", desktops[i].color(QPalette::Window)});
            lists.push_back({desktop + "list, menu or group", desktops[i].color(QPalette::Base)});
        }
        std::vector<Ground> panels;
        for (const auto& [desktop, behind] :
             {std::pair{"black", QColor(0, 0, 0)}, std::pair{"white", QColor(255, 255, 255)}})
            panels.push_back({std::string("the palette over a ") + desktop + " desktop",
                              test::over(PaletteViews::materialColor(PaletteViews::material(appearance)), behind)});
        const auto bars = over(windows, BannerView::barColor(appearance), "the banner bar");
        const auto setupList = over(windows, OnboardingView::listGround(appearance), "the setup window's list");
        const auto currentStep = over(setupList, OnboardingStepLabel::currentFill(appearance), "the current step");
        auto searchRows = over(windows, ItemSearchFieldView::rowsGround(appearance), "the search field's rows");
        const auto rowsOnLists = over(lists, ItemSearchFieldView::rowsGround(appearance), "the search field's rows");
        searchRows.insert(searchRows.end(), rowsOnLists.begin(), rowsOnLists.end());
        const auto selected = over(panels, PaletteRowDelegate::selectionColor(appearance), "the selected row");
        const std::vector<Ground> accentFill{{"an accent fill", AppStyle::color(AppColor::accent, appearance)}};

        const auto all = [](std::initializer_list<const std::vector<Ground>*> parts) {
            std::vector<Ground> out;
            for (const auto* part : parts) out.insert(out.end(), part->begin(), part->end());
            return out;
        };
        const auto settingsGrounds = all({&windows, &lists, &bars, &setupList, &currentStep, &searchRows});
        const auto paletteGrounds = all({&panels, &selected});
        const auto everywhere = all({&settingsGrounds, &paletteGrounds});
        QColor highlightedDetail = AppStyle::color(AppColor::white, appearance);
        highlightedDetail.setAlphaF(0.8f);

        struct Use {
            std::string text;
            QColor color;
            std::vector<Ground> grounds;
        };
        std::vector<Use> uses = {
            {"label", AppStyle::color(AppColor::label, appearance), everywhere},
            {"secondary text", AppStyle::color(AppColor::secondaryLabel, appearance), everywhere},
            // Disabled palette rows, hints and placeholders that still say something.
            {"tertiary text", AppStyle::color(AppColor::tertiaryLabel, appearance), everywhere},
            {"a warning", AppStyle::color(AppColor::orange, appearance), everywhere},
            // Notes and recorder problems on pages and sheets, missing items
            // in lists and search rows, the palette footer's destructive hint.
            {"an error", AppStyle::color(AppColor::red, appearance), all({&windows, &lists, &searchRows, &panels})},
            // Matched letters in the palette; the sidebar's, the footer's and
            // the toasts' symbols are drawn in it too.
            {"accent text", AppStyle::color(AppColor::accentText, appearance), everywhere},
            // The donation button, and a selected list row on the review desktop.
            {"white", AppStyle::color(AppColor::white, appearance), accentFill},
            {"a selected row's detail", highlightedDetail, accentFill},
        };
        for (const auto style :
             {ContextChipView::Style::neutral, ContextChipView::Style::recording, ContextChipView::Style::warning})
            uses.push_back({"a chip's text", AppStyle::color(ContextChipView::textColor(style), appearance),
                            over(panels, ContextChipView::fillColor(style, appearance), "a chip")});

        for (const Use& use : uses)
            for (const Ground& ground : use.grounds) {
                ++pairs;
                const double ratio = test::contrastRatio(test::over(use.color, ground.color), ground.color);
                if (ratio < 4.5)
                    failures.push_back(styleName(appearance) + ": " + use.text + " " + styleColorName(use.color) +
                                       " on " + ground.name + " " + styleColorName(ground.color) + ": " +
                                       std::to_string(ratio));
            }
    }
    EXPECT_GT(pairs, 100);
    std::string listed;
    for (const auto& failure : failures) listed += "\n  " + failure;
    EXPECT_TRUE(failures.empty()) << failures.size() << " pairs under 4.5:1:" << listed;
}

// The colours keep their meaning: each is still its hue after being
// darkened or lightened to read.
TEST(AppColorsTest, ReadableColoursKeepTheirHue) {
    const struct {
        const char* name;
        AppColor color;
        int hueFrom, hueTo;
    } hues[] = {
        {"red", AppColor::red, 0, 8},        {"red fill", AppColor::redFill, 0, 8},
        {"orange", AppColor::orange, 15, 45}, {"accent", AppColor::accent, 205, 215},
        {"accent text", AppColor::accentText, 205, 215},
    };
    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        for (const auto& h : hues) {
            SCOPED_TRACE(styleName(appearance) + ", " + h.name);
            const QColor color = AppStyle::color(h.color, appearance);
            EXPECT_GE(color.hsvHue(), h.hueFrom);
            EXPECT_LE(color.hsvHue(), h.hueTo);
            EXPECT_GE(color.hsvSaturationF(), 0.5f);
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
