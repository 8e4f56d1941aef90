// The Macros tab drawn offscreen over the preview engine: the list order,
// the buttons and both questions, the editor's controls and notes, the step
// rows, and review images of each (build/screenshots/macros-*.png).
#include "Vexmoor/Settings/MacrosTabModel.hpp"
#include "Vexmoor/Settings/widgets/MacroEditorView.hpp"
#include "Vexmoor/Settings/widgets/MacroStepRow.hpp"
#include "Vexmoor/Settings/widgets/MacrosTab.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Catalog/Catalog.hpp"
#include "Vexmoor/Controls/widgets/BusyIndicator.hpp"
#include "Vexmoor/Controls/widgets/ItemSearchFieldView.hpp"
#include "Vexmoor/Controls/widgets/SymbolButton.hpp"
#include "Vexmoor/Settings/SettingsReviewImages.hpp"
#include "Vexmoor/Settings/SettingsTestKit.hpp"
#include "Vexmoor/Settings/widgets/SettingNote.hpp"
#include "support/EventTurns.hpp"
#include "support/ReviewImages.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>


namespace vexmoor {
namespace {

using Switch = MacrosTabModel::PendingSwitch;
// Key of the catalog's first command, so an item step built from it resolves. Steps naming
// ("Edit", "Gone") find no command in the catalog and count as missing.
const CommandKey macrosViewUndo{"Edit", "Undo"};

// The tab at the settings window's content size over the preview engine,
// with a catalog of a command, an effect and an instrument.
struct MacrosViewRig {
    // Work the tab posts here runs only when a test calls runUntilIdle, so a test can look at the
    // state between starting a call and its result.
    ManualExecutor executor;
    // Shared with the model, and driven directly by tests through setRecordingSteps, notify, and
    // hold and release, to stand for engine events.
    std::shared_ptr<PreviewEngine> preview = std::make_shared<PreviewEngine>();
    settingskit::KitSystem system;
    std::shared_ptr<SettingsModel> model;
    std::unique_ptr<MacrosTab> tab;

