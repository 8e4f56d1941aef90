/*
 * Tests the quick-actions settings tab and its editor model over a preview engine reached through
 * a stub engine that counts calls and can be set to throw. Each test builds a fresh rig whose
 * settings hold two quick actions and whose catalog holds two commands and two plug-ins. It then
 * opens an editor on the tab, edits it and checks several results: the tab's problem text, the
 * action the editor builds, what saveEditor writes into the settings, the close guard and the
 * describe text. Saves go through the engine's updateSettings, so a failure queued on the stub
 * reaches the model's banner while the editor stays open.
 */
#include "Vexmoor/Settings/QuickActionsTabModel.hpp"

#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "Vexmoor/Settings/SettingsTestKit.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vexmoor {
namespace {

using settingskit::FailingEngine;
using settingskit::KitSystem;
using EditorKind = QuickActionEditorModel::Kind;
using QuickRun = QuickAction::Run;
using OpenWithText = QuickAction::OpenWithText;

// Modifier sets that the tests join with | into a KeyCombo's modifiers; the problem rules look at
// which of them a combo carries.
const KeyModifiers quickCmd = KeyModifiers::command();
const KeyModifiers quickCtrl = KeyModifiers::control();
const KeyModifiers quickOpt = KeyModifiers::option();
const KeyModifiers quickShift = KeyModifiers::shift();
// Both combos carry command and control, so they pass the modifier rules; quickF6 is stored on the
// second action, which makes it a clash for any other editor.
const KeyCombo quickF5{.keyCode = 96, .modifiers = quickCmd | quickCtrl};
const KeyCombo quickF6{.keyCode = 97, .modifiers = quickCmd | quickCtrl};
// CommandKey pairs of menu and title that match the two catalog commands; a repeat of quickExport
// is expected to be refused with a dialog message.
const CommandKey quickUndo{"Edit", "Undo"};
const CommandKey quickExport{"File", "Export Audio Mixdown..."};

// A settings model over the preview engine with two stored quick actions,
// a dialog command, a macro ending in it, an effect and an instrument.
struct QuickActionsRig {
    // Catalog, macros and settings are set straight on the preview, and the model sees them
    // through the stub engine built over it.
    std::shared_ptr<PreviewEngine> preview = std::make_shared<PreviewEngine>();
    std::shared_ptr<FailingEngine> engine = std::make_shared<FailingEngine>(preview);
    // Supplies the system services handed to SettingsModel::make through system.make().
    KitSystem system;
    std::shared_ptr<SettingsModel> model;
    // Its text equals a new editor's default text, which the close-guard cases depend on.
    QuickAction first{.id = UUID::random(), .hotkey = quickF5, .action = OpenWithText{"/p "}};
    // Runs Undo once; a QuickRun with only a ref is expected to build with no placement and a
    // count of 1.
    QuickAction second{.id = UUID::random(), .hotkey = quickF6, .action = QuickRun{.ref = ItemRef::command(quickUndo)}};
    // Its last step is the export command, so ProblemOrder expects a repeat of this macro to be
    // refused and named after that command.
    UserMacro exporting{.id = UUID::random(),
                        .name = "Bounce",
                        .steps = {MacroStep::item(ItemRef::command(quickUndo), 1),
                                  MacroStep::item(ItemRef::command(quickExport), 1)}};

