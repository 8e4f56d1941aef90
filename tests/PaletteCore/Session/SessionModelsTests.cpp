/*
 * Tests the value semantics of the session model types: PanelAction's raw strings, equality and
 * hashing of modes, rows, frames, operations, flavours and row kinds, and the empty RowBehavior.
 * Equality covers every payload field, so rows sharing an id still differ when a title or a flag
 * differs. Equal values hash alike, which lets them key unordered containers.
 */
#include "PaletteCore/Session/RowBehavior.hpp"
#include "PaletteCore/Session/SessionMode.hpp"
#include "PaletteCore/Session/SessionRows.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <unordered_set>

namespace vexmoor {
namespace {

// fromString is case-sensitive and rejects the empty string. allCases yields 12 actions, runTimes
// first and slotClear last, so adding or reordering cases fails here.
TEST(PanelAction, RawValuesAreTheCaseNamesExactly) {
    EXPECT_EQ(fromString<PanelAction>("slotOn"), PanelAction::slotOn);
    EXPECT_EQ(fromString<PanelAction>("SlotOn"), std::nullopt);
    EXPECT_EQ(fromString<PanelAction>(""), std::nullopt);
    EXPECT_EQ(toString(PanelAction::insertIntoSlot), "insertIntoSlot");

    const auto all = allCases<PanelAction>();
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all.front(), PanelAction::runTimes);
    EXPECT_EQ(all.back(), PanelAction::slotClear);
}

ItemRow undo() {
    return {.ref = ItemRef::command("Edit", "Undo"),
            .kind = SearchItem::Kind::command(CommandKind::command),
            .title = "Undo",
            .category = "Edit"};
}

// The default mode is a plain search. Modes differ by flavour kind and number, by input purpose,
// and even by the query of a row inside a slot picker.
TEST(SessionModels, ModesCompareByCaseAndPayload) {
    EXPECT_EQ(SessionMode(), SessionMode::search(QueryFlavor::plain()));
    EXPECT_NE(SessionMode::search(QueryFlavor::plain()), SessionMode::search(QueryFlavor::times(2)));
    EXPECT_EQ(SessionMode::search(QueryFlavor::times(2)), SessionMode::search(QueryFlavor::times(2)));
    EXPECT_NE(SessionMode::search(QueryFlavor::slot(2)), SessionMode::search(QueryFlavor::replacing(2)));
    EXPECT_NE(SessionMode::input(InputPurpose::times(undo())), SessionMode::input(InputPurpose::alias(undo())));

    ItemRow redo = undo();
    redo.query = "re";
    EXPECT_NE(SessionMode::slotPicker({undo()}), SessionMode::slotPicker({redo}));
}

// acceptsLateAvailability takes part in row equality, and so in the equality of modes that carry
// the row.
TEST(SessionModels, RowsWithOneIdAreStillDifferentValues) {
    const RowModel row{.id = "cmd:Edit/Undo", .kind = RowKind::item(undo()), .title = "Undo"};
    RowModel retitled = row;
    retitled.title = "Undo Edit";
    EXPECT_NE(row, retitled);
    EXPECT_EQ(row.id, retitled.id);

    RowModel flagged = row;
    flagged.acceptsLateAvailability = true;
    EXPECT_NE(row, flagged);
    EXPECT_NE(SessionMode::actions(row), SessionMode::actions(flagged));
}

// A copied frame hashes the same as the original. A flavour built with designated initialisers
// equals and hashes like its factory form.
TEST(SessionModels, EqualValuesHashAlike) {
    const RowModel row{.id = "slot:3", .kind = RowKind::slot(3), .icon = PaletteRow::Icon::slot, .title = "Slot 3"};
    const ModeFrame frame{.mode = SessionMode::actions(row),
                          .query = "by",
                          .sections = {{.id = "results", .rows = {row}}},
                          .selectedRowID = "slot:3"};
    EXPECT_EQ(std::hash<ModeFrame>{}(frame), std::hash<ModeFrame>{}(ModeFrame(frame)));

    const RowOperation a = RowOperation::openPluginSearch(QueryFlavor::slot(3));
    EXPECT_EQ(
        std::hash<RowOperation>{}(a),
        std::hash<RowOperation>{}(RowOperation::openPluginSearch({.kind = QueryFlavor::Kind::slot, .number = 3})));
    // The plain flavour carries no number: a stray one changes nothing.
    EXPECT_EQ(QueryFlavor::plain(), (QueryFlavor{.kind = QueryFlavor::Kind::plain, .number = 7}));
    EXPECT_EQ(std::hash<QueryFlavor>{}(QueryFlavor::plain()),
              std::hash<QueryFlavor>{}({.kind = QueryFlavor::Kind::plain, .number = 7}));

    // slot(3) appears twice and collapses to one entry. clearSlot(3) stays distinct from slot(3),
    // leaving 4.
    const std::unordered_set<RowKind> kinds = {RowKind::slot(3), RowKind::clearSlot(3), RowKind::slot(3),
                                               RowKind::entry(), RowKind::message()};
    EXPECT_EQ(kinds.size(), 4u);
}

// none() has no key and no reason, and it equals a default-built RowBehavior.
TEST(SessionModels, NoBehaviourHasNoKeysAndNoReasons) {
    const RowBehavior& none = RowBehavior::none();
    EXPECT_FALSE(none.enter || none.option || none.shift || none.optionShift);
    EXPECT_FALSE(none.disabledReason || none.enterUnavailableReason);
    EXPECT_EQ(none, RowBehavior{});
}

}  // namespace
}  // namespace vexmoor