    // The preview gets its catalog, macros and slot count before the model is made and started.
    // The tab is then shown at 670×560, and events are settled so layouts are done before any test
    // reads geometry.
    explicit MacrosViewRig(std::vector<UserMacro> macros = {}) {
        Catalog catalog;
        // Two commands, one with a shortcut; FX1 is tagged as an effect and SYN1 as an instrument.
        // The step tests rely on these to get the four-choice effect picker and the two-choice
        // instrument picker.
        catalog.commands.push_back(Command::make(1, {"Edit", "Undo"}, "Undo", {"Command+Z"}));
        catalog.commands.push_back(Command::make(2, {"Transport", "Start"}, "Start", {}));
        catalog.plugins.push_back(Plugin::make("FX1", "Echo", "Maker", {"Fx", "Delay"}, PluginFormat::vst3));
        catalog.plugins.push_back(Plugin::make("SYN1", "Synth", "Maker", {"Instrument"}, PluginFormat::vst3));
        preview->setCatalog(catalog);
        preview->setMacros(std::move(macros));
        // Eight insert slots; "Slot 8" is the highest slot value the step tests show.
        preview->setInsertSlotCount(8);
        model = SettingsModel::make(preview, system.make(), KeyComboFormatter{});
        model->start();
        tab = std::make_unique<MacrosTab>(model, executor);
        tab->resize(670, 560);
        tab->show();
        test::settleEvents();
    }
    // The tab goes first and events are settled while the model and preview still live, so
    // deferred deletions the tab leaves behind run against live objects.
    ~MacrosViewRig() {
        tab.reset();
        test::settleEvents();
    }
    MacrosTabModel& state() { return model->macrosTab(); }
    MacroEditorView& editor() { return *tab->editorView(); }
    // Order comes from MacrosTab::listed over the model's macros, that is, the order the tab
    // shows, read without going through the list widget.
    std::vector<std::string> listedNames() const {
        std::vector<std::string> names;
        for (const UserMacro& m : MacrosTab::listed(model->macros())) names.push_back(m.name);
        return names;
    }
    // Finds the dialog's button by its text. The result is null if no push button reads so, which
    // is why several tests assert it before clicking.
    static QPushButton* button(QMessageBox& dialog, const char* text) {
        return qobject_cast<QPushButton*>(settingskit::buttonReading(dialog, QString::fromUtf8(text)));
    }
    // Precondition: index is a row of the open editor's step list whose item widget is a
    // MacroStepRow.
    MacroStepRow& row(int index) {
        auto& list = editor().stepList();
        return *dynamic_cast<MacroStepRow*>(list.itemWidget(list.item(index)));
    }
    void save(QWidget& widget, const char* name) const {
        test::saveReviewImage(widget, name);
    }
};

// Each call gets a fresh random id, so two macros with equal names stay distinct. The default
// single 100 ms wait gives the macro a step, so it has no "add a step" problem.
UserMacro macrosViewMacro(std::string name, std::vector<MacroStep> steps = {MacroStep::wait(100)}) {
    return UserMacro{.id = UUID::random(), .name = std::move(name), .steps = std::move(steps)};
}

// Names sort case-insensitively, with digit runs compared as numbers: "a9" comes before "a10", and
// "b" before "Broken". "same" and "Same" compare equal and keep their input order, since `second`
// was given before `first`.
TEST(MacrosTabViewTest, TheListIsInNaturalOrderAndStableForEqualNames) {
    UserMacro first = macrosViewMacro("Same");
    UserMacro second = macrosViewMacro("same");
    UserMacro broken = macrosViewMacro("Broken", {MacroStep::item(ItemRef::command("Edit", "Gone"), 1),
                                                  MacroStep::wait(10)});
    MacrosViewRig rig({macrosViewMacro("b"), macrosViewMacro("A"), second, macrosViewMacro("a10"), first,
                       macrosViewMacro("a9"), broken});
    EXPECT_EQ(rig.listedNames(), (std::vector<std::string>{"A", "a9", "a10", "b", "Broken", "same", "Same"}));
    EXPECT_EQ(rig.tab->macroList().count(), 7);
    // A macro whose step names an unknown command is still listed in order; only its missing-steps
    // flag differs.
    EXPECT_TRUE(rig.state().hasMissingSteps(broken));
    // Nothing is opened at start, so the empty state shows beside seven rows, and Duplicate and
    // Delete stay off.
    EXPECT_TRUE(rig.tab->showsEmptyState());
    EXPECT_FALSE(rig.tab->duplicateButton().isEnabled());
    EXPECT_FALSE(rig.tab->deleteButton().isEnabled());
    rig.save(*rig.tab, "macros-list.png");

    MacrosViewRig empty;
    EXPECT_EQ(empty.tab->macroList().count(), 0);
    EXPECT_TRUE(empty.tab->showsEmptyState());
    empty.save(*empty.tab, "macros-empty.png");
}

// Pixels of a label as drawn that are plainly red (the missing colour), not
// merely warm anti-aliasing of black or grey text.
int macrosViewRedPixels(QWidget& widget) {
    // Renders the label as it would be drawn, so colour comes from real pixels rather than from
    // palette settings.
    const QImage image = widget.grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The red channel must be above 150 and at least 80 above both green and blue. (200,
            // 90, 90) counts; (160, 120, 110) does not, since 160 − 120 = 40.
            if (c.red() > 150 && c.red() - c.green() > 80 && c.red() - c.blue() > 80) ++red;
        }
    return red;
}

TEST(MacrosTabViewTest, AMacroWithMissingStepsHasItsTitleDrawnRedInTheList) {
    UserMacro broken = macrosViewMacro("Broken", {MacroStep::item(ItemRef::command("Edit", "Gone"), 1),
                                                  MacroStep::wait(10)});
    MacrosViewRig rig({macrosViewMacro("Drums"), broken});
    QListWidget& list = rig.tab->macroList();
    ASSERT_EQ(list.count(), 2);
    struct Row {
        const char* title;
        const char* subtitle;
        bool red;
    };
    // The row label sits on the list's base colour: its title must still
    // follow the row's own colours, the subtitle stays secondary.
    for (const Row& row : {Row{"Broken", "Steps: 2", true}, Row{"Drums", "Steps: 1", false}}) {
        SCOPED_TRACE(row.title);
        QLabel* title = nullptr;
        QLabel* subtitle = nullptr;
        // Stops at the first row holding the title. The subtitle is searched only in that same
        // row, so the two labels belong to one macro.
        for (int i = 0; i < list.count() && !title; ++i) {
            const auto labels = list.itemWidget(list.item(i))->findChildren<QLabel*>();
            for (QLabel* label : labels)
                if (label->text() == QString::fromUtf8(row.title)) title = label;
            for (QLabel* label : labels)
                if (title && label->text() == QString::fromUtf8(row.subtitle)) subtitle = label;
        }
        ASSERT_NE(title, nullptr);
        ASSERT_NE(subtitle, nullptr);
        // Only the broken macro's title has any red; no subtitle ever does.
        EXPECT_EQ(macrosViewRedPixels(*title) > 0, row.red);
        EXPECT_EQ(macrosViewRedPixels(*subtitle), 0);
        // Secondary text is lighter than the title's primary colour.
        if (!row.red) {
            // Lowest grey level over all pixels, that is, the darkest ink drawn; lower means
            // darker text.
            const auto darkest = [](QWidget& w) {
                const QImage image = w.grab().toImage();
                int least = 255;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) least = std::min(least, qGray(image.pixel(x, y)));
                return least;
            };
            EXPECT_LT(darkest(*title), darkest(*subtitle));
        }
    }
}

TEST(MacrosTabViewTest, FocusMakesNoRowCurrentWhileNoMacroIsOpen) {
    UserMacro drums = macrosViewMacro("Drums");
    MacrosViewRig rig({macrosViewMacro("Bass"), drums});
    QListWidget& list = rig.tab->macroList();
    // Moving focus away and back with a Tab reason makes the list take focus as it would from the
    // keyboard. That is the case where a list may make its first row current.
    const auto refocus = [&] {
        rig.tab->newButton().setFocus(Qt::TabFocusReason);
        test::settleEvents();
        list.setFocus(Qt::TabFocusReason);
        test::settleEvents();
        ASSERT_TRUE(list.hasFocus());
    };
    refocus();
    // No macro is open, so gaining focus leaves no current or selected row and opens nothing.
    EXPECT_FALSE(list.currentIndex().isValid());
    EXPECT_TRUE(list.selectedItems().isEmpty());
    EXPECT_EQ(rig.state().editor(), nullptr);

    // The keyboard still starts at the top of the list.
    QTest::keyClick(&list, Qt::Key_Down);
    test::settleEvents();
    ASSERT_NE(rig.state().editor(), nullptr);
    EXPECT_EQ(rig.state().editor()->name(), "Bass");

    // With a macro open, focus keeps its row current and selected.
    rig.state().requestSwitch(Switch::macro(drums.id));
    test::settleEvents();
    refocus();
    EXPECT_EQ(list.currentRow(), 1);
    ASSERT_EQ(list.selectedItems().size(), 1);
    EXPECT_EQ(list.row(list.selectedItems().front()), 1);
}

TEST(MacrosTabViewTest, ClickingRowsSwitchesOrAsksAboutUnsavedChanges) {
    UserMacro drums = macrosViewMacro("Drums");
    UserMacro bass = macrosViewMacro("Bass");
    MacrosViewRig rig({drums, bass});
    // Bass sorts first, so row 1 is Drums even though Drums was given first.
    rig.tab->macroList().setCurrentRow(1);  // Drums, after Bass
    test::settleEvents();
    ASSERT_NE(rig.tab->editorView(), nullptr);
    EXPECT_EQ(rig.state().editor()->id(), drums.id);
    EXPECT_TRUE(rig.tab->duplicateButton().isEnabled());

    // Appending " 2" leaves unsaved edits, with the name reading "Drums 2", as the dialog text
    // shows.
    QTest::keyClicks(&rig.editor().nameField(), " 2");
    test::settleEvents();
    // With unsaved edits the row change does not switch. It opens the question instead, and the
    // editor keeps Drums.
    rig.tab->macroList().setCurrentRow(0);
    test::settleEvents();
    EXPECT_EQ(rig.state().editor()->id(), drums.id);
    EXPECT_EQ(rig.tab->macroList().currentRow(), 1);  // the highlight stays
    QMessageBox* dialog = rig.tab->unsavedChangesDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), "Save the changes to “Drums 2”?");
    test::saveReviewImage(*rig.tab, *dialog, "macros-unsaved-dialog.png");
    // Neither key loses the edits: Return saves, Escape cancels.
    ASSERT_NE(MacrosViewRig::button(*dialog, "Cancel"), nullptr);
    EXPECT_EQ(dialog->defaultButton(), MacrosViewRig::button(*dialog, "Save"));
    EXPECT_EQ(dialog->escapeButton(), MacrosViewRig::button(*dialog, "Cancel"));

    // Discarding completes the pending switch to Bass and drops the edits, so the stored macro
    // keeps its old name.
    MacrosViewRig::button(*dialog, "Discard Changes")->click();
    test::settleEvents();
    EXPECT_EQ(rig.state().editor()->id(), bass.id);
    EXPECT_FALSE(rig.state().pendingSwitch());
    EXPECT_EQ(rig.tab->unsavedChangesDialog(), nullptr);
    EXPECT_EQ(rig.model->macros().front().name, "Drums");

    // New: no row highlighted; Duplicate and Delete have nothing to act on.
    rig.tab->newButton().click();
    test::settleEvents();
    EXPECT_EQ(rig.tab->macroList().currentRow(), -1);
    EXPECT_FALSE(rig.tab->deleteButton().isEnabled());
}

