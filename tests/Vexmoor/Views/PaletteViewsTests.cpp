/*
 * Checks layout numbers and behaviour of small shared widgets: the context chip's padding, icon
 * slot and height, the label's plain single-line text and whole-pixel size, a separator that lets
 * clicks through, and the material chosen for each appearance. The chip figures are 7 pixels of
 * padding on each side, a 15-pixel icon slot and a height of 18. Text widths are computed with the
 * same rounding up of the font's fractional advance, so expected sizes match pixel for pixel.
 */
#include "Vexmoor/Support/widgets/ContextChipView.hpp"
#include "Vexmoor/Support/widgets/PaletteViews.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>

#include <cmath>

namespace vexmoor {
namespace {

// Rounds the fractional advance up to whole pixels, e.g. 41.2 becomes 42.
int textWidth(const PaletteLabel& label, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(label.font()).horizontalAdvance(text)));
}

// Counts the layout requests a widget receives from its children.
class LayoutRequests final : public QObject {
public:
    // The filter sits on the parent, where a child's layout request is delivered.
    explicit LayoutRequests(QWidget& parent) { parent.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) ++count;
        // Returning false lets every event continue to the parent unchanged.
        return false;
    }
};

using Style = ContextChipView::Style;

TEST(ContextChipViewTest, WithoutASymbolTheTextStartsAt7) {
    ContextChipView chip(Style::neutral, std::nullopt);
    chip.setText("Audio 1");
    EXPECT_FALSE(chip.hasIcon());
    const int text = textWidth(chip.label(), "Audio 1");
    // Text width plus 7 pixels on each side, at the chip's height of 18.
    EXPECT_EQ(chip.sizeHint(), QSize(text + 14, 18));
    chip.resize(chip.sizeHint());
    chip.show();
    EXPECT_EQ(chip.label().x(), 7);
    EXPECT_EQ(chip.label().width(), text);
}

TEST(ContextChipViewTest, ASymbolTakesItsPlaceEvenWhenUnknown) {
    for (const char* symbol : {"record.circle", "no.such.symbol"}) {
        ContextChipView chip(Style::recording, std::string(symbol));
        chip.setText("REC");
        ASSERT_TRUE(chip.hasIcon()) << symbol;
        // An unknown symbol still gets an icon view, but its image is null; only the known symbol
        // has an image.
        EXPECT_EQ(chip.iconView()->image() != nullptr, std::string(symbol) == "record.circle") << symbol;
        const int text = textWidth(chip.label(), "REC");
        // The 15 extra pixels are the icon slot; the label then starts at 7 + 15 = 22.
        EXPECT_EQ(chip.sizeHint(), QSize(text + 15 + 14, 18)) << symbol;
        chip.resize(chip.sizeHint());
        chip.show();
        EXPECT_EQ(chip.label().x(), 22) << symbol;
        // (18 − 11) / 2 = 3.5 rounds away from zero.
        EXPECT_EQ(chip.iconView()->geometry(), QRect(7, 4, 11, 11)) << symbol;
    }
}

TEST(ContextChipViewTest, AnEqualTextAsksForNoLayout) {
    QWidget parent;
    auto* chip = new ContextChipView(Style::warning, std::nullopt, &parent);
    parent.show();
    QApplication::processEvents();
    // Installed after the first show and event processing, so the requests of the initial layout
    // are not counted.
    LayoutRequests requests(parent);
    chip->setText("Cubase is not in front");
    QApplication::processEvents();
    EXPECT_GT(requests.count, 0);
    EXPECT_EQ(chip->accessibleName(), "Cubase is not in front");
    requests.count = 0;
    // Setting the same text a second time must not ask the parent for a new layout.
    chip->setText("Cubase is not in front");
    QApplication::processEvents();
    EXPECT_EQ(requests.count, 0);
}

TEST(ContextChipViewTest, ANarrowChipGivesItsLabelNoNegativeWidth) {
    ContextChipView chip(Style::neutral, std::string("pin.fill"));
    chip.setText("A long track name");
    // At 20 pixels the chip is narrower than where the label starts (22), so the label's width is
    // clamped to 0 rather than going negative.
    chip.resize(20, 18);
    chip.show();
    EXPECT_EQ(chip.label().width(), 0);
    EXPECT_EQ(chip.label().x(), 22);
}

TEST(PaletteViewsTest, LabelsAreOneLineOfPlainTextMeasuredInWholePoints) {
    PaletteLabel label(11, FontWeight::regular, AppColor::label);
    label.setText("Bass & <b>Drums</b>\nBus");
    // The newline becomes a space and the markup stays as literal characters, so the label shows
    // plain text on one line.
    EXPECT_EQ(label.text(), "Bass & <b>Drums</b> Bus");
    const QFontMetricsF metrics(label.font());
    EXPECT_EQ(label.naturalSize(), QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(label.text()))),
                                         static_cast<int>(std::ceil(metrics.height()))));
    EXPECT_EQ(label.font().pixelSize(), 11);
    EXPECT_EQ(label.focusPolicy(), Qt::NoFocus);
}

TEST(PaletteViewsTest, TheSeparatorNeverTakesClicks) {
    QWidget parent;
    parent.resize(100, 20);
    auto* separator = new PaletteSeparatorView(&parent);
    separator->setGeometry(0, 0, 100, 20);
    // A point over the separator finds no child, so clicks pass through to the parent; the colour
    // dot at the same spot is found.
    EXPECT_EQ(parent.childAt(50, 10), nullptr);
    auto* dot = new TrackColorDotView(&parent);
    dot->setGeometry(0, 0, 10, 10);
    EXPECT_EQ(parent.childAt(5, 5), dot);
}

TEST(PaletteViewsTest, TheMaterialFollowsTheAppearance) {
    TranslucentBackground background(12);
    EXPECT_EQ(PaletteViews::material(Appearance::light), PaletteMaterial::popover);
    EXPECT_EQ(PaletteViews::material(Appearance::dark), PaletteMaterial::headsUpDisplay);
    PaletteViews::updateMaterial(background, Appearance::dark);
    EXPECT_EQ(background.material(), PaletteMaterial::headsUpDisplay);
    PaletteViews::updateMaterial(background, Appearance::light);
    EXPECT_EQ(background.material(), PaletteMaterial::popover);

    QWidget dark;
    QPalette palette = dark.palette();
    // A dark Window colour alone is enough for the widget to be read as dark.
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setPalette(palette);
    EXPECT_EQ(AppStyle::appearance(dark), Appearance::dark);
}

}  // namespace
}  // namespace vexmoor
