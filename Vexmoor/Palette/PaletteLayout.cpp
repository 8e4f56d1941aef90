/*
 * Computes the palette's section heights, the content frames stacked from them, and the frames
 * inside result rows and header cells, all from text measures with no widget state. stack picks
 * the heights from the view state, and contentHeight sums them for the window. contentFrames lays
 * the same Stack out top to bottom, so both must agree on which separators exist. Text heights
 * come from natural, which rounds measured sizes up to whole points, and vertical centring goes
 * through rounded.
 */
#include "Vexmoor/Palette/PaletteLayout.hpp"

#include "PaletteCore/Support/Localization.hpp"

#include <algorithm>
#include <cmath>

namespace vexmoor::PaletteLayout {

namespace {

// Halves away from zero, as the platform's rounding of frames does.
double rounded(double value) { return std::round(value); }

// Ceil rather than round, because a frame narrower than the measured text would clip it; a width
// of 12.2 becomes 13.
TextSize natural(const std::string& text, PaletteFont font, const TextMeasuring& measuring) {
    const TextSize size = measuring.measure(text, font);
    return {std::ceil(size.width), std::ceil(size.height)};
}

}  // namespace

Stack stack(const PaletteViewState& state, int maxRows) {
    Stack result;
    // Search mode has no banner; every other mode gets a 24-point band whose text comes from
    // modeText.
    result.modeBanner = state.mode.kind == PaletteMode::Kind::search ? 0 : 24;
    const auto items = PaletteListItem::items(state.sections);
    if (!items.empty()) {
        // Headers before the limit-th row are counted, later ones are not: with limit 2 and
        // header, row, row, header, the list is 24 + 40 + 40 = 104 before padding.
        const int limit = std::max(maxRows, 1);
        int rows = 0;
        double list = 0;
        for (const auto& item : items) {
            if (item.isHeader()) {
                list += headerHeight;
                continue;
            }
            list += rowHeight;
            if (++rows == limit) break;
        }
        // The 8 points of padding are added only when there are items; an empty list stays 0, so
        // contentFrames drops both the list and its separator.
        result.list = list + 8;
    }
    result.progress = state.progress ? 24 : 0;
    return result;
}

double contentHeight(const Stack& s) {
    // The separators are one under the context bar and one above the footer, plus one above a
    // list. With the defaults in search mode and no list: 30 + 46 + 30 + 2 = 108.
    return s.contextBar + s.search + s.modeBanner + s.list + s.progress + s.footer + (s.list > 0 ? 3 : 2);
}

std::string modeText(const PaletteMode& mode) {
    switch (mode.kind) {
        case PaletteMode::Kind::search:
            return {};
        case PaletteMode::Kind::slotManager:
            return L("Insert slots of the selected track");
        case PaletteMode::Kind::slotPicker:
        case PaletteMode::Kind::actions:
        case PaletteMode::Kind::naming:
            return mode.text;
    }
    // Reached only for a kind value outside the enumerators.
    return {};
}

ContentFrames contentFrames(const Stack& s, double width, double height, const std::string& modeText,
                            const TextMeasuring& measuring) {
    ContentFrames f;
    const double w = width;
    double y = 0;
    f.contextBar = {0, 0, w, s.contextBar};
    y = s.contextBar;
    f.contextSeparator = {0, y, w, 1};
    y += 1;

    // The 20-point icon is centred in the search band, 13 points down for the default 46. It is
    // not rounded, so an odd band height gives a half-point origin.
    f.searchIcon = {14, y + (s.search - 20) / 2, 20, 20};
    // A single space gives the font's line height whatever the field holds.
    const double fieldHeight = natural(" ", PaletteFont::searchField, measuring).height;
    // The field starts at 42 and leaves 14 on the right (42 + 14 = 56); its width clamps to 0
    // below 56.
    f.field = {42, y + rounded((s.search - fieldHeight) / 2), std::max(w - 56, 0.0), fieldHeight};
    y += s.search;

    if (s.modeBanner > 0) {
        const double h = natural(modeText, PaletteFont::modeBanner, measuring).height;
        // The label is centred in the banner, then lifted 2 points.
        f.modeLabel = Rect{14, y + rounded((s.modeBanner - h) / 2) - 2, std::max(w - 28, 0.0), h};
        y += s.modeBanner;
    }
    if (s.list > 0) {
        f.listSeparator = Rect{0, y, w, 1};
        y += 1;
        f.list = Rect{0, y, w, s.list};
        y += s.list;
    }
    if (s.progress > 0) {
        f.progress = Rect{0, y, w, s.progress};
        y += s.progress;
    }
    // The footer follows whatever sections were shown, so its y matches what contentHeight counts.
    f.footerSeparator = {0, y, w, 1};
    f.footer = {0, y + 1, w, s.footer};
    // The handles span the height passed in, not just the stack: 5-point strips on each side edge
    // for resizedWidth drags.
    f.leftHandle = {0, 0, 5, height};
    f.rightHandle = {w - 5, 0, 5, height};
    return f;
}

double resizedWidth(Edge edge, double startWidth, double startMouseX, double mouseX) {
    const double delta = mouseX - startMouseX;
    // Moving right on the left edge shrinks the panel: starting at 600 with a +50 move gives 550,
    // which is then raised to 560.
    const double proposed = edge == Edge::right ? startWidth + delta : startWidth - delta;
    return std::max(proposed, minimumPanelWidth);
}

RowFrames rowFrames(const PaletteRow& row, bool showsShortcut, double width, double height,
                    const TextMeasuring& measuring) {
    RowFrames f;
    auto centredY = [&](double h) { return rounded((height - h) / 2); };

    f.icon = {14, centredY(18), 18, 18};

    // cursor walks leftwards from the 14-point right inset; each right-side element takes its
    // space and moves it further left.
    double cursor = width - 14;
    if (row.isFavorite) {
        f.star = Rect{cursor - 12, centredY(12), 12, 12};
        // Each symbol takes 12 points plus a 6-point gap.
        cursor -= 18;
    }
    if (row.isLearned) {
        f.learned = Rect{cursor - 12, centredY(12), 12, 12};
        cursor -= 18;
    }
    // Each label is capped at a share of the whole row width and leaves a 10-point gap. Absent
    // text leaves cursor where it is.
    auto rightLabel = [&](const std::optional<std::string>& text, PaletteFont font, double share) {
        std::optional<Rect> frame;
        if (!text) return frame;
        const TextSize size = natural(*text, font, measuring);
        const double w = std::min(size.width, width * share);
        frame = Rect{cursor - w, centredY(size.height), w, size.height};
        cursor -= w + 10;
        return frame;
    };
    // The shortcut is placed first, so it sits rightmost with the detail to its left.
    if (showsShortcut) f.shortcut = rightLabel(row.shortcut, PaletteFont::rowShortcut, 0.25);
    f.detail = rightLabel(row.detail, PaletteFont::rowDetail, 0.38);

    // The title column starts at 42 and ends 4 points before cursor.
    const double available = std::max(cursor - 46, 0.0);
    // A disabled reason wins over an unavailable one; only one is shown.
    const std::optional<std::string>& reasonText = row.disabledReason ? row.disabledReason : row.unavailableReason;
    const double h = natural(row.title, PaletteFont::rowTitle, measuring).height;

    if (!row.subtitle && !reasonText) {
        f.title = {42, centredY(h), available, h};
        return f;
    }
    const TextSize subtitleSize =
        row.subtitle ? natural(*row.subtitle, PaletteFont::rowSubtitle, measuring) : TextSize{};
    const TextSize reasonSize = reasonText ? natural(*reasonText, PaletteFont::rowReason, measuring) : TextSize{};
    // The second line's height follows the subtitle when there is one, otherwise the reason.
    const double s = row.subtitle ? subtitleSize.height : reasonSize.height;
    // Title and second line are centred together as one block.
    const double top = rounded((height - h - s) / 2);
    f.title = {42, top, available, h};
    const double second = top + h;
    double x = 42;
    if (reasonText) {
        // Beside a subtitle, the reason keeps at most 60% of the column so the subtitle still has
        // room.
        const double limit = row.subtitle ? available * 0.6 : available;
        const double w = std::min(reasonSize.width, limit);
        f.reason = Rect{42, second, w, s};
        x = 42 + w + 8;
    }
    // The subtitle runs to the column's end at 42 + available, 8 points after any reason, and
    // clamps to 0 when the reason used the column up.
    if (row.subtitle) f.subtitle = Rect{x, second, std::max(42 + available - x, 0.0), s};
    return f;
}

Rect headerTitleFrame(const std::string& title, double width, double height, const TextMeasuring& measuring) {
    const double h = natural(title, PaletteFont::header, measuring).height;
    // The title keeps a 14-point inset on each side.
    return {14, height - h - 3, std::max(width - 28, 0.0), h};
}

}  // namespace vexmoor::PaletteLayout