TEST(MacrosTabViewTest, DeletingAsksFirstAndDismissingKeepsTheMacro) {
    UserMacro drums = macrosViewMacro("Drums");
    MacrosViewRig rig({drums});
    // Asks as the row's own delete action would, without selecting the row first; the macro stays
    // until answered.
    rig.tab->askToDeleteRow(0);
    test::settleEvents();
    QMessageBox* dialog = rig.tab->deletionDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), "Delete the macro “Drums”?");
    EXPECT_EQ(rig.model->macros().size(), 1u);
    test::saveReviewImage(*rig.tab, *dialog, "macros-delete-dialog.png");
    // Return presses the safe button: nothing is deleted.
    EXPECT_EQ(dialog->defaultButton(), MacrosViewRig::button(*dialog, "Cancel"));
    // Return hits the default Cancel, which clears the pending deletion.
    QTest::keyClick(dialog, Qt::Key_Return);
    test::settleEvents();
    EXPECT_FALSE(rig.state().macroPendingDeletion());
    EXPECT_EQ(rig.model->macros().size(), 1u);

    rig.tab->macroList().setCurrentRow(0);
    test::settleEvents();
    // The Delete button path needs the row selected first, which is why setCurrentRow precedes it.
    rig.tab->deleteButton().click();
    test::settleEvents();
    ASSERT_NE(rig.tab->deletionDialog(), nullptr);
    MacrosViewRig::button(*rig.tab->deletionDialog(), "Delete")->click();
    test::settleEvents();
    EXPECT_TRUE(rig.model->macros().empty());
    EXPECT_TRUE(rig.tab->showsEmptyState());
}

