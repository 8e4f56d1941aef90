#include "PaletteCore/Presentation/PaletteViewState.hpp"
#include "PaletteCore/Presentation/Toast.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

std::vector<std::string> idsOf(const std::vector<PaletteRow>& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows) ids.push_back(row.id);
    return ids;
}

PaletteRow row(std::string id) { return {.id = std::move(id), .title = "Undo"}; }

TEST(PaletteViewState, RowsFollowSectionsThenRowOrder) {
    PaletteViewState state;
    EXPECT_TRUE(state.rows().empty());
    state.sections = {{.id = "warning"}, {.id = "results", .title = "Results"}};
    EXPECT_TRUE(state.rows().empty());
    state.sections = {{.id = "slots", .rows = {row("slot:2"), row("slot:1")}},
                      {.id = "empty"},
                      {.id = "results", .rows = {row("cmd:Edit/Undo")}}};
    EXPECT_EQ(idsOf(state.rows()), (std::vector<std::string>{"slot:2", "slot:1", "cmd:Edit/Undo"}));
}

PaletteRow fullRow() {
    return {.id = "cmd:Edit/Undo",
            .icon = PaletteRow::Icon::command,
            .title = "Undo",
            .highlights = {{0, 2}},
            .subtitle = "Edit",
            .detail = "detail",
            .shortcut = "⌘Z",
            .color = RGBA{1, 0.5, 0, 1},
            .isFavorite = false,
            .isLearned = false,
            .unavailableReason = "greyed",
            .disabledReason = "never"};
}

