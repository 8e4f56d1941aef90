/*
 * Turns a palette row into what the row delegate paints. `style` picks the dimming from the row's
 * reasons, and the colour functions take that style, so a row's icon, title, emphasis and
 * secondary text dim together. `titleRuns` cuts a title into plain and emphasised runs from
 * highlight ranges. `spokenLabel` joins the row's present parts for a screen reader. Every
 * function reads only its arguments.
 */
#include "Vexmoor/Palette/PaletteRowLook.hpp"

#include "PaletteCore/Support/Localization.hpp"

#include <algorithm>

namespace vexmoor::PaletteRowLook {

Style style(const PaletteRow& row) {
    // Checked first, so a row with both reasons counts as disabled.
    if (row.disabledReason) return Style::disabled;
    if (row.unavailableReason) return Style::unavailable;
    return Style::normal;
}

std::string_view symbolName(PaletteRow::Icon icon) {
    using I = PaletteRow::Icon;
    switch (icon) {
        case I::command: return "command";
        case I::cubaseMacro: return "list.bullet.rectangle";
        case I::logicalPreset: return "slider.horizontal.3";
        case I::processPlugin: return "waveform";
        case I::plugin: return "square.stack.3d.up";
        case I::instrument: return "pianokeys";
        case I::chain: return "link";
        case I::userMacro: return "wand.and.stars";
        case I::family: return "number";
        case I::slot: return "rectangle.inset.filled";
        case I::emptySlot: return "rectangle.dashed";
        case I::action: return "bolt";
        case I::appAction: return "gearshape";
        case I::slashCommand: return "chevron.forward.2";
        case I::history: return "clock.arrow.circlepath";
        case I::warning: return "exclamationmark.triangle.fill";
    }
    // Reached only for a value outside the listed enumerators; it falls back to the plain command
    // symbol.
    return "command";
}

Tint iconTint(const PaletteRow& row, Style style) {
    // A warning row keeps its orange icon in every style. Only the last branch passes the row's
    // own colour, so a dimmed row never shows its track colour.
    if (row.icon == PaletteRow::Icon::warning) return {AppColor::orange, std::nullopt};
    if (style == Style::disabled) return {AppColor::quaternaryLabel, std::nullopt};
    if (style == Style::unavailable) return {AppColor::tertiaryLabel, std::nullopt};
    return {AppColor::secondaryLabel, row.color};
}

AppColor titleColor(Style style) {
    switch (style) {
        case Style::normal: return AppColor::label;
        case Style::unavailable: return AppColor::secondaryLabel;
        case Style::disabled: return AppColor::tertiaryLabel;
    }
    return AppColor::label;
}

AppColor emphasisColor(Style style) {
    return style == Style::disabled ? AppColor::tertiaryLabel : AppColor::accentText;
}

AppColor secondaryColor(Style style) {
    return style == Style::normal ? AppColor::secondaryLabel : AppColor::tertiaryLabel;
}

AppColor reasonColor(const PaletteRow& row) {
    return row.disabledReason ? AppColor::orange : AppColor::secondaryLabel;
}

// Both optionals are members of the row, so the returned reference stays valid as long as the row
// does.
const std::optional<std::string>& reason(const PaletteRow& row) {
    return row.disabledReason ? row.disabledReason : row.unavailableReason;
}

std::vector<TitleRun> titleRuns(const std::vector<UTF16Range>& highlights, std::size_t length) {
    // One flag per UTF-16 unit. Each bound is clamped to `length` first, so no range indexes past
    // the end. An empty or inverted range then fails `upper > lower` and marks nothing.
    std::vector<bool> marked(length, false);
    for (const UTF16Range& range : highlights) {
        const std::size_t lower = std::min(range.lowerBound, length);
        const std::size_t upper = std::min(range.upperBound, length);
        if (upper > lower) {
            std::fill(marked.begin() + static_cast<std::ptrdiff_t>(lower),
                      marked.begin() + static_cast<std::ptrdiff_t>(upper), true);
        }
    }
    std::vector<TitleRun> runs;
    // A run grows while the flag stays the same. Example: length 8 with highlights {0,3} and {2,5}
    // gives flags 11111000, so the runs are [0,5) emphasised and [5,8) plain. A length of 0 gives
    // no runs.
    for (std::size_t at = 0; at < length;) {
        std::size_t end = at + 1;
        while (end < length && marked[end] == marked[at]) ++end;
        runs.push_back({{at, end}, marked[at]});
        at = end;
    }
    return runs;
}

std::string spokenLabel(const PaletteRow& row, const std::optional<std::string>& shortcut) {
    // Parts follow in this order: title, reason, subtitle, detail, shortcut, favourite, learned.
    // An absent part adds no separator, so a title with only a subtitle "Edit" and a shortcut "Q"
    // reads "title, Edit, Q".
    std::string spoken = row.title;
    auto add = [&](const std::optional<std::string>& part) {
        if (!part) return;
        spoken += ", ";
        spoken += *part;
    };
    add(reason(row));
    add(row.subtitle);
    add(row.detail);
    add(shortcut);
    if (row.isFavorite) add(L("Favorite"));
    if (row.isLearned) add(L("Suggested from your usage"));
    return spoken;
}

}  // namespace vexmoor::PaletteRowLook