TEST(MacrosTabViewTest, ANewMacroShowsItsProblemsAndDisabledActions) {
    MacrosViewRig rig;
    // An unnamed macro with no steps can be neither run, reverted nor saved, and shows both of its
    // problems as warning notes.
    rig.tab->newButton().click();
    test::settleEvents();
    MacroEditorView& editor = rig.editor();
    EXPECT_FALSE(editor.testButton().isEnabled());
    EXPECT_EQ(editor.testButton().toolTip(), "Runs the macro in Cubase now.");
    EXPECT_FALSE(editor.revertButton().isEnabled());
    EXPECT_FALSE(editor.saveButton().isEnabled());
    const auto notes = editor.notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(static_cast<SettingNote*>(notes[0])->text(), "Give the macro a name.");
    EXPECT_EQ(static_cast<SettingNote*>(notes[1])->text(), "Add at least one step.");
    EXPECT_EQ(static_cast<SettingNote*>(notes[0])->style(), SettingNote::Style::warning);
    rig.save(*rig.tab, "macros-editor-problems.png");

    // Waits go after the previous addition; a slot action after the selection.
    editor.insertWaitButton().click();
    editor.insertWaitButton().click();
    rig.state().editor()->setSelection(rig.state().editor()->steps().front().id);
    editor.slotActionButton().menu()->actions().at(3)->trigger();
    test::settleEvents();
    const auto& steps = rig.state().editor()->steps();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[1].step, MacroStep::slot(SlotAction::clear, 1));
    EXPECT_EQ(rig.state().editor()->selection(), steps[1].id);
    EXPECT_EQ(rig.editor().stepList().currentRow(), 1);

    // Ctrl+S saves once the name is given; a missing step does not block it.
    rig.state().add(ItemRef::command("Edit", "Gone"));
    QTest::keyClicks(&rig.editor().nameField(), "Waits");
    test::settleEvents();
    EXPECT_TRUE(rig.editor().saveButton().isEnabled());
    ASSERT_EQ(rig.editor().notes().size(), 1u);
    EXPECT_EQ(static_cast<SettingNote*>(rig.editor().notes()[0])->style(), SettingNote::Style::problem);
    // The tab is made the active window so the Ctrl+S key sequence reaches a window-level shortcut
    // in an offscreen run.
    QApplication::setActiveWindow(rig.tab.get());
    rig.editor().nameField().setFocus();
    QTest::keySequence(&rig.editor().nameField(), QKeySequence(Qt::CTRL | Qt::Key_S));
    test::settleEvents();
    ASSERT_EQ(rig.model->macros().size(), 1u);
    EXPECT_EQ(rig.model->macros().front().name, "Waits");
    // Once saved, the macro can be run, so the test button turns on.
    EXPECT_TRUE(rig.editor().testButton().isEnabled());
}

TEST(MacrosTabViewTest, TheSearchLeavesOutAppActionsAndTheMacroItself) {
    UserMacro drums = macrosViewMacro("Drums");
    UserMacro other = macrosViewMacro("Drums Other");
    MacrosViewRig rig({drums, other});
    rig.state().requestSwitch(Switch::macro(drums.id));
    test::settleEvents();
    // "drums" matches both macros; the one open in the editor is left out, so only the other is
    // offered as a macro item.
    QTest::keyClicks(&rig.editor().searchField().field(), "drums");
    test::settleEvents();
    const auto& rows = rig.editor().searchField().listedRows();
    EXPECT_EQ(rows, (std::vector<ItemRef>{ItemRef::macro(other.id)}));
    rig.editor().searchField().field().clear();
    // A query that only app actions would answer lists nothing.
    QTest::keyClicks(&rig.editor().searchField().field(), "quit");
    test::settleEvents();
    EXPECT_TRUE(rig.editor().searchField().listedRows().empty());
}