    // Everything goes into the preview before the model is made, so the model starts from these
    // two actions, one macro, two commands and two plug-ins.
    QuickActionsRig() {
        Catalog catalog;
        catalog.commands.push_back(Command::make(1, quickUndo, "Undo", {}));
        catalog.commands.push_back(Command::make(2, quickExport, "Export Audio Mixdown", {}));
        catalog.plugins.push_back(Plugin::make("FX1", "Echo", "Maker", {"Fx", "Delay"}, PluginFormat::vst3));
        catalog.plugins.push_back(Plugin::make("SYN1", "Synth", "Maker", {"Instrument", "Synth"}, PluginFormat::vst3));
        preview->setCatalog(catalog);
        preview->setMacros({exporting});
        Settings settings;
        settings.quickActions = {first, second};
        preview->setSettings(settings);
        model = SettingsModel::make(engine, system.make(), KeyComboFormatter{});
    }
    // The tab is owned by the model; each call fetches it again rather than caching it.
    QuickActionsTabModel& tab() { return model->quickActionsTab(); }
    // Builds an editor from a stored action, or an empty one for a new action, installs it on the
    // tab and returns the shared pointer so a test can edit it and compare it with tab().editor().
    std::shared_ptr<QuickActionEditorModel> open(const std::optional<QuickAction>& action = std::nullopt) {
        auto editor = std::make_shared<QuickActionEditorModel>(action);
        tab().setEditor(editor);
        return editor;
    }
};

// A new editor has no shortcut yet, so its first problem is the missing recording and saving it
// must not reach the engine.
TEST(QuickActionsTabModelTest, NewEditorDefaults) {
    QuickActionsRig rig;
    auto editor = rig.open();
    EXPECT_TRUE(editor->isNew());
    EXPECT_EQ(editor->kind(), EditorKind::openWithText);
    EXPECT_EQ(editor->text(), "/p ");
    EXPECT_EQ(editor->times(), 1);
    EXPECT_EQ(editor->slot(), 1);
    EXPECT_EQ(editor->slotAction(), SlotAction::toggleEditor);
    EXPECT_FALSE(editor->hotkey());
    EXPECT_FALSE(editor->quickAction());
    EXPECT_EQ(rig.tab().problem(*editor), "Record a shortcut.");
    EXPECT_FALSE(rig.tab().saveEditor());
    // The count stays 0 because saveEditor stops at the problem before it calls updateSettings.
    EXPECT_EQ(rig.engine->calls["updateSettings"], 0);
}

// The rules in the order they are checked: the first broken one is shown.
TEST(QuickActionsTabModelTest, ProblemOrder) {
    // Each case returns the first problem found, so a case that breaks two rules shows which rule
    // is checked first.
    QuickActionsRig rig;
    // A default Settings supplies the palette's own hotkey for the clash case.
    const Settings defaults;
    struct Case {
        const char* name;
        std::function<void(QuickActionEditorModel&)> setUp;
        std::optional<std::string> problem;
    } cases[] = {
        {"no modifier beats an empty text",
         [](auto& e) {
             // A key code with no modifiers at all, paired with an empty text to show that the
             // modifier rule is checked first.
             e.setHotkey(KeyCombo{.keyCode = 96});
             e.setText("");
         },
         "A shortcut needs a modifier key such as Ctrl or Super."},
        {"option alone", [](auto& e) { e.setHotkey(KeyCombo{96, quickOpt}); },
         "Alt alone cannot make a shortcut. Add Ctrl or Super."},
        {"option and shift", [](auto& e) { e.setHotkey(KeyCombo{96, quickOpt | quickShift}); },
         "Alt and Shift alone cannot make a shortcut. Add Ctrl or Super."},
        {"control alone passes", [](auto& e) { e.setHotkey(KeyCombo{98, quickCtrl}); }, std::nullopt},
        {"control and option pass", [](auto& e) { e.setHotkey(KeyCombo{98, quickCtrl | quickOpt}); }, std::nullopt},
        {"command and shift pass", [](auto& e) { e.setHotkey(KeyCombo{98, quickCmd | quickShift}); }, std::nullopt},
        {"the palette's shortcut, before an empty text",
         [&](auto& e) {
             // Used together with an empty text, so this case expects the clash to be reported
             // before the missing text.
             e.setHotkey(defaults.hotkey);
             e.setText("");
         },
         "Already used to open the palette."},
        {"another quick action's shortcut", [](auto& e) { e.setHotkey(quickF6); }, "Already used by another quick action."},
        {"empty text", [](auto& e) {
             e.setHotkey(KeyCombo{98, quickCtrl});
             e.setText("");
         },
         "Type the text the palette opens with."},
        {"blanks are a text", [](auto& e) {
             e.setHotkey(KeyCombo{98, quickCtrl});
             e.setText("   ");
         },
         std::nullopt},
        {"nothing to run", [](auto& e) {
             e.setHotkey(KeyCombo{98, quickCtrl});
             e.setKind(EditorKind::runItem);
         },
         "Choose what to run."},
        {"a slot action needs nothing more", [](auto& e) {
             e.setHotkey(KeyCombo{98, quickCtrl});
             e.setKind(EditorKind::slotAction);
         },
         std::nullopt},
        {"a dialog command once", [](auto& e) {
             e.setHotkey(KeyCombo{98, quickCtrl});
             e.setKind(EditorKind::runItem);
             e.setRef(ItemRef::command(quickExport));
         },
         std::nullopt},
        {"a dialog command twice", [](auto& e) {
             e.setHotkey(KeyCombo{98, quickCtrl});
             e.setKind(EditorKind::runItem);
             e.setRef(ItemRef::command(quickExport));
             // A count of 1 on the same command passes in the case above, so only a repeat of a
             // dialog command is refused.
             e.setTimes(2);
         },
         "Export Audio Mixdown opens a dialog, so it cannot run several times in a row."},
        {"a macro ending in a dialog, twice", [&](auto& e) {
             e.setHotkey(KeyCombo{98, quickCtrl});
             e.setKind(EditorKind::runItem);
             // The macro itself opens no dialog, but the message names the export command that
             // ends it.
             e.setRef(ItemRef::macro(rig.exporting.id));
             e.setTimes(2);
         },
         "Export Audio Mixdown opens a dialog, so it cannot run several times in a row."},
        {"a plug-in is never repeated", [](auto& e) {
             e.setHotkey(KeyCombo{98, quickCtrl});
             e.setKind(EditorKind::runItem);
             e.setRef(ItemRef::plugin("FX1"));
             // A count of 5 is no problem for a plug-in; the next test shows a plug-in action is
             // always built with a count of 1.
             e.setTimes(5);
         },
         std::nullopt},
    };
    // SCOPED_TRACE attaches each case's name to any failure inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh editor not installed on the tab; problem is called on it directly and still
        // compares its shortcut with the tab's stored actions, so quickF6 counts as a clash.
        QuickActionEditorModel editor;
        c.setUp(editor);
        EXPECT_EQ(rig.tab().problem(editor), c.problem);
    }
}

