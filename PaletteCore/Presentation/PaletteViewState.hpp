#pragma once

#include "PaletteCore/Model/ContextSnapshot.hpp"
#include "PaletteCore/Presentation/PaletteRow.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the palette logic hands the window: the whole palette at one moment,
// built afresh on every change and drawn exactly as it says. Equality is for
// the window, to skip rebuilding what did not change.

namespace vexmoor {

// What the palette is doing; decides its header line.
struct PaletteMode {
    enum class Kind {
        search,      // the ranked list; no header
        slotPicker,  // picking an insert slot; the text names the item
        slotManager,
        actions,  // a row's actions panel; the text is the row's title
        naming,   // free text instead of a search; the text is the prompt
    };

    Kind kind = Kind::search;
    std::string text;  // the title or prompt of slotPicker, actions and naming

    static PaletteMode search() { return {Kind::search, {}}; }
    static PaletteMode slotPicker(std::string title) { return {Kind::slotPicker, std::move(title)}; }
    static PaletteMode slotManager() { return {Kind::slotManager, {}}; }
    static PaletteMode actions(std::string title) { return {Kind::actions, std::move(title)}; }
    static PaletteMode naming(std::string prompt) { return {Kind::naming, std::move(prompt)}; }

    bool hasText() const { return kind == Kind::slotPicker || kind == Kind::actions || kind == Kind::naming; }

    friend bool operator==(const PaletteMode& a, const PaletteMode& b) {
        return a.kind == b.kind && (!a.hasText() || a.text == b.text);
    }
};

// The strip describing Cubase's current state.
struct ContextBar {
    std::optional<std::string> trackName;
    std::optional<RGBA> trackColor;
    // The context is not settled: the track shown may not be the one
    // selected at this moment.
    bool trackUncertain = false;
    std::optional<std::string> selection;
    std::optional<std::string> window;
    bool isCubaseRecording = false;
    bool isRecordingMacro = false;
    std::optional<std::string> warning;  // absent while connected

    friend bool operator==(const ContextBar&, const ContextBar&) = default;
};

// A group of rows. Its header shows only when it has rows and a title that
// is not empty; a section without rows shows nothing.
struct PaletteSection {
    std::string id;  // "results", "slots", "warning", ...
    std::optional<std::string> title;
    std::vector<PaletteRow> rows;

    friend bool operator==(const PaletteSection&, const PaletteSection&) = default;
};

// A key hint for the selected row, such as "Ctrl+K" "Actions".
struct FooterHint {
    enum class Style { normal, destructive, disabled };

    std::string keys;
    std::string label;
    Style style = Style::normal;

    friend bool operator==(const FooterHint&, const FooterHint&) = default;
};

struct PaletteViewState {
    PaletteMode mode;
    ContextBar contextBar;
    std::string query;
    // Raised each time the palette logic rewrites the query itself, never
    // for text that came from the user's typing (see QueryFieldRevision).
    std::int64_t queryRevision = 0;
    std::string placeholder;
    std::vector<PaletteSection> sections;
    std::optional<std::string> selectedRowID;
    std::vector<FooterHint> footer;  // empty without a selection
    // One line about a running sequence.
    std::optional<std::string> progress;
    // Stays open after a run and when it loses key focus.
    bool isPinned = false;

    // The rows of all sections, in section order.
    std::vector<PaletteRow> rows() const;

    friend bool operator==(const PaletteViewState&, const PaletteViewState&) = default;
};

// The window's side of the query field: it writes the state's query into
// the field only when the revision moved since it last did, so what the
// user is typing is never overwritten by its own echo.
class QueryFieldRevision {
public:
    // True when the field must now show `state.query`; remembers the
    // revision then.
    bool shouldWrite(const PaletteViewState& state);

private:
    std::optional<std::int64_t> applied_;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::PaletteMode> {
    std::size_t operator()(const vexmoor::PaletteMode& mode) const noexcept;
};
template <>
struct std::hash<vexmoor::ContextBar> {
    std::size_t operator()(const vexmoor::ContextBar& bar) const noexcept;
};
template <>
struct std::hash<vexmoor::PaletteSection> {
    std::size_t operator()(const vexmoor::PaletteSection& section) const noexcept;
};
template <>
struct std::hash<vexmoor::FooterHint> {
    std::size_t operator()(const vexmoor::FooterHint& hint) const noexcept;
};
template <>
struct std::hash<vexmoor::PaletteViewState> {
    std::size_t operator()(const vexmoor::PaletteViewState& state) const noexcept;
};