TEST(MacrosTabViewTest, EachStepKindHasItsRowAndControls) {
    // Rows by index: 0 Undo ×1; 1 effect after the last slot; 2 instrument in slot 0 if empty; 3
    // clear slot 1; 4 wait 0 ms; 5 missing command ×99.
    UserMacro all = macrosViewMacro(
        "Every step", {MacroStep::item(ItemRef::command(macrosViewUndo), 1),
                       MacroStep::plugin("FX1", PluginPlacement::afterLast()),
                       MacroStep::plugin("SYN1", PluginPlacement::ifEmpty(0)), MacroStep::slot(SlotAction::clear, 1),
                       MacroStep::wait(0), MacroStep::item(ItemRef::command("Edit", "Gone"), 99)});
    MacrosViewRig rig({all});
    rig.state().requestSwitch(Switch::macro(all.id));
    test::settleEvents();
    // Widened so every row's controls have room before positions are compared.
    rig.tab->resize(900, 640);
    test::settleEvents();
    rig.save(*rig.tab, "macros-steps.png");

    // The pickers of every kind and a wait's value stand in one column under
    // the labels, the values of the item steps in another.
    const auto left = [&](QWidget& w) { return w.mapTo(rig.tab.get(), QPoint(0, 0)).x(); };
    const auto right = [&](QWidget& w) { return w.mapTo(rig.tab.get(), QPoint(w.width(), 0)).x(); };
    EXPECT_EQ(left(rig.row(1).placementPicker()->choices()), left(*rig.row(3).actionPicker()));
    EXPECT_EQ(left(rig.row(2).placementPicker()->choices()), left(*rig.row(3).actionPicker()));
    EXPECT_EQ(left(*rig.row(4).stepper()), left(*rig.row(3).actionPicker()));
    EXPECT_EQ(right(*rig.row(5).stepper()), right(*rig.row(0).stepper()));
    for (int row = 1; row < 6; ++row)
        EXPECT_EQ(left(rig.row(row).reorderButtons()), left(rig.row(0).reorderButtons())) << row;

    // Times stop at 1 and 99; a wait at 0 goes up by 100.
    EXPECT_EQ(rig.row(0).stepper()->labelText(), "× 1");
    EXPECT_FALSE(rig.row(0).stepper()->downButton().isEnabled());
    EXPECT_FALSE(rig.row(5).stepper()->upButton().isEnabled());
    EXPECT_FALSE(rig.row(4).stepper()->downButton().isEnabled());
    // 0 + 100 = 100, shown as "100 ms".
    rig.row(4).stepper()->upButton().click();
    test::settleEvents();
    EXPECT_EQ(rig.state().editor()->steps()[4].step, MacroStep::wait(100));
    EXPECT_EQ(rig.row(4).stepper()->labelText(), "100 ms");

    // The effect's picker shows the long list and no stepper; choosing an
    // empty slot starts on slot 1.
    PlacementPicker* effect = rig.row(1).placementPicker();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->choices().count(), 4);
    EXPECT_EQ(effect->choices().currentText(), "After the last used slot");
    EXPECT_EQ(effect->slotStepper(), nullptr);
    // setCurrentIndex alone does not emit activated, which a user's choice does, so the signal is
    // sent by hand. Choice 2 gives the "if empty" placement starting on slot 1.
    effect->choices().setCurrentIndex(2);
    Q_EMIT effect->choices().activated(2);
    test::settleEvents();
    EXPECT_EQ(rig.state().editor()->steps()[1].step, MacroStep::plugin("FX1", PluginPlacement::ifEmpty(1)));
    ASSERT_NE(rig.row(1).placementPicker()->slotStepper(), nullptr);
    EXPECT_EQ(rig.row(1).placementPicker()->slotStepper()->labelText(), "Slot 1");

    // The instrument offers only two choices, and its empty-slot placement at slot 0 reads as the
    // instrument slot.
    PlacementPicker* instrument = rig.row(2).placementPicker();
    EXPECT_EQ(instrument->choices().count(), 2);
    EXPECT_EQ(instrument->choices().currentText(), "In the instrument slot");

    // Lowering a slot action to slot 0 makes it the instrument's.
    rig.row(3).stepper()->downButton().click();
    test::settleEvents();
    EXPECT_EQ(rig.row(3).stepper()->labelText(), "Instrument");
    EXPECT_FALSE(rig.row(3).stepper()->downButton().isEnabled());

    // Arrows at the ends; duplicate below; delete.
    EXPECT_FALSE(rig.row(0).reorderButtons().upButton().isEnabled());
    EXPECT_FALSE(rig.row(5).reorderButtons().downButton().isEnabled());
    // The copy goes in right after the original at index 1 and becomes the selection, making seven
    // steps.
    rig.row(0).duplicateButton().click();
    test::settleEvents();
    EXPECT_EQ(rig.state().editor()->steps().size(), 7u);
    EXPECT_EQ(rig.state().editor()->selection(), rig.state().editor()->steps()[1].id);
    // Deleting the selected copy brings the count back to six and leaves no selection.
    rig.row(1).deleteButton().click();
    test::settleEvents();
    EXPECT_EQ(rig.state().editor()->steps().size(), 6u);
    EXPECT_FALSE(rig.state().editor()->selection());
}

// A stored value outside the range shows as it is; a step brings it to the
// nearest end, and the button pointing further out is off.
TEST(MacrosTabViewTest, AStepperShowsAValueOutsideItsRangeAsStored) {
    // Each case: the stored value, which button to press, the label shown, both buttons' states,
    // and the value the change callback gets. An empty optional means no change.
    struct Case {
        std::int64_t value;
        bool down;  // press "−" rather than "+"
        QString label;
        bool downEnabled, upEnabled;
        std::optional<std::int64_t> changedTo;
    };
    // 12 is above the top of 8: it reads "Slot 12", and "−" jumps to 8, not 11. −3 is below 0: "+"
    // jumps to 0. 8 is at the top, so "−" steps normally to 7.
    const std::vector<Case> cases = {
        {12, true, "Slot 12", true, false, 8},
        {-3, false, "Slot -3", false, true, 0},
        {8, true, "Slot 8", true, false, 7},
    };
    for (const auto& c : cases) {
        std::optional<std::int64_t> changed;
        // Value, lowest 0, highest 8, step 1, label text, and change callback.
        ValueStepper stepper(
            c.value, 0, 8, 1, [](std::int64_t v) { return "Slot " + std::to_string(v); },
            [&](std::int64_t v) { changed = v; });
        EXPECT_EQ(stepper.labelText(), c.label) << c.value;
        EXPECT_EQ(stepper.downButton().isEnabled(), c.downEnabled) << c.value;
        EXPECT_EQ(stepper.upButton().isEnabled(), c.upEnabled) << c.value;
        (c.down ? stepper.downButton() : stepper.upButton()).click();
        EXPECT_EQ(changed, c.changedTo) << c.value;
    }
}

