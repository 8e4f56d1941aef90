/*
 * Builds view states that exist only to be painted once, hidden, so that one row of each icon kind
 * and each decorative part of the palette is drawn before the first real opening. `sampleRows`
 * makes the rows. `states` cuts them into consecutive groups of at most `rowsShown` and wraps each
 * group in a fully dressed state with context bar, section title, footer hints and progress line.
 */
#include "Vexmoor/Palette/PaletteWarmUp.hpp"

#include "PaletteCore/Presentation/PaletteInput.hpp"

#include <algorithm>
#include <string>

namespace vexmoor::PaletteWarmUp {

namespace {

using Icon = PaletteRow::Icon;

// The footer spells its keys as the session does, so the glyphs warmed are
// the ones a first opening draws.
std::string keys(const PaletteKey& key) { return key.glyph().value_or(""); }

// Every kind of row, in the shapes the session makes them.
std::vector<PaletteRow> sampleRows() {
    std::vector<PaletteRow> rows;
    // The lambda returns a reference into `rows` so a caller can set one more field on the new
    // row. Each caller uses it within the same statement, before the next `emplace_back` can
    // reallocate the vector.
    const auto add = [&](Icon icon, std::string title, std::vector<UTF16Range> highlights) -> PaletteRow& {
        PaletteRow& row = rows.emplace_back();
        // Ids count from 1 in the order rows are added, so the third row is "warm:3". No two rows
        // in a state share an id, and `selectedRowID` names exactly one row.
        row.id = "warm:" + std::to_string(rows.size());
        row.icon = icon;
        row.title = std::move(title);
        row.highlights = std::move(highlights);
        return row;
    };
    // Highlights are UTF-16 ranges within the title; {0,5} emphasises the first five units of
    // "Quantize".
    add(Icon::command, "Quantize", {{0, 5}}).subtitle = "Edit \u00b7 Quantize Category \u203a Quantize";
    add(Icon::command, "Add Audio Track", {{0, 3}, {4, 9}}).shortcut = "Ctrl+Shift+T";
    add(Icon::cubaseMacro, "Render in Place \u00d72", {}).isLearned = true;
    add(Icon::logicalPreset, "Select All Events", {{7, 10}}).detail = "Process Logical Preset";
    add(Icon::processPlugin, "Normalize", {}).unavailableReason = "Not available in Cubase now";
    add(Icon::plugin, "REVerence", {{0, 3}}).detail = "Steinberg \u00b7 Reverb \u00b7 VST3";
    add(Icon::instrument, "HALion Sonic", {}).isFavorite = true;
    add(Icon::chain, "Vocal Chain", {{0, 5}});
    add(Icon::userMacro, "My Macro 1", {}).disabledReason = "The macro has no steps";
    add(Icon::family, "Set Level 1\u20264", {{4, 9}});
    add(Icon::slot, "3  Compressor", {});
    add(Icon::emptySlot, "4  (empty)", {});
    add(Icon::action, "Insert into slot\u2026", {});
    add(Icon::appAction, "Open Settings", {});
    add(Icon::slashCommand, "/p", {{0, 2}}).subtitle = "Plug-ins";
    add(Icon::history, "Quantize \u00d73", {});
    add(Icon::warning, "Cubase is not connected", {}).subtitle = "Open the MIDI Remote Manager";
    return rows;
}

}  // namespace

std::vector<PaletteViewState> states(std::size_t rowsShown) {
    // A `rowsShown` of 0 is treated as 1, so the loop always advances and no state is empty.
    const std::size_t perState = std::max<std::size_t>(rowsShown, 1);
    const std::vector<PaletteRow> rows = sampleRows();
    std::vector<PaletteViewState> out;
    // Example: the 17 sample rows with `rowsShown` 6 give three states of 6, 6 and 5 rows. A
    // `rowsShown` of 20 gives one state holding all 17.
    for (std::size_t first = 0; first < rows.size(); first += perState) {
        PaletteViewState& state = out.emplace_back();
        state.query = "quant";
        // `out.size()` is 1 for the first state, so the first state has a confirmed track, the
        // second an unconfirmed one, and so on alternately.
        state.contextBar = {.trackName = "Bass 1",
                            .trackColor = RGBA{.red = 0.9, .green = 0.4, .blue = 0.2, .alpha = 1},
                            .trackUncertain = out.size() % 2 == 0,
                            .selection = "MIDI",
                            .window = "Key Editor",
                            .isCubaseRecording = true,
                            .isRecordingMacro = true,
                            .warning = "Cubase is not connected"};
        PaletteSection& section = state.sections.emplace_back();
        section.id = "results";
        section.title = "Favorites";
        const std::size_t end = std::min(rows.size(), first + perState);
        section.rows.assign(rows.begin() + static_cast<std::ptrdiff_t>(first),
                            rows.begin() + static_cast<std::ptrdiff_t>(end));
        // `first < rows.size()` and `end > first` hold here, so the section has at least one row
        // and `front()` is valid.
        state.selectedRowID = section.rows.front().id;
        // The hints use the normal, disabled and destructive styles, so each footer colour pair
        // gets drawn.
        state.footer = {{keys(PaletteKey::enter()), "Run", FooterHint::Style::normal},
                        {keys(PaletteKey::enter(KeyModifiers::option())), "Run 2\u00d7", FooterHint::Style::normal},
                        {keys(PaletteKey::enter(KeyModifiers::shift())), "Keep open", FooterHint::Style::disabled},
                        {keys(PaletteKey::of(PaletteKey::Kind::commandBackspace)), "Remove",
                         FooterHint::Style::destructive},
                        {keys(PaletteKey::of(PaletteKey::Kind::actions)), "Actions", FooterHint::Style::normal}};
        state.progress = "Running 2 of 5\u2026";
        state.isPinned = true;
    }
    return out;
}

}  // namespace vexmoor::PaletteWarmUp