// One editor holds the fields of every kind at once; the current kind picks which of them go into
// the built action.
TEST(QuickActionsTabModelTest, KindsKeepTheirFieldsAndBuildTheirOwnAction) {
    QuickActionsRig rig;
    auto editor = rig.open();
    editor->setHotkey(KeyCombo{98, quickCtrl});
    editor->setKind(EditorKind::runItem);
    editor->setRef(ItemRef::plugin("FX1"));
    // The editor keeps this placement while another kind is selected and brings it back when
    // runItem is selected again.
    editor->setPlacement(PluginPlacement::replace(3));
    editor->setTimes(5);
    // A plug-in goes with its placement and runs once.
    EXPECT_EQ(editor->action(), (QuickAction::Action{QuickRun{ItemRef::plugin("FX1"), PluginPlacement::replace(3), 1}}));

    // Switching to a slot action leaves the plug-in, placement and count in place for later.
    editor->setKind(EditorKind::slotAction);
    editor->setSlot(-2);
    // The slot of -2 comes out as 0 in the built action, and a slot action takes no placement or
    // count.
    EXPECT_EQ(editor->action(), (QuickAction::Action{QuickRun{ItemRef::slot(SlotAction::toggleEditor, 0)}}));
    // Back to runItem, the earlier ref, placement replace(3) and count 5 are still there.
    editor->setKind(EditorKind::runItem);
    EXPECT_EQ(editor->ref(), ItemRef::plugin("FX1"));
    EXPECT_EQ(editor->placement(), PluginPlacement::replace(3));
    EXPECT_EQ(editor->times(), 5);

    // A command goes without a placement; its count stays within 1…99.
    editor->setRef(ItemRef::command(quickUndo));
    // 150 is above the range, so the built count is 99.
    editor->setTimes(150);
    EXPECT_EQ(editor->action(), (QuickAction::Action{QuickRun{ItemRef::command(quickUndo), std::nullopt, 99}}));

    editor->setKind(EditorKind::slotAction);
    editor->setSlot(2);
    editor->setSlotAction(SlotAction::clear);
    // The editor came from open() with no stored action, so saving appends it and the test reads
    // it with back().
    ASSERT_TRUE(rig.tab().saveEditor());
    EXPECT_EQ(rig.model->settings().quickActions.back().action,
              (QuickAction::Action{QuickRun{ItemRef::slot(SlotAction::clear, 2)}}));

    // Reopened, each kind comes back with its own fields.
    const QuickActionEditorModel slot(rig.model->settings().quickActions.back());
    EXPECT_EQ(slot.kind(), EditorKind::slotAction);
    EXPECT_EQ(slot.slot(), 2);
    EXPECT_EQ(slot.times(), 1);
    // An editor built from a run action keeps the default text "/p " for the text kind it is not
    // using.
    const QuickActionEditorModel run(rig.second);
    EXPECT_EQ(run.kind(), EditorKind::runItem);
    EXPECT_EQ(run.ref(), ItemRef::command(quickUndo));
    EXPECT_EQ(run.text(), "/p ");
}