TEST(MacrosTabViewTest, DraggingARowMovesTheStep) {
    UserMacro macro = macrosViewMacro("Order", {MacroStep::wait(100), MacroStep::wait(200), MacroStep::wait(300)});
    MacrosViewRig rig({macro});
    rig.state().requestSwitch(Switch::macro(macro.id));
    test::settleEvents();
    // What a drop of the first row below the last does to the list's rows.
    ASSERT_TRUE(rig.editor().stepList().model()->moveRow(QModelIndex(), 0, QModelIndex(), 3));
    test::settleEvents();
    const auto& steps = rig.state().editor()->steps();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].step, MacroStep::wait(200));
    EXPECT_EQ(steps[2].step, MacroStep::wait(100));
    // The row widget at the new place shows the moved step.
    EXPECT_EQ(rig.row(2).stepper()->labelText(), "100 ms");
}

// The list and the steps in the dark, a missing macro selected and a step
// selected: the selection's colours over both lists.
TEST(MacrosTabViewTest, StepsInTheDarkAppearance) {
    // The inner block ends the rig while the dark appearance is still set, so the tab is torn down
    // before the appearance object goes.
    const settingskit::ReviewAppearance shown(Appearance::dark);
    {
        UserMacro all = macrosViewMacro(
            "Every step", {MacroStep::item(ItemRef::command(macrosViewUndo), 1),
                           MacroStep::plugin("FX1", PluginPlacement::replace(2)), MacroStep::slot(SlotAction::clear, 1),
                           MacroStep::wait(250), MacroStep::item(ItemRef::command("Edit", "Gone"), 2)});
        MacrosViewRig rig({all, macrosViewMacro("Vocal prep")});
        rig.state().requestSwitch(Switch::macro(all.id));
        test::settleEvents();
        rig.tab->resize(900, 560);
        // Row 3 is the 250 ms wait.
        rig.editor().stepList().setCurrentRow(3);
        test::settleEvents();
        // The selected row's symbols take the selection's colour.
        EXPECT_TRUE(dynamic_cast<SymbolButton&>(rig.row(3).deleteButton()).isOnSelection());
        EXPECT_FALSE(dynamic_cast<SymbolButton&>(rig.row(2).deleteButton()).isOnSelection());
        rig.save(*rig.tab, "macros-steps-dark.png");

        // Captures the deletion question in dark, then cancels so nothing is removed.
        rig.tab->askToDeleteRow(0);
        test::settleEvents();
        ASSERT_NE(rig.tab->deletionDialog(), nullptr);
        test::saveReviewImage(*rig.tab, *rig.tab->deletionDialog(), "macros-delete-dialog-dark.png");
        MacrosViewRig::button(*rig.tab->deletionDialog(), "Cancel")->click();
        test::settleEvents();
    }
}

// Every row of every kind of step holds its controls whole and apart, in
// the editor at the settings window's first width and at its narrowest.
TEST(MacrosTabViewTest, StepRowsFitTheEditorAtTheWindowsWidths) {
    // The widest value of each kind: ×99, slot 8 for both effect and slot action, and 10000 ms.
    UserMacro all = macrosViewMacro(
        "Every step", {MacroStep::item(ItemRef::command(macrosViewUndo), 99),
                       MacroStep::plugin("FX1", PluginPlacement::replace(8)),
                       MacroStep::plugin("SYN1", PluginPlacement::afterLast()), MacroStep::slot(SlotAction::toggleEditor, 8),
                       MacroStep::wait(10000)});
    MacrosViewRig rig({all});
    // The settle inside the loop also completes this switch before rows are read.
    rig.state().requestSwitch(Switch::macro(all.id));
    for (const int width : {settingskit::firstTabWidth, settingskit::narrowestTabWidth}) {
        SCOPED_TRACE(width);
        rig.tab->resize(width, 560);
        test::settleEvents();
        for (int index = 0; index < 5; ++index) {
            SCOPED_TRACE(index);
            MacroStepRow& row = rig.row(index);
            // A row wider than the viewport would be cut at the list's right edge.
            EXPECT_LE(row.width(), rig.editor().stepList().viewport()->width()) << "cut at the list's edge";
            std::vector<std::pair<QWidget*, QRect>> controls;
            // Only visible buttons, pickers and labels are kept, with their rectangles in row
            // coordinates. Container widgets are left out, since they hold the others.
            for (QWidget* control : row.findChildren<QWidget*>()) {
                if (!control->isVisibleTo(&row)) continue;
                if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QComboBox*>(control) &&
                    !qobject_cast<QLabel*>(control))
                    continue;
                controls.emplace_back(control, QRect(control->mapTo(&row, QPoint(0, 0)), control->size()));
            }
            // At the window's first width a picker shows its choices whole.
            if (width == settingskit::firstTabWidth) {
                for (auto* picker : row.findChildren<QComboBox*>())
                    EXPECT_GE(picker->width(), std::min(picker->sizeHint().width(), 200))
                        << picker->currentText().toStdString();
            }
            for (std::size_t i = 0; i < controls.size(); ++i) {
                const auto& [control, place] = controls[i];
                // Every control lies whole inside its row.
                EXPECT_TRUE(row.rect().contains(place)) << control->metaObject()->className();
                for (std::size_t j = i + 1; j < controls.size(); ++j) {
                    const auto& [other, otherPlace] = controls[j];
                    // A control inside another, such as a label in a button, overlaps it by design
                    // and is not compared.
                    if (control->isAncestorOf(other) || other->isAncestorOf(control)) continue;
                    EXPECT_FALSE(place.intersects(otherPlace))
                        << control->metaObject()->className() << " over " << other->metaObject()->className();
                }
            }
        }
    }
}

