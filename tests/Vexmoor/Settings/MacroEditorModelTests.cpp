// The macro editor model: new and saved macros, dirty state, the row
// operations and revert.
#include "PaletteCore/Persistence/Library.hpp"
#include "Vexmoor/Settings/MacroEditorModel.hpp"
#include "Vexmoor/Settings/MacroValidation.hpp"
#include "support/FakeItemLookup.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

// Every test step is an Edit command, so editorNames can read it back by name; times defaults to
// 1.
MacroStep editorStep(std::string name, std::int64_t times = 1) {
    return MacroStep::item(ItemRef::command("Edit", std::move(name)), times);
}

// Reads each row back as its command name, or "other" for a step that is not a command item, so
// order checks compare plain string lists.
std::vector<std::string> editorNames(const MacroEditorModel& model) {
    std::vector<std::string> names;
    for (const auto& row : model.steps()) {
        const auto* item = std::get_if<MacroStep::Item>(&row.step.value);
        const CommandKey* key = item ? item->ref.commandKey() : nullptr;
        names.push_back(key ? key->name : "other");
    }
    return names;
}

// A saved macro of five named steps, with every field change recorded.
struct EditorFixture {
    // saved is declared before model because members initialize in declaration order and model is
    // built from saved.
    UserMacro saved{UUID::random(), "Five", {editorStep("A"), editorStep("B"), editorStep("C"), editorStep("D"),
                                             editorStep("E")}};
    MacroEditorModel model{saved};
    std::vector<MacroEditorModel::Field> changes;

    EditorFixture() {
        // Records every field the model announces, so a test can assert that a no-op change
        // announces nothing.
        model.didChange = [this](MacroEditorModel::Field field) { changes.push_back(field); };
    }
    // Reads the id of whatever row sits at index i now, so after edits it names the current row
    // rather than the original one.
    UUID row(std::size_t i) const { return model.steps()[i].id; }
};

using EditorField = MacroEditorModel::Field;
using Names = std::vector<std::string>;

TEST(MacroEditorModelTest, NewMacro) {
    MacroEditorModel a, b;
    EXPECT_NE(a.id(), b.id());
    EXPECT_TRUE(a.name().empty());
    EXPECT_TRUE(a.steps().empty());
    EXPECT_TRUE(a.isNew());
    EXPECT_FALSE(a.isDirty());
    // Blanks alone, including a no-break space, count as no name, so the new macro stays clean.
    a.setName(" \t\u00A0");
    EXPECT_FALSE(a.isDirty());
    a.setName(" Mix ");
    EXPECT_TRUE(a.isDirty());
    // macro() trims the name, so " Mix " comes out as "Mix".
    EXPECT_EQ(a.macro().name, "Mix");
    a.setName("");
    a.add(ItemRef::command("Edit", "Undo"), PluginPlacement::firstGap());
    EXPECT_TRUE(a.isDirty());
    a.revert();  // nothing saved to go back to
    EXPECT_EQ(a.steps().size(), 1u);

    // Problems of the untrimmed name, the rows' steps and the editor's id.
    const testing::FakeItemLookup directory;
    // The name is empty and the fake lookup does not know Edit/Undo, so the problems are the empty
    // name and then step 1, missing by its name. Steps count from 1.
    EXPECT_EQ(a.problems(directory, Library{}),
              (std::vector{MacroProblem::emptyName(), MacroProblem::missing(1, "Undo")}));

    // Saved: no longer new, clean until the next edit.
    a.setName("Undo");
    // Setting the current macro as saved makes it the baseline for isDirty and revert.
    a.setSaved(a.macro());
    EXPECT_FALSE(a.isNew());
    EXPECT_FALSE(a.isDirty());
}