// The editor starts on firstGap so that every case has to overwrite it: using the default target
// clears the placement, otherwise an instrument gets ifEmpty(0) and an effect gets afterLast().
TEST(QuickActionsTabModelTest, DefaultTarget) {
    struct Case {
        bool uses;
        bool isInstrument;
        std::optional<PluginPlacement> placement;
    } cases[] = {
        {true, true, std::nullopt},
        {true, false, std::nullopt},
        {false, true, PluginPlacement::ifEmpty(0)},
        {false, false, PluginPlacement::afterLast()},
    };
    for (const Case& c : cases) {
        QuickActionEditorModel editor;
        editor.setPlacement(PluginPlacement::firstGap());
        editor.setUsesDefaultTarget(c.uses, c.isInstrument);
        EXPECT_EQ(editor.placement(), c.placement) << c.uses << c.isInstrument;
    }
}

// Saving an editor whose id is already stored replaces that entry where it stands; a new id is
// appended at the end.
TEST(QuickActionsTabModelTest, SaveReplacesInPlaceOrAppends) {
    QuickActionsRig rig;
    // Unchanged: its own shortcut is no clash.
    rig.open(rig.first);
    // The editor still carries quickF5, which the stored first action also holds, yet no clash is
    // reported.
    EXPECT_EQ(rig.tab().problem(*rig.tab().editor()), std::nullopt);
    EXPECT_TRUE(rig.tab().saveEditor());
    // A successful save closes the editor on the tab.
    EXPECT_FALSE(rig.tab().editor());
    // Saving unchanged keeps both entries in their order.
    EXPECT_EQ(rig.model->settings().quickActions, (std::vector{rig.first, rig.second}));

    auto edited = rig.open(rig.first);
    edited->setText("/m ");
    // The size stays 2 and index 0 changes, so the edit replaced first instead of adding a copy.
    EXPECT_TRUE(rig.tab().saveEditor());
    ASSERT_EQ(rig.model->settings().quickActions.size(), 2u);
    EXPECT_EQ(rig.model->settings().quickActions[0].action, (QuickAction::Action{OpenWithText{"/m "}}));

    // A new editor gets its own id at construction, and the stored entry takes that id.
    auto fresh = rig.open();
    fresh->setHotkey(KeyCombo{98, quickCtrl});
    // Blanks count as text, so the save passes and the blanks are stored as typed.
    fresh->setText("   ");
    EXPECT_TRUE(rig.tab().saveEditor());
    ASSERT_EQ(rig.model->settings().quickActions.size(), 3u);
    EXPECT_EQ(rig.model->settings().quickActions[2].id, fresh->id());
    EXPECT_EQ(rig.model->settings().quickActions[2].action, (QuickAction::Action{OpenWithText{"   "}}));
}