// The window compares rows to skip unchanged ones: a row that differs in
// any one field, and nothing else, must count as changed.
TEST(PaletteRow, DiffersInAnyOneField) {
    const PaletteRow base = fullRow();
    const std::hash<PaletteRow> hash;
    EXPECT_EQ(hash(base), hash(fullRow()));
    const struct {
        const char* name;
        std::function<void(PaletteRow&)> change;
    } rows[] = {
        {"id", [](auto& r) { r.id = "cmd:Edit/Redo"; }},
        {"icon", [](auto& r) { r.icon = PaletteRow::Icon::family; }},
        {"title", [](auto& r) { r.title = "Undo "; }},
        {"highlights",
         [](auto& r) {
             r.highlights = {{0, 3}};
         }},
        {"no highlights", [](auto& r) { r.highlights.clear(); }},
        {"subtitle", [](auto& r) { r.subtitle.reset(); }},
        {"detail", [](auto& r) { r.detail = ""; }},
        {"shortcut", [](auto& r) { r.shortcut = "⌘⇧Z"; }},
        {"color", [](auto& r) { r.color->alpha = 0.5; }},
        {"favorite", [](auto& r) { r.isFavorite = true; }},
        {"learned", [](auto& r) { r.isLearned = true; }},
        {"unavailable", [](auto& r) { r.unavailableReason.reset(); }},
        {"disabled", [](auto& r) { r.disabledReason = "other"; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PaletteRow changed = fullRow();
        row.change(changed);
        EXPECT_NE(changed, base);
        EXPECT_NE(hash(changed), hash(base));
    }
}

TEST(PaletteRow, IconsReadTheirExactNames) {
    EXPECT_EQ(allCases<PaletteRow::Icon>().size(), 16u);
    for (PaletteRow::Icon icon : allCases<PaletteRow::Icon>())
        EXPECT_EQ(fromString<PaletteRow::Icon>(toString(icon)), icon);
    EXPECT_EQ(fromString<PaletteRow::Icon>("emptySlot"), PaletteRow::Icon::emptySlot);
    EXPECT_EQ(toString(PaletteRow::Icon::logicalPreset), "logicalPreset");
    for (const char* text : {"EmptySlot", "emptyslot", "", " slot"})
        EXPECT_EQ(fromString<PaletteRow::Icon>(text), std::nullopt) << text;
}

TEST(PaletteRow, HighlightsAreClippedToTheTitle) {
    // "Bäss🎹" is 6 UTF-16 units: the keyboard takes two.
    const struct {
        const char* name;
        std::vector<UTF16Range> highlights;
        std::vector<UTF16Range> drawn;
    } rows[] = {
        {"inside", {{0, 1}, {2, 4}}, {{0, 1}, {2, 4}}},
        {"runs past the end", {{4, 9}}, {{4, 6}}},
        {"starts at the end", {{6, 8}}, {}},
        {"starts past the end", {{1, 2}, {7, 9}}, {{1, 2}}},
        {"empty", {{3, 3}}, {}},
        {"backwards", {{5, 2}}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const PaletteRow drawnRow{.title = "Bäss🎹", .highlights = r.highlights};
        EXPECT_EQ(drawnRow.drawnHighlights(), r.drawn);
    }
}

TEST(PaletteMode, EqualByCaseAndText) {
    const std::hash<PaletteMode> hash;
    EXPECT_EQ(PaletteMode::slotPicker("Insert EQ into…"), PaletteMode::slotPicker("Insert EQ into…"));
    EXPECT_NE(PaletteMode::slotPicker("Undo"), PaletteMode::actions("Undo"));
    EXPECT_NE(hash(PaletteMode::slotPicker("Undo")), hash(PaletteMode::actions("Undo")));
    EXPECT_NE(PaletteMode::slotPicker("Undo"), PaletteMode::slotPicker("Redo"));
    EXPECT_NE(PaletteMode::naming(""), PaletteMode::search());
    const PaletteMode staleSearch{PaletteMode::Kind::search, "left over"};
    EXPECT_EQ(staleSearch, PaletteMode::search());
    EXPECT_EQ(hash(staleSearch), hash(PaletteMode::search()));
}

TEST(PaletteViewState, StatesDifferInAnyOneField) {
    const PaletteViewState base{.mode = PaletteMode::actions("Undo"),
                                .contextBar = {.trackName = "Bass", .warning = "Cubase is not running."},
                                .query = "und",
                                .queryRevision = 4,
                                .placeholder = "Search",
                                .sections = {{.id = "results", .rows = {fullRow()}}},
                                .selectedRowID = "cmd:Edit/Undo",
                                .footer = {{.keys = "↩", .label = "Run"}},
                                .progress = "Step 1 of 3"};
    const std::hash<PaletteViewState> hash;
    const struct {
        const char* name;
        std::function<void(PaletteViewState&)> change;
    } rows[] = {
        {"mode", [](auto& s) { s.mode = PaletteMode::actions("Redo"); }},
        {"track uncertain", [](auto& s) { s.contextBar.trackUncertain = true; }},
        {"recording macro", [](auto& s) { s.contextBar.isRecordingMacro = true; }},
        {"warning", [](auto& s) { s.contextBar.warning.reset(); }},
        {"query", [](auto& s) { s.query = "undo"; }},
        {"revision", [](auto& s) { s.queryRevision = 5; }},
        {"placeholder", [](auto& s) { s.placeholder.clear(); }},
        {"row learned", [](auto& s) { s.sections[0].rows[0].isLearned = true; }},
        {"section title", [](auto& s) { s.sections[0].title = ""; }},
        {"selection", [](auto& s) { s.selectedRowID.reset(); }},
        {"footer style", [](auto& s) { s.footer[0].style = FooterHint::Style::disabled; }},
        {"progress", [](auto& s) { s.progress.reset(); }},
        {"pinned", [](auto& s) { s.isPinned = true; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PaletteViewState changed = base;
        row.change(changed);
        EXPECT_NE(changed, base);
        EXPECT_NE(hash(changed), hash(base));
    }
}

TEST(QueryFieldRevision, TheFieldTakesTheQueryOnlyWhenTheRevisionMoves) {
    QueryFieldRevision field;
    const struct {
        const char* name;
        std::string query;
        std::int64_t revision;
        bool writes;
    } steps[] = {
        {"first state", "", 0, true},
        {"the user's typing echoed", "un", 0, false},
        {"same revision, other text", "undo", 0, false},
        {"the logic set the query", "", 1, true},
        {"unchanged", "", 1, false},
        {"a revision going back still moves", "x", 0, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(field.shouldWrite({.query = step.query, .queryRevision = step.revision}), step.writes);
    }
}

TEST(Toast, ReplacementIsByIdButEqualityIsWhole) {
    const Toast first{.id = std::string(Toast::resultID), .kind = Toast::Kind::success, .text = "✓ Undo"};
    const Toast second{.id = std::string(Toast::resultID), .kind = Toast::Kind::success, .text = "✓ Redo"};
    EXPECT_FALSE(first.actionTitle);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.id, second.id);
    Toast withButton = first;
    withButton.actionTitle = "Open Settings";
    EXPECT_NE(std::hash<Toast>{}(withButton), std::hash<Toast>{}(first));
}

}  // namespace
}  // namespace vexmoor