// The macro column keeps its width where the editor has room beside it. In
// a narrower window it gives up what the add-step search needs to show its
// whole prompt, and no more, down to its narrowest; open macro or not, so
// opening one moves nothing.
TEST(MacrosTabViewTest, TheMacroColumnNarrowsOnlyWhereTheSearchPromptNeedsTheRoom) {
    // Two rigs with the same macro, one with it open and one showing the empty state, so the
    // column's width can be compared with and without an editor.
    const UserMacro macro = macrosViewMacro("Drums");
    MacrosViewRig closed({macro});
    MacrosViewRig open({macro});
    open.state().requestSwitch(Switch::macro(macro.id));
    test::settleEvents();
    ASSERT_TRUE(open.tab->editorView());
    ASSERT_TRUE(closed.tab->showsEmptyState());
    enum class Prompt { withRoomToSpare, justWhole, cut };
    struct Case {
        int tabWidth;
        int narrowestColumn;
        int widestColumn;
        Prompt prompt;
    };
    constexpr int narrowest = MacrosTab::narrowestColumnWidth;
    constexpr int widest = MacrosTab::columnWidth;
    // The tab's width in the window at its first width and at its
    // narrowest, and in one far narrower than the window allows.
    const Case cases[] = {
        {settingskit::firstTabWidth, widest, widest, Prompt::withRoomToSpare},
        {settingskit::narrowestTabWidth, narrowest + 1, widest - 1, Prompt::justWhole},
        {400, narrowest, narrowest, Prompt::cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tabWidth);
        for (MacrosViewRig* rig : {&closed, &open}) rig->tab->resize(c.tabWidth, 560);
        test::settleEvents();
        const int column = open.tab->macroColumn().width();
        // The closed tab's column must match the open one's, so opening a macro shifts nothing.
        EXPECT_EQ(closed.tab->macroColumn().width(), column);
        EXPECT_GE(column, c.narrowestColumn);
        EXPECT_LE(column, c.widestColumn);
        QLineEdit& search = open.editor().searchField().field();
        // The width at which the search field shows its placeholder whole; the cases compare
        // against it.
        const int whole = ItemSearchFieldView::widthShowingWhole(search.placeholderText().toStdString(), search);
        switch (c.prompt) {
        case Prompt::withRoomToSpare: EXPECT_GT(search.width(), whole); break;
        case Prompt::justWhole: EXPECT_EQ(search.width(), whole); break;
        case Prompt::cut: EXPECT_LT(search.width(), whole); break;
        }
        // The list's rows follow the column.
        QListWidget& list = open.tab->macroList();
        // Row widgets are no wider than the list's viewport at any column width.
        EXPECT_LE(list.itemWidget(list.item(0))->width(), list.viewport()->width());
    }
}

// A stepper's label keeps clear of its buttons at the widest value of each
// kind of step, in the editor at the settings window's width, and so does
// the quick action editor's "Times" stepper.
TEST(MacrosTabViewTest, StepperLabelsKeepClearOfTheirButtons) {
    // Widest label of each kind: ×99, slot 0 shown as "Instrument", slot 8, 10000 ms, and the
    // effect's slot 8.
    UserMacro widest = macrosViewMacro(
        "Widest", {MacroStep::item(ItemRef::command(macrosViewUndo), 99), MacroStep::slot(SlotAction::clear, 0),
                   MacroStep::slot(SlotAction::toggleOn, 8), MacroStep::wait(10000),
                   MacroStep::plugin("FX1", PluginPlacement::replace(8))});
    MacrosViewRig rig({widest});
    rig.state().requestSwitch(Switch::macro(widest.id));
    test::settleEvents();
    // Stands alone with the 1 to 99 range of a "Times" stepper. adjustSize gives it its size hint,
    // since no layout sizes it.
    ValueStepper times(
        99, 1, 99, 1, [](std::int64_t n) { return "Times: " + std::to_string(n); }, [](std::int64_t) {});
    times.adjustSize();
    struct Case {
        const char* label;
        ValueStepper* stepper;
    };
    const std::vector<Case> cases = {
        {"× 99", rig.row(0).stepper()},
        {"Instrument", rig.row(1).stepper()},
        {"Slot 8", rig.row(2).stepper()},
        {"10000 ms", rig.row(3).stepper()},
        {"Slot 8", rig.row(4).placementPicker()->slotStepper()},
        {"Times: 99", &times},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NE(c.stepper, nullptr);
        const QLabel& label = c.stepper->label();
        EXPECT_EQ(label.text(), QString::fromUtf8(c.label));
        // The label must be at least its text's advance wide, or the text is cut.
        EXPECT_GE(label.width(), label.fontMetrics().horizontalAdvance(label.text())) << "the text is cut";
        // QRect::right is left + width − 1, so the extra −1 counts the free pixels between them.
        // For example, a label ending at 49 and a button starting at 56 leave a gap of 6.
        const int gap = c.stepper->downButton().geometry().left() - label.geometry().right() - 1;
        EXPECT_GE(gap, ValueStepper::labelGap);
        // Whole within the row's column, not cut at its edge.
        if (QWidget* column = c.stepper->parentWidget(); column && c.stepper != &times) {
            EXPECT_LE(c.stepper->geometry().right(), column->width() - 1);
        }
    }
}

