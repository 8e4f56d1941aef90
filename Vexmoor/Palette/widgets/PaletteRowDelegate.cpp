/*
 * Draws each line of the palette's results list from the PaletteListModel item at the index:
 * section headers as a single text, result rows as selection fill, icon, highlighted title,
 * optional texts and marks. PaletteLayout computes every frame relative to the row's top-left from
 * the option's size and the Qt measurer, and the Painting helper shifts those frames by the row
 * origin while drawing in the current appearance's colours. The painter state is saved on entry
 * and restored on both exit paths. sizeHint gives fixed heights, so row geometry never depends on
 * content.
 */
#include "Vexmoor/Palette/widgets/PaletteRowDelegate.hpp"

#include "Vexmoor/Palette/PaletteLayout.hpp"
#include "Vexmoor/Palette/PaletteListModel.hpp"
#include "Vexmoor/Palette/PaletteRowLook.hpp"
#include "Vexmoor/Support/SymbolNames.hpp"
#include "Vexmoor/Support/widgets/AppStyle.hpp"
#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

namespace vexmoor {

namespace {

namespace Look = PaletteRowLook;

// Line breaks become spaces so single-line drawing never wraps, exactly as
// QtTextMeasuring::measure does, so drawn widths agree with measured ones; "\r\n" turns into two
// spaces in both.
QString toQString(const std::string& text) {
    QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

QColor toQColor(const RGBA& rgba) { return QColor::fromRgbF(float(rgba.red), float(rgba.green), float(rgba.blue), float(rgba.alpha)); }

// Bundles the painter, the row's top-left in widget coordinates and the appearance; layout frames
// are row-relative, and place() moves them into the widget.
struct Painting {
    QPainter& painter;
    QPoint origin;
    Appearance appearance;

    QColor color(AppColor c) const { return AppStyle::color(c, appearance); }

    QRect place(const Rect& frame) const { return toQRect(frame).translated(origin); }

    void text(const Rect& frame, const std::string& text, PaletteFont font, AppColor colour,
              Qt::Alignment alignment = Qt::AlignLeft) const {
        const QFont f = qtFont(font);
        const QRect rect = place(frame);
        painter.setFont(f);
        painter.setPen(color(colour));
        // Text wider than the frame ends in an ellipsis instead of being clipped mid-glyph.
        const QString shown = QFontMetricsF(f).elidedText(toQString(text), Qt::ElideRight, rect.width());
        // Vertical centring and single-line drawing are always added to the caller's horizontal
        // alignment.
        painter.drawText(rect, int(alignment | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    }

    // A symbol scaled down proportionally and centred in its frame.
    void symbol(const Rect& frame, std::string_view name, double size, FontWeight weight, const QColor& tint) const {
        const auto mask = SymbolImages::image(name, size, weight);
        // A name with no image draws nothing rather than failing.
        if (!mask) return;
        const QImage image = SymbolImages::tinted(*mask, tint);
        const QRectF box = place(frame);
        const QSizeF natural = QSizeF(size, size);
        // boundedTo only lets the image shrink, never grow past its natural size; e.g. size 13 in
        // a 10×20 frame is drawn 10×10 at offset (0, 5).
        const QSizeF shown = natural.scaled(box.size().boundedTo(natural), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(box.x() + (box.width() - shown.width()) / 2,
                                 box.y() + (box.height() - shown.height()) / 2, shown.width(), shown.height()),
                          image);
    }

    // The title in runs of plain and emphasised characters, cut with an
    // ellipsis where the frame ends.
    void title(const Rect& frame, const PaletteRow& row, Look::Style style) const {
        const QString title = toQString(row.title);
        const QFont plain = qtFont(PaletteFont::rowTitle);
        QFont bold = plain;
        bold.setWeight(QFont::Bold);
        const QRect rect = place(frame);
        double x = rect.x();
        const double right = rect.x() + rect.width();
        // Runs are drawn left to right, each starting where the previous one's advance ended, so
        // they must cover the title in order.
        for (const Look::TitleRun& run : Look::titleRuns(row.highlights, static_cast<std::size_t>(title.size()))) {
            const QString part = title.mid(static_cast<qsizetype>(run.range.lowerBound),
                                           static_cast<qsizetype>(run.range.count()));
            const QFont& font = run.emphasised ? bold : plain;
            const QFontMetricsF metrics(font);
            // Example: 40 points left and a run 55 wide, so the run is elided to 40, drawn, and no
            // later run is drawn.
            const double room = right - x;
            const double advance = metrics.horizontalAdvance(part);
            const bool fits = advance <= room;
            const QString shown = fits ? part : metrics.elidedText(part, Qt::ElideRight, static_cast<int>(room));
            painter.setFont(font);
            painter.setPen(color(run.emphasised ? Look::emphasisColor(style) : Look::titleColor(style)));
            // The width is clamped at zero for when earlier runs already reached the right edge.
            painter.drawText(QRectF(x, rect.y(), std::max(room, 0.0), rect.height()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
            if (!fits) return;
            x += advance;
        }
    }
};

void paintSelection(QPainter& painter, const QRect& rect, Appearance appearance) {
    QPainterPath path;
    // Inset 6 points left and right and 1 top and bottom, with corners of radius 7.
    path.addRoundedRect(QRectF(rect).adjusted(6, 1, -6, -1), 7, 7);
    painter.fillPath(path, PaletteRowDelegate::selectionColor(appearance));
}

}  // namespace

void PaletteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // A model of another type, or a row past its end, paints nothing.
    const auto* model = dynamic_cast<const PaletteListModel*>(index.model());
    if (!model || index.row() >= model->rowCount()) return;
    const PaletteListItem& item = model->item(index.row());
    // Without a widget to ask, the light appearance is used.
    const Appearance appearance = option.widget ? AppStyle::appearance(*option.widget) : Appearance::light;
    const double width = option.rect.width();
    const double height = option.rect.height();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const Painting paint{*painter, option.rect.topLeft(), appearance};

    if (item.isHeader()) {
        const std::string& title = item.header().title;
        paint.text(PaletteLayout::headerTitleFrame(title, width, height, measuring_), title, PaletteFont::header,
                   AppColor::secondaryLabel);
        painter->restore();
        return;
    }

    // The fill goes down before any content so text and icons sit on top; headers returned earlier
    // and never show it.
    if (option.state & QStyle::State_Selected) paintSelection(*painter, option.rect, appearance);

    const PaletteRow& row = item.row().row;
    const bool showsShortcut = model->showsShortcuts();
    const Look::Style style = Look::style(row);
    // The optional frames below decide what is drawn, and the matching optional fields of the row
    // are dereferenced on that basis, so the layout may give a frame only when its value exists.
    const PaletteLayout::RowFrames frames = PaletteLayout::rowFrames(row, showsShortcut, width, height, measuring_);

    const Look::Tint tint = Look::iconTint(row, style);
    // A colour carried by the row itself takes precedence over the style's named colour.
    paint.symbol(frames.icon, Look::symbolName(row.icon), 13, FontWeight::regular,
                 tint.rowColor ? toQColor(*tint.rowColor) : paint.color(tint.color));
    paint.title(frames.title, row, style);
    if (frames.reason) paint.text(*frames.reason, *Look::reason(row), PaletteFont::rowReason, Look::reasonColor(row));
    if (frames.subtitle) {
        paint.text(*frames.subtitle, *row.subtitle, PaletteFont::rowSubtitle, Look::secondaryColor(style));
    }
    if (frames.detail) {
        paint.text(*frames.detail, *row.detail, PaletteFont::rowDetail, Look::secondaryColor(style), Qt::AlignRight);
    }
    if (frames.shortcut) {
        paint.text(*frames.shortcut, *row.shortcut, PaletteFont::rowShortcut, Look::secondaryColor(style),
                   Qt::AlignRight);
    }
    if (frames.learned) {
        paint.symbol(*frames.learned, SymbolNames::learnedGlint, 9, FontWeight::semibold,
                     paint.color(AppColor::tertiaryLabel));
    }
    if (frames.star) paint.symbol(*frames.star, "star.fill", 10, FontWeight::regular, paint.color(AppColor::yellow));
    painter->restore();
}

QColor PaletteRowDelegate::selectionColor(Appearance appearance) {
    QColor fill = AppStyle::color(AppColor::accent, appearance);
    // The accent at 22% opacity, so the panel shows through.
    fill.setAlphaF(0.22f);
    return fill;
}

QSize PaletteRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = dynamic_cast<const PaletteListModel*>(index.model());
    // A non-palette model or out-of-range row gets the result row height; the width always follows
    // the option.
    const bool header = model && index.row() < model->rowCount() && model->item(index.row()).isHeader();
    return {option.rect.width(), static_cast<int>(header ? PaletteLayout::headerHeight : PaletteLayout::rowHeight)};
}

}  // namespace vexmoor
