// Draws the review images: every symbol in both appearances, and the chips
// in their three styles. They land in the build's screenshots/ folder.
#include "Vexmoor/Support/SymbolNames.hpp"
#include "Vexmoor/Support/widgets/ContextChipView.hpp"
#include "Vexmoor/Support/widgets/PaletteViews.hpp"
#include "Vexmoor/Support/widgets/SymbolImages.hpp"
#include "support/ReviewImages.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vexmoor {
namespace {

// Gives `widget` the review window colour of `appearance` as its Window role. The colour only
// shows because auto fill is switched on: without it Qt paints no background behind the children,
// and a grab of the panel would not carry the colour.
void setAppearance(QWidget& widget, Appearance appearance) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, test::reviewWindowColor(appearance));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

TEST(ReviewSheetsTest, IconSheet) {
    constexpr int cell = 150, columns = 6;
    const auto names = SymbolNames::all();
    // The number of rows is rounded up, so that a last row that is only partly full still gets
    // one. For example, 13 names in 6 columns give (13 + 5) / 6 = 3 rows.
    const int rows = static_cast<int>((names.size() + columns - 1) / columns);
    // The sheet holds two halves side by side, light on the left and dark on the right. Each half
    // is columns × cell = 900 px wide, so the image is 1800 px wide, and each row of symbols is 56
    // px high.
    QImage sheet(columns * cell * 2, rows * 56, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font("DejaVu Sans");
    font.setPixelSize(9);
    painter.setFont(font);
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        const int left = appearance == Appearance::light ? 0 : columns * cell;
        // Each half is filled before anything is drawn on it. The fill also covers the pixels that
        // a new QImage leaves uninitialised.
        painter.fillRect(left, 0, columns * cell, sheet.height(), test::reviewWindowColor(appearance));
        const QColor colours[] = {AppStyle::color(AppColor::label, appearance),
                                  AppStyle::color(AppColor::accent, appearance),
                                  AppStyle::color(AppColor::orange, appearance)};
        for (std::size_t i = 0; i < names.size(); ++i) {
            // For example, the eighth name (i = 7) lands in column 1 of row 1, at x = left + 150 +
            // 8 and y = 56 + 6 = 62.
            const int x = left + static_cast<int>(i % columns) * cell + 8;
            const int y = static_cast<int>(i / columns) * 56 + 6;
            // Each symbol is drawn three times, 26 px apart: at 16 px regular in the label colour,
            // at 11 px regular in the accent colour, and at 11 px semibold in orange.
            for (int c = 0; c < 3; ++c) {
                const double size = c == 0 ? 16 : 11;
                const auto mask = SymbolImages::image(names[i], size, c == 2 ? FontWeight::semibold : FontWeight::regular);
                // The test stops at the first symbol that yields no image, and the failure names
                // that symbol.
                ASSERT_TRUE(mask) << names[i];
                // The vertical offset (16 - size) / 2 centres the 11 px renderings on the 16 px
                // one, 2.5 px lower.
                painter.drawImage(QPointF(x + c * 26, y + (16 - size) / 2), SymbolImages::tinted(*mask, colours[c]));
            }
            painter.setPen(AppStyle::color(AppColor::secondaryLabel, appearance));
            // A long name breaks after one of its dots, never inside a word.
            QString name = QString::fromUtf8(names[i].data(), static_cast<qsizetype>(names[i].size()));
            name.replace('.', QStringLiteral(".\u200B"));
            const QRect label(x, y + 24, cell - 10, 24);
            // The bounding box only grows wider than the label (cell - 10 = 140 px) when one
            // dot-separated part cannot fit on a line by itself. Such a name would spill into the
            // next column.
            EXPECT_LE(painter.boundingRect(label, Qt::AlignLeft | Qt::TextWordWrap, name).width(), label.width())
                << names[i];
            painter.drawText(label, Qt::AlignLeft | Qt::TextWordWrap, name);
        }
    }
    // The painter is ended first, so that everything it drew is in the image before the image is
    // saved.
    painter.end();
    test::saveReviewImage(sheet, "icon-sheet.png");
}

TEST(ReviewSheetsTest, ChipSheet) {
    QWidget sheet;
    auto* columns = new QHBoxLayout(&sheet);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        auto* panel = new QWidget;
        setAppearance(*panel, appearance);
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(10);
        const struct {
            ContextChipView::Style style;
            std::optional<std::string> symbol;
            const char* text;
        } chips[] = {
            {ContextChipView::Style::neutral, std::nullopt, "Audio 01 · Insert 3"},
            {ContextChipView::Style::neutral, "pin.fill", "Pinned"},
            {ContextChipView::Style::recording, "record.circle", "REC"},
            {ContextChipView::Style::recording, "record.circle", "REC Macro"},
            {ContextChipView::Style::warning, "exclamationmark.triangle.fill", "Cubase is not in front"},
            {ContextChipView::Style::warning, std::nullopt, "Script outdated"},
        };
        for (const auto& c : chips) {
            auto* chip = new ContextChipView(c.style, c.symbol);
            chip->setText(c.text);
            chip->setFixedSize(chip->sizeHint());
            layout->addWidget(chip, 0, Qt::AlignLeft);
        }
        auto* dot = new TrackColorDotView;
        dot->setColor(QColor(230, 90, 40));
        dot->setFixedSize(10, 10);
        layout->addWidget(dot);
        auto* emptyDot = new TrackColorDotView;
        emptyDot->setFixedSize(10, 10);
        layout->addWidget(emptyDot);
        auto* separator = new PaletteSeparatorView;
        separator->setFixedHeight(1);
        layout->addWidget(separator);
        columns->addWidget(panel);
    }
    sheet.resize(sheet.sizeHint().expandedTo(QSize(400, 0)));
    test::saveReviewImage(sheet, "chip-sheet.png");
}

}  // namespace
}  // namespace vexmoor