TEST(MacrosTabViewTest, RecordingControlsFollowWhoRecords) {
    UserMacro macro = macrosViewMacro("Rec", {MacroStep::wait(100), MacroStep::wait(200)});
    MacrosViewRig rig({macro});
    rig.state().requestSwitch(Switch::macro(macro.id));
    test::settleEvents();

    // An empty list of recorded steps with no recording started here: the record button turns off,
    // the finish button stays hidden, and one info note shows.
    rig.preview->setRecordingSteps(std::vector<MacroStep>{});
    rig.preview->notify(EngineChange::recording());
    test::settleEvents();
    EXPECT_FALSE(rig.editor().recordButton().isEnabled());
    EXPECT_TRUE(rig.editor().finishRecordingButton().isHidden());
    ASSERT_EQ(rig.editor().notes().size(), 1u);
    EXPECT_EQ(static_cast<SettingNote*>(rig.editor().notes()[0])->style(), SettingNote::Style::info);
    // No recorded steps means no recording, which lets the editor's own recording start below.
    rig.preview->setRecordingSteps(std::nullopt);
    rig.preview->notify(EngineChange::recording());
    test::settleEvents();

    // The first step is selected so that recorded steps go in after it.
    rig.state().editor()->setSelection(rig.state().editor()->steps().front().id);
    rig.editor().recordButton().click();
    test::settleEvents();
    ASSERT_EQ(rig.editor().notes().size(), 1u);
    EXPECT_EQ(static_cast<SettingNote*>(rig.editor().notes()[0])->text(),
              "Recording: run commands in Vexmoor, then stop here. Recorded steps so far: 0");
    // While recording with one recorded step, the record button is hidden; the finish button takes
    // its place.
    rig.preview->setRecordingSteps(std::vector<MacroStep>{MacroStep::slot(SlotAction::toggleOn, 3)});
    rig.preview->notify(EngineChange::recording());
    test::settleEvents();
    EXPECT_TRUE(rig.editor().recordButton().isHidden());
    // The two recording buttons fit the settings window's width: they wrap
    // rather than widen it.
    EXPECT_LE(rig.tab->minimumSizeHint().width(), 670);
    EXPECT_EQ(rig.tab->width(), 670);
    rig.save(*rig.tab, "macros-recording.png");
    // Finishing inserts the recorded step after the selected first step, at index 1, making three
    // steps, and brings the record button back.
    rig.editor().finishRecordingButton().click();
    test::settleEvents();
    const auto& steps = rig.state().editor()->steps();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[1].step, MacroStep::slot(SlotAction::toggleOn, 3));
    EXPECT_FALSE(rig.editor().recordButton().isHidden());
}

TEST(MacrosTabViewTest, WhileATestRunsTheButtonWaitsAndTheProgressShows) {
    UserMacro macro = macrosViewMacro("Run");
    MacrosViewRig rig({macro});
    rig.state().requestSwitch(Switch::macro(macro.id));
    test::settleEvents();
    // The run call is held, so the test stays in progress until released.
    rig.preview->hold(PreviewEngine::Call::run);
    rig.editor().testButton().click();
    // Runs the tab's posted work so the call starts and its in-progress state shows.
    rig.executor.runUntilIdle();
    test::settleEvents();
    EXPECT_FALSE(rig.editor().testButton().isEnabled());
    EXPECT_FALSE(rig.editor().testProgress().isHidden());
    // release returns true when a held run was waiting. Running the executor again delivers the
    // result, which ends the progress, re-enables the button and sets the banner.
    ASSERT_TRUE(rig.preview->release(PreviewEngine::Call::run));
    rig.executor.runUntilIdle();
    test::settleEvents();
    EXPECT_TRUE(rig.editor().testButton().isEnabled());
    EXPECT_TRUE(rig.editor().testProgress().isHidden());
    EXPECT_EQ(rig.model->banner()->text, "“Run” ran.");
}

}  // namespace
}  // namespace vexmoor