// Closing the window drops the tab model: an open editor that would not
// build what is stored holds the close, shows the Quick Actions tab and
// stays open with its fields for the user's Save or Cancel.
TEST(QuickActionsTabModelTest, TheCloseGuardHoldsAnUnsavedEditor) {
    // Each case gets its own rig, and holds says whether the editor counts as unsaved work that
    // keeps the window open.
    struct Case {
        const char* name;
        bool fromStored;
        std::function<void(QuickActionsRig&, QuickActionEditorModel&)> edit;
        bool holds;
    } cases[] = {
        {"a new editor untouched", false, [](auto&, auto&) {}, false},
        {"a new editor with a shortcut", false, [](auto&, auto& e) { e.setHotkey(KeyCombo{98, quickCtrl}); }, true},
        {"a new editor with another text", false, [](auto&, auto& e) { e.setText("/m "); }, true},
        {"a new editor on a slot action", false, [](auto&, auto& e) { e.setKind(EditorKind::slotAction); }, true},
        {"a stored action untouched", true, [](auto&, auto&) {}, false},
        {"another kind and back", true,
         [](auto&, auto& e) {
             // Running through another kind and back leaves the editor building the same action as
             // the stored one, so nothing is unsaved.
             e.setKind(EditorKind::runItem);
             e.setRef(ItemRef::command(quickUndo));
             e.setKind(EditorKind::openWithText);
         },
         false},
        {"another text", true, [](auto&, auto& e) { e.setText("/m "); }, true},
        {"the shortcut cleared", true, [](auto&, auto& e) { e.setHotkey(std::nullopt); }, true},
        {"its stored action is gone", true, [](auto& rig, auto&) { rig.tab().remove(rig.first); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuickActionsRig rig;
        // With no editor open, nothing holds the close.
        EXPECT_TRUE(rig.model->shouldClose()) << "no editor open";
        auto editor = c.fromStored ? rig.open(rig.first) : rig.open();
        c.edit(rig, *editor);
        // The tab is moved away first so that the test can see shouldClose bring the Quick Actions
        // tab back when it holds.
        rig.model->setSelectedTab(SettingsTab::general);
        EXPECT_EQ(rig.tab().hasUnsavedWork(), c.holds);
        EXPECT_EQ(rig.model->shouldClose(), !c.holds);
        EXPECT_EQ(rig.model->selectedTab(), c.holds ? SettingsTab::quickActions : SettingsTab::general);
        // Whether or not it holds, the guard never closes or replaces the editor.
        EXPECT_EQ(rig.tab().editor(), editor.get()) << "the sheet stays open with its fields";
    }

    // Save or Cancel lets the window close.
    QuickActionsRig rig;
    // An edited stored action holds the close until saveEditor succeeds.
    rig.open(rig.second)->setHotkey(KeyCombo{98, quickCtrl});
    EXPECT_FALSE(rig.model->shouldClose());
    ASSERT_TRUE(rig.tab().saveEditor());
    EXPECT_TRUE(rig.model->shouldClose());
    rig.open()->setText("/c ");
    EXPECT_FALSE(rig.model->shouldClose());
    // Clearing the editor is how a Cancel is modelled here, and afterwards nothing is held.
    rig.tab().setEditor(nullptr);
    EXPECT_TRUE(rig.model->shouldClose());
}

// A save the engine throws on must leave everything as it was and report the failure through the
// model's banner.
TEST(QuickActionsTabModelTest, FailedSaveKeepsTheEditor) {
    QuickActionsRig rig;
    auto editor = rig.open();
    editor->setHotkey(KeyCombo{98, quickCtrl});
    // The queued exception makes the stub's updateSettings throw a read-only PersistenceError; the
    // path only ends up inside the error.
    rig.engine->failures["updateSettings"] =
        std::make_exception_ptr(PersistenceError::readOnly("/home/u/.local/share/Vexmoor/settings.json"));
    // saveEditor returns false, keeps the same editor installed and leaves the two stored actions
    // unchanged.
    EXPECT_FALSE(rig.tab().saveEditor());
    EXPECT_EQ(rig.tab().editor(), editor.get());
    ASSERT_TRUE(rig.model->banner());
    EXPECT_EQ(rig.model->banner()->kind, SettingsModel::Banner::Kind::failure);
    EXPECT_EQ(rig.model->banner()->text,
              "Vexmoor cannot change the settings: its file comes from a newer version of Vexmoor or cannot be read.");
    EXPECT_EQ(rig.model->settings().quickActions.size(), 2u);
}

// remove matches entries by id, so a copy of first with another shortcut goes too.
TEST(QuickActionsTabModelTest, RemoveTakesEveryEntryWithTheId) {
    QuickActionsRig rig;
    // The twin keeps first's id but gets a different hotkey, so the two entries differ and are not
    // merged.
    QuickAction twin = rig.first;
    twin.hotkey = KeyCombo{98, quickCtrl};
    Settings settings = rig.preview->settings();
    settings.quickActions.push_back(twin);
    // Set straight on the preview, so the model starts this test with three stored entries.
    rig.preview->setSettings(settings);
    auto editor = rig.open(rig.first);
    // Both entries with first's id are dropped, leaving only second, while the open editor stays
    // installed.
    rig.tab().remove(rig.first);
    EXPECT_EQ(rig.model->settings().quickActions, std::vector{rig.second});
    EXPECT_EQ(rig.tab().editor(), editor.get());
}

// describe builds a sentence from the action kind, the catalog title, the count, and for a plug-in
// whether it is an instrument and its placement.
TEST(QuickActionsTabModelTest, Describe) {
    QuickActionsRig rig;
    // A slot action is described by its directory title alone, even with a placement and a count
    // attached.
    const auto slotTitle = ItemDirectory::title(SlotAction::clear, 2);
    struct Case {
        QuickAction::Action action;
        std::string text;
    } cases[] = {
        {OpenWithText{"/p "}, "Open the palette with “/p ”"},
        {QuickRun{ItemRef::slot(SlotAction::clear, 2), PluginPlacement::replace(1), 3}, slotTitle},
        {QuickRun{ItemRef::command(quickUndo)}, "Run Undo"},
        {QuickRun{ItemRef::command(quickUndo), std::nullopt, 3}, "Run Undo 3 times"},
        {QuickRun{ItemRef::plugin("SYN1"), PluginPlacement::afterLast()}, "Insert Synth in the instrument slot"},
        {QuickRun{ItemRef::plugin("SYN1"), PluginPlacement::firstGap()}, "Insert Synth in the instrument slot"},
        {QuickRun{ItemRef::plugin("FX1"), PluginPlacement::ifEmpty(0)}, "Insert Echo in the instrument slot"},
        {QuickRun{ItemRef::plugin("FX1"), PluginPlacement::ifEmpty(4)}, "Insert Echo in slot 4"},
        {QuickRun{ItemRef::plugin("SYN1"), PluginPlacement::replace(0)}, "Replace the instrument with Synth"},
        {QuickRun{ItemRef::plugin("FX1"), PluginPlacement::replace(3)}, "Replace slot 3 with Echo"},
        {QuickRun{ItemRef::plugin("FX1"), PluginPlacement::afterLast()}, "Insert Echo after the last used slot"},
        {QuickRun{ItemRef::plugin("FX1"), PluginPlacement::firstGap()}, "Insert Echo in the first empty slot"},
    };
    // Plug-in cases: an instrument with afterLast or firstGap, and an effect with ifEmpty(0), all
    // read as the instrument slot, and replace(0) reads as replacing the instrument; any other
    // index is named as slot N.
    for (const Case& c : cases) EXPECT_EQ(rig.tab().describe(c.action), c.text);
    // Makes sure the slot case could not pass by comparing two empty strings.
    EXPECT_FALSE(slotTitle.empty());
}

}  // namespace
}  // namespace vexmoor
