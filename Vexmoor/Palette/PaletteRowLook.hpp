#pragma once

#include "Vexmoor/Support/AppColors.hpp"

#include "PaletteCore/Presentation/PaletteRow.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a result row looks: its dimming, colours, icon and spoken label, as
// pure functions of the row. The row delegate only paints what they say.
namespace vexmoor::PaletteRowLook {

// How strongly a row is dimmed: a disabled reason wins over an unavailable
// one.
enum class Style { normal, unavailable, disabled };

Style style(const PaletteRow& row);

// The symbol drawn for each kind of row.
std::string_view symbolName(PaletteRow::Icon icon);

// The icon's colour: one of the app's colours, or the row's own (a track
// colour), which only a normal row shows.
struct Tint {
    AppColor color = AppColor::secondaryLabel;
    std::optional<RGBA> rowColor;  // wins over `color` when present
    friend bool operator==(const Tint&, const Tint&) = default;
};

Tint iconTint(const PaletteRow& row, Style style);
AppColor titleColor(Style style);
// The matched characters stay accented while a row is only unavailable.
AppColor emphasisColor(Style style);
// Subtitle, detail and shortcut.
AppColor secondaryColor(Style style);
// The reason line: orange for a disabled reason.
AppColor reasonColor(const PaletteRow& row);
// The disabled reason, else the unavailable one.
const std::optional<std::string>& reason(const PaletteRow& row);

// A title `length` UTF-16 units long cut into runs of plain and emphasised
// units. Highlights may come in any order and overlap; each is cut at the
// end, and empty, inverted and past-the-end ranges add nothing.
struct TitleRun {
    UTF16Range range;
    bool emphasised = false;
    friend bool operator==(const TitleRun&, const TitleRun&) = default;
};

std::vector<TitleRun> titleRuns(const std::vector<UTF16Range>& highlights, std::size_t length);

// What a screen reader says for the row: the parts present, joined by
// ", ". The shortcut is passed only while the row shows it.
std::string spokenLabel(const PaletteRow& row, const std::optional<std::string>& shortcut);

}  // namespace vexmoor::PaletteRowLook