TEST(MacroEditorModelTest, SavedMacroAndDirtyState) {
    EditorFixture f;
    EXPECT_EQ(f.model.id(), f.saved.id);
    EXPECT_FALSE(f.model.isNew());
    EXPECT_FALSE(f.model.isDirty());
    EXPECT_EQ(f.model.macro(), f.saved);

    f.model.setName("  Five\t");
    EXPECT_FALSE(f.model.isDirty()) << "only surrounding blanks added";
    f.model.setName("Five!");
    EXPECT_TRUE(f.model.isDirty());
    f.model.setName("Five");

    // Moving a row away and back leaves it clean.
    f.model.move(f.row(0), +1);
    EXPECT_TRUE(f.model.isDirty());
    // row(1) is now A, so moving it up restores the saved order. Dirty state compares content
    // rather than edit history, so the model is clean again.
    f.model.move(f.row(1), -1);
    EXPECT_FALSE(f.model.isDirty());

    // Equal values announce nothing.
    f.changes.clear();
    f.model.setName("Five");
    f.model.setSelection(std::nullopt);
    f.model.setSaved(f.saved);
    // Moving the first row up and updating an unknown id both change nothing, so neither may
    // notify.
    f.model.move(f.row(0), -1);
    f.model.update(UUID::random(), editorStep("Z"));
    EXPECT_TRUE(f.changes.empty());
}

TEST(MacroEditorModelTest, InsertGoesAfterTheSelection) {
    EditorFixture f;
    f.model.setSelection(f.row(1));
    // Counts outside 1 to 99 are clamped, 0 to 1 and 500 to 99. The selection moves to the last
    // inserted row, Z at index 4.
    f.model.insert({editorStep("X", 0), editorStep("Y"), editorStep("Z", 500)});
    EXPECT_EQ(editorNames(f.model), (Names{"A", "B", "X", "Y", "Z", "C", "D", "E"}));
    EXPECT_EQ(f.model.selection(), f.row(4));
    EXPECT_EQ(f.model.steps()[2].step, editorStep("X", 1)) << "clamped on the way in";
    EXPECT_EQ(f.model.steps()[4].step, editorStep("Z", 99));

    f.model.setSelection(std::nullopt);
    f.model.insert({editorStep("F")});
    EXPECT_EQ(editorNames(f.model).back(), "F");
    EXPECT_EQ(f.model.selection(), f.row(8));

    f.model.setSelection(UUID::random());  // names no row: the end
    f.model.insert({editorStep("G")});
    EXPECT_EQ(editorNames(f.model).back(), "G");

    const auto before = f.model.steps();
    // An empty insert leaves the rows unchanged.
    f.model.insert({});
    EXPECT_EQ(f.model.steps(), before);
}

TEST(MacroEditorModelTest, AddUpdateDuplicateRemove) {
    EditorFixture f;
    // A plug-in becomes a plug-in step with the given placement. A command ignores the placement
    // and gets a count of 1. A negative replace slot such as -4 is clamped to 0.
    f.model.add(ItemRef::plugin("ABC"), PluginPlacement::afterLast());
    EXPECT_EQ(f.model.steps().back().step, MacroStep::plugin("ABC", PluginPlacement::afterLast()));
    f.model.add(ItemRef::command("Edit", "Undo"), PluginPlacement::replace(3));
    EXPECT_EQ(f.model.steps().back().step, MacroStep::item(ItemRef::command("Edit", "Undo"), 1));
    f.model.add(ItemRef::plugin("ABC"), PluginPlacement::replace(-4));
    EXPECT_EQ(f.model.steps().back().step, MacroStep::plugin("ABC", PluginPlacement::replace(0)));

    // Update keeps the row's id, position and the selection.
    f.model.setSelection(f.row(0));
    const UUID second = f.row(1);
    f.model.update(second, editorStep("B", 0));
    EXPECT_EQ(f.model.steps()[1].id, second);
    EXPECT_EQ(f.model.steps()[1].step, editorStep("B", 1));
    EXPECT_EQ(f.model.selection(), f.row(0));

    // Duplicate of the last row: appended, same step, new id, selected.
    const auto last = f.model.steps().back();
    f.model.duplicate(last.id);
    EXPECT_EQ(f.model.steps().back().step, last.step);
    EXPECT_NE(f.model.steps().back().id, last.id);
    EXPECT_EQ(f.model.selection(), f.model.steps().back().id);
    // Duplicating a middle row puts the copy right after the original, here at index 1, and
    // selects it.
    f.model.duplicate(f.row(0));
    EXPECT_EQ(editorNames(f.model).at(1), "A");
    EXPECT_EQ(f.model.selection(), f.row(1));

    // Removing an unselected row keeps the selection; the selected one clears it.
    const auto selected = f.model.selection();
    f.model.remove(f.row(3));
    EXPECT_EQ(f.model.selection(), selected);
    f.model.remove(*selected);
    EXPECT_EQ(f.model.selection(), std::nullopt);
    const auto before = f.model.steps();
    // An unknown id is ignored.
    f.model.remove(UUID::random());
    EXPECT_EQ(f.model.steps(), before);
}

