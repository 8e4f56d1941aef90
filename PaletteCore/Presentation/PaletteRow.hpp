#pragma once

#include "PaletteCore/Model/ContextSnapshot.hpp"
#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/UTF16Range.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

// One row of the palette list, as the window draws it.
struct PaletteRow {
    // The picture for the kind of thing the row stands for; its raw value
    // is its name.
    enum class Icon {
        command,
        cubaseMacro,
        logicalPreset,  // of either kind
        processPlugin,
        plugin,  // an effect
        instrument,
        chain,
        userMacro,
        family,  // related commands folded into one row
        slot,    // an occupied insert slot
        emptySlot,
        action,  // an entry of a row's actions panel
        appAction,
        slashCommand,
        history,  // a past run whose item has no row of its own
        warning,  // the connection warning
    };

    // Unique among the rows of one state; selection and row input name it,
    // and it stays stable across rebuilds.
    std::string id;
    Icon icon = Icon::command;
    std::string title;
    // The parts of `title` the query matched, ascending; in the UTF-16 units
    // the search index counts titles in.
    std::vector<UTF16Range> highlights;
    std::optional<std::string> subtitle;
    std::optional<std::string> detail;
    std::optional<std::string> shortcut;
    // Tint of the icon, sRGB; absent leaves the window's own tint.
    std::optional<RGBA> color;
    bool isFavorite = false;
    bool isLearned = false;  // usage learning raised the row
    // Cubase reports the item unavailable now; it can still run.
    std::optional<std::string> unavailableReason;
    // The row cannot run at all.
    std::optional<std::string> disabledReason;

    // The highlights as drawn: each clipped to the title's length, and those
    // that are empty afterwards left out.
    std::vector<UTF16Range> drawnHighlights() const;

    friend bool operator==(const PaletteRow&, const PaletteRow&) = default;
};

template <>
struct EnumTraits<PaletteRow::Icon> {
    using I = PaletteRow::Icon;
    static constexpr std::string_view typeName = "Icon";
    static constexpr EnumCase<I> cases[] = {
        {I::command, "command"},
        {I::cubaseMacro, "cubaseMacro"},
        {I::logicalPreset, "logicalPreset"},
        {I::processPlugin, "processPlugin"},
        {I::plugin, "plugin"},
        {I::instrument, "instrument"},
        {I::chain, "chain"},
        {I::userMacro, "userMacro"},
        {I::family, "family"},
        {I::slot, "slot"},
        {I::emptySlot, "emptySlot"},
        {I::action, "action"},
        {I::appAction, "appAction"},
        {I::slashCommand, "slashCommand"},
        {I::history, "history"},
        {I::warning, "warning"},
    };
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::PaletteRow> {
    std::size_t operator()(const vexmoor::PaletteRow& row) const noexcept;
};