TEST(MacroEditorModelTest, Moves) {
    // An offset move swaps the row with the one at that distance, so B at 1 with +2 trades places
    // with D. A move that would leave the list does nothing, such as +2 from index 3, and the
    // moved row stays selected either way.
    const struct {
        const char* name;
        std::size_t row;
        std::int64_t offset;
        Names expected;
    } byOffset[] = {
        {"first up", 0, -1, {"A", "B", "C", "D", "E"}},
        {"last down", 4, +1, {"A", "B", "C", "D", "E"}},
        {"first down", 0, +1, {"B", "A", "C", "D", "E"}},
        {"last up", 4, -1, {"A", "B", "C", "E", "D"}},
        {"two down from the second", 1, +2, {"A", "D", "C", "B", "E"}},
        {"past the end", 3, +2, {"A", "B", "C", "D", "E"}},
    };
    for (const auto& c : byOffset) {
        EditorFixture f;
        const UUID moved = f.row(c.row);
        f.model.setSelection(moved);
        f.model.move(moved, c.offset);
        EXPECT_EQ(editorNames(f.model), c.expected) << c.name;
        EXPECT_EQ(f.model.selection(), moved) << c.name;
    }

    // destination is an insertion point in the original order. For example {0, 2} to 4 lifts A and
    // C and places them before E, giving B D A C E. An offset past the end, such as 9, is ignored.
    const struct {
        std::set<std::size_t> offsets;
        std::size_t destination;
        Names expected;
    } dragged[] = {
        {{0}, 5, {"B", "C", "D", "E", "A"}},
        {{4}, 0, {"E", "A", "B", "C", "D"}},
        {{0, 2}, 4, {"B", "D", "A", "C", "E"}},
        {{1, 3}, 1, {"A", "B", "D", "C", "E"}},
        {{3, 4}, 1, {"A", "D", "E", "B", "C"}},
        {{2}, 2, {"A", "B", "C", "D", "E"}},
        {{9}, 0, {"A", "B", "C", "D", "E"}},
    };
    for (const auto& c : dragged) {
        EditorFixture f;
        f.model.move(c.offsets, c.destination);
        EXPECT_EQ(editorNames(f.model), c.expected) << c.destination;
    }
}

TEST(MacroEditorModelTest, RevertRestoresTheSavedMacroWithNewRows) {
    EditorFixture f;
    // Keeps the edited-from rows so the loop below can show that revert gives every row a fresh
    // id.
    const auto oldIDs = f.model.steps();
    f.model.setName("Other");
    f.model.remove(f.row(0));
    f.model.setSelection(f.row(0));
    f.model.insert({editorStep("X")});
    ASSERT_TRUE(f.model.isDirty());

    // Revert restores the saved name and steps and clears the selection.
    f.model.revert();
    EXPECT_EQ(f.model.name(), "Five");
    EXPECT_EQ(f.model.macro(), f.saved);
    EXPECT_FALSE(f.model.isDirty());
    EXPECT_EQ(f.model.selection(), std::nullopt);
    for (std::size_t i = 0; i < oldIDs.size(); ++i) EXPECT_NE(f.model.steps()[i].id, oldIDs[i].id);
}

}  // namespace
}  // namespace vexmoor
