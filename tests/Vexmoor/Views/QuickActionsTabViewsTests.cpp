// The Quick Actions tab drawn offscreen over the preview engine: the list,
// the editor sheet driven through its controls, saves and refusals, the
// sheet surviving a tab switch, and review images of the tab and of the
// editor for each kind (build/screenshots/settings-tab-quick-actions.png,
// quick-action-editor-*.png).
#include "Vexmoor/Settings/QuickActionsTabModel.hpp"
#include "Vexmoor/Settings/widgets/QuickActionsTab.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Shortcuts/EvdevKeyCodes.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "support/EventTurns.hpp"
#include "support/TestSupport.hpp"
#include "Vexmoor/Controls/HotkeyOwnership.hpp"
#include "Vexmoor/Controls/widgets/HotkeyRecorderView.hpp"
#include "Vexmoor/Controls/widgets/ItemSearchFieldView.hpp"
#include "Vexmoor/Settings/InterfaceTranslations.hpp"
#include "Vexmoor/Settings/SettingsReviewImages.hpp"
#include "Vexmoor/Settings/SettingsTestKit.hpp"
#include "Vexmoor/Settings/widgets/MacroStepRow.hpp"
#include "Vexmoor/Settings/widgets/SettingNote.hpp"
#include "Vexmoor/Settings/widgets/SettingsRootView.hpp"
#include "Vexmoor/Settings/widgets/SettingsTabViews.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>
#include <cerrno>

namespace vexmoor {
namespace {

using settingskit::FailingEngine;
using QuickKind = QuickActionEditorModel::Kind;

// The four combos share the Command and Control modifiers and differ only in key code, so each
// stored action below gets its own hotkey; the record helper fed 96 must produce quickViewF5
// exactly, as checked after the first recording.
const KeyCombo quickViewF5{.keyCode = 96, .modifiers = KeyModifiers::command() | KeyModifiers::control()};
const KeyCombo quickViewF6{.keyCode = 97, .modifiers = KeyModifiers::command() | KeyModifiers::control()};
const KeyCombo quickViewF7{.keyCode = 98, .modifiers = KeyModifiers::command() | KeyModifiers::control()};
const KeyCombo quickViewF8{.keyCode = 100, .modifiers = KeyModifiers::command() | KeyModifiers::control()};
// Matches the Undo command the rig puts in its catalog, so ItemRef::command(quickViewUndo)
// resolves and summaries show its name "Undo".
const CommandKey quickViewUndo{"Edit", "Undo"};

// A key pressed as the X server reports it, with Ctrl and Super held.
void quickViewPressCommandControl(QWidget& target, std::uint16_t macKey) {
    // The evdev code plus xKeycodeOffset is the X keycode, sent as the native scan code because
    // the Qt key is Key_unknown and the recorder must read the physical key; a key without an
    // evdev mapping falls back to the offset alone.
    const auto evdev = EvdevKeyCodes::evdevCode(macKey);
    QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::MetaModifier | Qt::ControlModifier,
                    evdev.value_or(0) + EvdevKeyCodes::xKeycodeOffset, 0, 0);
    // sendEvent delivers synchronously, so the recorder has the press before the caller settles
    // events.
    QApplication::sendEvent(&target, &event);
}

// The tab over the preview engine (through the failing engine, which
// counts the settings writes) with a command, an effect, an instrument, a
// chain and a macro, eight insert slots, and the given quick actions.
struct QuickViewRig {
    // The preview holds the catalog, chains, slots, status and settings, while the model talks to
    // the failing engine wrapped around it, where every call is counted in calls and a failure can
    // be injected per method name.
    std::shared_ptr<PreviewEngine> preview = std::make_shared<PreviewEngine>();
    std::shared_ptr<FailingEngine> engine = std::make_shared<FailingEngine>(preview);
    settingskit::KitSystem system;
    std::shared_ptr<SettingsModel> model;
    std::unique_ptr<QuickActionsTab> tab;
    // A fresh id per rig; the item cases refer to it through rig.chain.id, and the rig is what
    // puts this chain in the preview.
    PluginChain chain{.id = UUID::random(), .name = "Vocal Chain", .uids = {"FX1"}};

    // The preview is filled before the model is made and started, so the model's first read
    // already sees the catalog, the chain, eight slots, the hotkey status and the stored quick
    // actions.
    explicit QuickViewRig(std::vector<QuickAction> quickActions = {}, EngineStatus status = {}) {
        Catalog catalog;
        catalog.commands.push_back(Command::make(1, quickViewUndo, "Undo", {}));
        catalog.plugins.push_back(Plugin::make("FX1", "Echo", "Maker", {"Fx", "Delay"}, PluginFormat::vst3));
        catalog.plugins.push_back(Plugin::make("SYN1", "Synth", "Maker", {"Instrument"}, PluginFormat::vst3));
        preview->setCatalog(catalog);
        preview->setChains({chain});
        preview->setInsertSlotCount(8);
        preview->setStatus(std::move(status));
        Settings settings;
        settings.quickActions = std::move(quickActions);
        preview->setSettings(settings);
        model = SettingsModel::make(engine, system.make(), test::reviewFormatter());
        model->start();
        tab = std::make_unique<QuickActionsTab>(model);
        // A fixed size keeps the saved images stable and gives the width check on long summaries a
        // known viewport.
        tab->resize(590, 520);
        tab->show();
        test::settleEvents();
    }
    ~QuickViewRig() {
        // The tab goes first and pending events are settled while the model and engines are still
        // alive, so deferred deletions do not reach freed objects.
        tab.reset();
        test::settleEvents();
    }
    QuickActionsTabModel& state() { return model->quickActionsTab(); }
    QuickActionEditorView& editor() {
        // A missing sheet is reported as a failure here rather than an ASSERT, since ASSERT cannot
        // return from a function that returns a reference; callers open the sheet before using
        // this.
        EXPECT_NE(tab->sheet(), nullptr);
        return tab->sheet()->view();
    }
    void choose(QuickKind kind) {
        // The settle lets the editor rebuild its fields for the new kind before the caller
        // inspects them.
        editor().kindButton(kind).click();
        test::settleEvents();
    }
    void record(std::uint16_t macKey) {
        HotkeyRecorderView& recorder = editor().recorder();
        // The first click arms the recorder; the press sent to the same button is then taken as
        // the new hotkey.
        recorder.recordButton().click();
        quickViewPressCommandControl(recorder.recordButton(), macKey);
        test::settleEvents();
    }
    // Types into the search field and clicks the row of `ref`.
    void pick(const std::string& query, const ItemRef& ref) {
        ItemSearchFieldView& search = editor().searchField();
        // Setting the text runs the search; rows are then matched by ItemRef, not by label, and a
        // miss ends the helper with the query in the message.
        search.field().setText(QString::fromStdString(query));
        test::settleEvents();
        const auto& rows = search.listedRows();
        const auto found = std::find(rows.begin(), rows.end(), ref);
        ASSERT_NE(found, rows.end()) << query;
        search.clickRow(static_cast<std::size_t>(found - rows.begin()));
        test::settleEvents();
    }
    std::string problem() {
        SettingNote* note = editor().problemNote();
        // An empty string stands for no problem note, letting tests compare the text directly.
        return note ? note->text().toStdString() : std::string();
    }
};

// Five stored actions: the status marks Undo's hotkey as refused by another app and Echo's as
// registered, and goneChain points at a chain id that is not in the preview, so it is the one
// missing item.
TEST(QuickActionsTabViewTest, RowsFollowTheStoredListWithMissingItemsInRedAndRefusedHotKeysMarked) {
    const QuickAction open{.id = UUID::random(), .hotkey = quickViewF5, .action = QuickAction::OpenWithText{"/p "}};
    const QuickAction undo{.id = UUID::random(),
                           .hotkey = quickViewF6,
                           .action = QuickAction::Run{.ref = ItemRef::command(quickViewUndo), .times = 3}};
    const QuickAction echo{
        .id = UUID::random(),
        .hotkey = quickViewF7,
        .action = QuickAction::Run{.ref = ItemRef::plugin("FX1"), .placement = PluginPlacement::replace(3)}};
    const QuickAction goneChain{.id = UUID::random(),
                                .hotkey = quickViewF8,
                                .action = QuickAction::Run{.ref = ItemRef::chain(UUID::random())}};
    const QuickAction wordy{
        .id = UUID::random(),
        .hotkey = KeyCombo{.keyCode = 101, .modifiers = KeyModifiers::command() | KeyModifiers::control()},
        .action = QuickAction::OpenWithText{"/p reverb with a long hall, a longer tail and the longest pre-delay "}};
    EngineStatus status;
    // Only a status with isRegistered false carries a warning, so Echo's registered entry must
    // leave its row unmarked.
    status.hotkeys.push_back(HotkeyStatus{.purpose = HotkeyStatus::Purpose::quickAction(undo.id),
                                          .combo = quickViewF6,
                                          .isRegistered = false,
                                          .errorStatus = HotkeyOwnership::takenByAnotherAppStatus});
    status.hotkeys.push_back(HotkeyStatus{
        .purpose = HotkeyStatus::Purpose::quickAction(echo.id), .combo = quickViewF7, .isRegistered = true});
    QuickViewRig rig({open, undo, echo, goneChain, wordy}, status);

    const auto& rows = rig.tab->rows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rig.tab->emptyText(), nullptr);
    // The missing chain's summary is taken from the model's own describe, so only its colour is
    // pinned down here, not its wording.
    const std::vector<std::string> summaries = {
        "Open the palette with “/p ”", "Run Undo 3 times", "Replace slot 3 with Echo",
        rig.state().describe(goneChain.action),
        "Open the palette with “/p reverb with a long hall, a longer tail and the longest pre-delay ”"};
    // Red is looked up for the tab's current appearance, so the comparison holds in light and dark
    // alike.
    const QColor red = AppStyle::color(AppColor::red, AppStyle::appearance(*rig.tab));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].summary->text().toStdString(), summaries[i]);
        // Index 3 is goneChain, the only action whose item is not in the catalog.
        EXPECT_EQ(rows[i].summary->palette().color(QPalette::WindowText) == red, i == 3);
        EXPECT_EQ(rows[i].registrationWarning != nullptr, i == 1);
        EXPECT_EQ(rows[i].remove->toolTip(), "Delete the quick action");
    }
    EXPECT_EQ(rows[0].shortcut->text().toStdString(), rig.model->formatter().display(quickViewF5));
    // A long summary is cut short: the row's buttons stay inside the page.
    QWidget* page = rig.tab->widget();
    // The remove button's right edge, mapped into the page, must not pass the viewport width; the
    // next check shows the summary label is narrower than its full text, so the text was shortened
    // to fit.
    EXPECT_LE(rows[4].remove->mapTo(page, QPoint(rows[4].remove->width(), 0)).x(), rig.tab->viewport()->width());
    EXPECT_LT(rows[4].summary->width(), rows[4].summary->fontMetrics().horizontalAdvance(rows[4].summary->text()));
    EXPECT_EQ(rows[1].registrationWarning->toolTip(), "Another app already uses this shortcut, so it does not work.");
    test::saveReviewImage(*rig.tab, "settings-tab-quick-actions.png");

    // The engine's list changes: the rows follow.
    Settings fewer = rig.preview->settings();
    fewer.quickActions = {echo};
    rig.preview->setSettings(fewer);
    rig.preview->notify(EngineChange::settings());
    test::settleEvents();
    ASSERT_EQ(rig.tab->rows().size(), 1u);
    EXPECT_EQ(rig.tab->rows()[0].summary->text(), "Replace slot 3 with Echo");

    // A second rig with no quick actions shows the empty text instead of rows, and still offers
    // the New button.
    QuickViewRig empty;
    EXPECT_TRUE(empty.tab->rows().empty());
    ASSERT_NE(empty.tab->emptyText(), nullptr);
    EXPECT_EQ(empty.tab->emptyText()->text(), "No quick actions yet.");
    EXPECT_NE(empty.tab->newButton(), nullptr);
}

// One new action goes through recording, each kind and the Save button, and the stored value must
// hold only the fields of the kind it was saved in.
TEST(QuickActionsTabViewTest, ANewQuickActionIsRecordedSwitchedThroughEveryKindAndSaved) {
    QuickViewRig rig;
    rig.tab->newButton()->click();
    test::settleEvents();
    ASSERT_NE(rig.tab->sheet(), nullptr);
    EXPECT_TRUE(rig.tab->sheet()->isVisible());
    // The sheet has a fixed size of 480 by 440 wherever it is shown.
    EXPECT_EQ(rig.tab->sheet()->size(), QSize(480, 440));
    QuickActionEditorView& editor = rig.editor();
    EXPECT_EQ(editor.title().text(), "New Quick Action");
    EXPECT_TRUE(editor.kindButton(QuickKind::openWithText).isChecked());
    EXPECT_EQ(editor.textField().text(), "/p ");
    EXPECT_TRUE(editor.textField().isVisible());
    // A new action starts without a hotkey, so the problem note asks for one and Save stays off
    // until a shortcut is recorded.
    EXPECT_EQ(rig.problem(), "Record a shortcut.");
    EXPECT_FALSE(editor.saveButton().isEnabled());

    // The press carries Meta and Control, which the stored combo shows as command plus control,
    // giving quickViewF5.
    rig.record(96);
    EXPECT_EQ(rig.state().editor()->hotkey(), quickViewF5);
    EXPECT_EQ(editor.problemNote(), nullptr);
    EXPECT_TRUE(editor.saveButton().isEnabled());
    test::saveReviewImage(*rig.tab->sheet(), "quick-action-editor-open-with-text.png");
    // keyClicks appends to the prefilled "/p ", giving "/p verb".
    QTest::keyClicks(&editor.textField(), "verb");
    test::settleEvents();
    EXPECT_EQ(rig.state().editor()->text(), "/p verb");

    // An item: the search field until one is picked; an effect starts on the
    // default target, and leaving it places the effect after the last slot.
    rig.choose(QuickKind::runItem);
    // Choosing the item kind hides the text field; with no item picked yet, there is no item row
    // and the problem note names what is missing.
    EXPECT_FALSE(editor.textField().isVisible());
    EXPECT_TRUE(editor.searchField().isVisible());
    EXPECT_EQ(editor.itemRow(), nullptr);
    EXPECT_EQ(rig.problem(), "Choose what to run.");
    rig.pick("echo", ItemRef::plugin("FX1"));
    EXPECT_FALSE(editor.searchField().isVisible());
    ASSERT_NE(editor.itemRow(), nullptr);
    ASSERT_NE(editor.defaultTargetToggle(), nullptr);
    EXPECT_TRUE(editor.defaultTargetToggle()->isChecked());
    // While the default target is checked, an effect shows neither a placement picker nor a times
    // stepper.
    EXPECT_EQ(editor.placementPicker(), nullptr);
    EXPECT_EQ(editor.timesStepper(), nullptr);
    editor.defaultTargetToggle()->click();
    test::settleEvents();
    ASSERT_NE(editor.placementPicker(), nullptr);
    // Leaving the default target sets the effect's placement to after the last used slot, and the
    // picker shows that choice.
    EXPECT_EQ(rig.state().editor()->placement(), PluginPlacement::afterLast());
    EXPECT_EQ(editor.placementPicker()->choices().currentText(), "After the last used slot");
    test::saveReviewImage(*rig.tab->sheet(), "quick-action-editor-run-item.png");

    // A slot action starts on "Open/close editor" in slot 1 and stops at the
    // instrument slot.
    rig.choose(QuickKind::slotAction);
    EXPECT_FALSE(editor.searchField().isVisible());
    EXPECT_EQ(editor.slotActionPicker().currentText(), "Open/close editor");
    ASSERT_NE(editor.slotStepper(), nullptr);
    // A slot action opens on slot 1; one step down reaches the instrument slot, and the down
    // button turns off there.
    EXPECT_EQ(editor.slotStepper()->labelText(), "Slot 1");
    editor.slotStepper()->downButton().click();
    test::settleEvents();
    EXPECT_EQ(editor.slotStepper()->labelText(), "Instrument");
    EXPECT_FALSE(editor.slotStepper()->downButton().isEnabled());
    // setCurrentIndex alone does not emit activated, which is only emitted for user choices, so
    // the signal is sent by hand for the view to push index 0, bypass, into the model.
    editor.slotActionPicker().setCurrentIndex(0);
    Q_EMIT editor.slotActionPicker().activated(0);
    test::settleEvents();
    EXPECT_EQ(rig.state().editor()->slotAction(), SlotAction::toggleBypass);
    test::saveReviewImage(*rig.tab->sheet(), "quick-action-editor-slot-action.png");

    // Back and forth loses nothing.
    rig.choose(QuickKind::runItem);
    ASSERT_NE(editor.placementPicker(), nullptr);
    EXPECT_FALSE(editor.defaultTargetToggle()->isChecked());
    rig.choose(QuickKind::openWithText);
    EXPECT_EQ(editor.textField().text(), "/p verb");

    // Saved from the item kind: the settings hold it and the sheet closes.
    rig.choose(QuickKind::runItem);
    // The id is read before saving because a successful save clears the editor.
    const UUID id = rig.state().editor()->id();
    editor.saveButton().click();
    test::settleEvents();
    // One write; the sheet closes and the editor model is dropped.
    EXPECT_EQ(rig.engine->calls["updateSettings"], 1);
    EXPECT_EQ(rig.state().editor(), nullptr);
    EXPECT_EQ(rig.tab->sheet(), nullptr);
    const auto& stored = rig.engine->settings().quickActions;
    ASSERT_EQ(stored.size(), 1u);
    // The action is stored as the run kind with the picked effect and its placement; the typed
    // text and the slot choice are not part of it.
    EXPECT_EQ(stored[0],
              (QuickAction{.id = id,
                           .hotkey = quickViewF5,
                           .action = QuickAction::Run{.ref = ItemRef::plugin("FX1"),
                                                      .placement = PluginPlacement::afterLast()}}));
    ASSERT_EQ(rig.tab->rows().size(), 1u);
    EXPECT_EQ(rig.tab->rows()[0].summary->text(), "Insert Echo after the last used slot");
}

// What each kind of item offers under it, and what "Change" keeps.
TEST(QuickActionsTabViewTest, TheItemDecidesTargetAndTimesAndChangeKeepsThem) {
    QuickViewRig rig;
    struct Case {
        const char* query;
        ItemRef ref;
        bool hasTarget;
        bool hasTimes;
        // The placement once the default target is left.
        std::optional<PluginPlacement> leftDefault;
    } cases[] = {
        {"undo", ItemRef::command(quickViewUndo), false, true, std::nullopt},
        {"vocal", ItemRef::chain(rig.chain.id), true, false, PluginPlacement::afterLast()},
        {"synth", ItemRef::plugin("SYN1"), true, false, PluginPlacement::ifEmpty(0)},
        {"quit", ItemRef::app(AppAction::quit), false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // A fresh editor model per case keeps one case's picks from carrying into the next;
        // setting it is what opens the sheet.
        rig.state().setEditor(std::make_shared<QuickActionEditorModel>());
        test::settleEvents();
        rig.choose(QuickKind::runItem);
        rig.pick(c.query, c.ref);
        QuickActionEditorView& editor = rig.editor();
        EXPECT_EQ(editor.defaultTargetToggle() != nullptr, c.hasTarget);
        EXPECT_EQ(editor.timesStepper() != nullptr, c.hasTimes);
        if (c.hasTimes) {
            // The times stepper starts at 1.
            EXPECT_EQ(editor.timesStepper()->labelText(), "Times: 1");
        }
        if (c.hasTarget) {
            editor.defaultTargetToggle()->click();
            test::settleEvents();
            EXPECT_EQ(rig.state().editor()->placement(), c.leftDefault);
            EXPECT_NE(editor.placementPicker(), nullptr);
        }
    }

    // Times 4 on a command, then "Change" to a plug-in placed in slot 2:
    // back on a command, the times are still 4.
    rig.state().setEditor(std::make_shared<QuickActionEditorModel>());
    test::settleEvents();
    rig.choose(QuickKind::runItem);
    rig.pick("undo", ItemRef::command(quickViewUndo));
    // Three clicks up from the starting 1 give 4.
    for (int i = 0; i < 3; ++i) {
        rig.editor().timesStepper()->upButton().click();
        test::settleEvents();
    }
    EXPECT_EQ(rig.editor().timesStepper()->labelText(), "Times: 4");
    // Change drops the picked item and shows the search field again.
    rig.editor().changeButton()->click();
    test::settleEvents();
    EXPECT_TRUE(rig.editor().searchField().isVisible());
    EXPECT_EQ(rig.editor().itemRow(), nullptr);
    rig.pick("echo", ItemRef::plugin("FX1"));
    rig.editor().defaultTargetToggle()->click();
    test::settleEvents();
    rig.editor().changeButton()->click();
    test::settleEvents();
    rig.pick("undo", ItemRef::command(quickViewUndo));
    // After going through a plug-in and back, both the times and the plug-in placement are still
    // held by the editor model.
    EXPECT_EQ(rig.state().editor()->times(), 4);
    EXPECT_EQ(rig.state().editor()->placement(), PluginPlacement::afterLast());
    EXPECT_EQ(rig.editor().timesStepper()->labelText(), "Times: 4");
}

TEST(QuickActionsTabViewTest, ARefusedSaveSaysWhyAndKeepsTheEditorWithItsEdits) {
    // A clash: Save is off and Return does nothing.
    {
        QuickViewRig rig;
        rig.tab->newButton()->click();
        test::settleEvents();
        // The default Settings hotkey is the one that opens the palette, so reusing it is a clash.
        rig.state().editor()->setHotkey(Settings{}.hotkey);
        test::settleEvents();
        EXPECT_EQ(rig.problem(), "Already used to open the palette.");
        EXPECT_FALSE(rig.editor().saveButton().isEnabled());
        // With Save off, Return in the text field must not write anything and the sheet stays.
        QTest::keyClick(&rig.editor().textField(), Qt::Key_Return);
        test::settleEvents();
        EXPECT_EQ(rig.engine->calls["updateSettings"], 0);
        EXPECT_NE(rig.tab->sheet(), nullptr);
    }
    // The engine refuses the write: the banner says so, the sheet stays
    // with what the user typed, and the list is unchanged.
    {
        QuickViewRig rig;
        // Every updateSettings call now throws a persistence error carrying ENOSPC, which the
        // model turns into the disk-full text of the failure banner.
        rig.engine->failures["updateSettings"] =
            std::make_exception_ptr(PersistenceError::io(
                "write", "/home/u/.local/share/Vexmoor/.settings.json.6F9619FF-8B86-D011-B42D-00C04FC964FF.tmp",
                ENOSPC));
        rig.tab->newButton()->click();
        test::settleEvents();
        rig.record(96);
        QTest::keyClicks(&rig.editor().textField(), "reverb");
        test::settleEvents();
        // Return presses Save.
        QTest::keyClick(&rig.editor().textField(), Qt::Key_Return);
        test::settleEvents();
        // The write was attempted once and failed.
        EXPECT_EQ(rig.engine->calls["updateSettings"], 1);
        ASSERT_TRUE(rig.model->banner());
        EXPECT_EQ(rig.model->banner()->kind, SettingsModel::Banner::Kind::failure);
        EXPECT_EQ(rig.model->banner()->text, "Vexmoor could not save the settings: the disk is full.");
        ASSERT_NE(rig.tab->sheet(), nullptr);
        EXPECT_TRUE(rig.tab->sheet()->isVisible());
        // The sheet keeps the typed text and the list stays empty, since nothing was stored.
        EXPECT_EQ(rig.editor().textField().text(), "/p reverb");
        EXPECT_TRUE(rig.tab->rows().empty());
    }
}

// The empty tab, and a stored quick action open in its editor sheet over
// the tab, in both appearances.
TEST(QuickActionsTabViewTest, EmptyAndEditReviewImagesInBothAppearances) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const std::string suffix = appearance == Appearance::dark ? "dark" : "light";
        // The appearance holds while this object lives, so both rigs of one pass are drawn in it.
        const settingskit::ReviewAppearance shown(appearance);
        {
            // The empty rig lives only inside this block, so it is gone before the next rig is
            // built.
            QuickViewRig empty;
            test::saveReviewImage(*empty.tab, "settings-tab-quick-actions-empty-" + suffix + ".png");
        }
        const QuickAction undo{.id = UUID::random(),
                               .hotkey = quickViewF6,
                               .action = QuickAction::Run{.ref = ItemRef::command(quickViewUndo), .times = 3}};
        const QuickAction open{
            .id = UUID::random(), .hotkey = quickViewF5, .action = QuickAction::OpenWithText{"/p "}};
        QuickViewRig rig({open, undo});
        test::saveReviewImage(*rig.tab, "settings-tab-quick-actions-" + suffix + ".png");
        // Row 1 is Undo, the second stored action.
        rig.tab->rows()[1].edit->click();
        test::settleEvents();
        ASSERT_NE(rig.tab->sheet(), nullptr);
        EXPECT_EQ(rig.editor().title().text(), "Edit Quick Action");
        // This image is taken with both the tab and the open sheet passed.
        test::saveReviewImage(*rig.tab, *rig.tab->sheet(), "quick-action-edit-" + suffix + ".png");
    }
}

TEST(QuickActionsTabViewTest, EditEscapeAndDelete) {
    // Stored as a slot action that clears slot 3, so the editor opens on the slot kind with that
    // choice.
    const QuickAction slot{.id = UUID::random(),
                           .hotkey = quickViewF5,
                           .action = QuickAction::Run{.ref = ItemRef::slot(SlotAction::clear, 3)}};
    const QuickAction open{.id = UUID::random(), .hotkey = quickViewF6, .action = QuickAction::OpenWithText{"/m "}};
    QuickViewRig rig({slot, open});

    rig.tab->rows()[0].edit->click();
    test::settleEvents();
    QuickActionEditorView& editor = rig.editor();
    EXPECT_EQ(editor.title().text(), "Edit Quick Action");
    EXPECT_TRUE(editor.kindButton(QuickKind::slotAction).isChecked());
    EXPECT_EQ(editor.slotActionPicker().currentText(), "Clear slot");
    EXPECT_EQ(editor.slotStepper()->labelText(), "Slot 3");
    // Stepping is bounded by the track's eight slots.
    for (int i = 0; i < 6; ++i) {
        rig.editor().slotStepper()->upButton().click();
        test::settleEvents();
    }
    EXPECT_EQ(rig.editor().slotStepper()->labelText(), "Slot 8");
    EXPECT_FALSE(rig.editor().slotStepper()->upButton().isEnabled());

    // Escape drops the edits and writes nothing.
    QTest::keyClick(rig.tab->sheet(), Qt::Key_Escape);
    test::settleEvents();
    EXPECT_EQ(rig.state().editor(), nullptr);
    EXPECT_EQ(rig.tab->sheet(), nullptr);
    EXPECT_EQ(rig.engine->calls["updateSettings"], 0);

    // The trash removes at once; the open editor of another stays.
    rig.tab->rows()[1].edit->click();
    test::settleEvents();
    rig.tab->rows()[0].remove->click();
    test::settleEvents();
    EXPECT_EQ(rig.engine->settings().quickActions, std::vector<QuickAction>{open});
    ASSERT_EQ(rig.tab->rows().size(), 1u);
    ASSERT_NE(rig.tab->sheet(), nullptr);
    EXPECT_EQ(rig.tab->sheet()->view().editor().id(), open.id);
}

// The window's content: the tab's view goes when another tab is selected
// from code, but the open editor is not dismissed by it.
TEST(QuickActionsTabViewTest, TheSheetComesBackWithItsEditsAfterATabSwitch) {
    // This test builds the whole settings window over a plain preview engine, without the call
    // counter, so tabs can be switched from code.
    ManualExecutor executor;
    auto preview = std::make_shared<PreviewEngine>();
    settingskit::KitSystem system;
    auto model = SettingsModel::make(preview, system.make(), KeyComboFormatter{});
    model->start();
    model->setSelectedTab(SettingsTab::quickActions);
    auto root = std::make_unique<SettingsRootView>(model, SettingsTabViews::standard(executor), executor);
    root->show();
    test::settleEvents();
    // The current tab view is looked up again on each call because switching tabs replaces it; the
    // cast is null while another tab is shown.
    const auto shownTab = [&root] { return dynamic_cast<QuickActionsTab*>(root->tabView()); };
    ASSERT_NE(shownTab(), nullptr);

    shownTab()->newButton()->click();
    test::settleEvents();
    ASSERT_NE(shownTab()->sheet(), nullptr);
    // The typed text and the kind switch are kept in the editor model, which is what must survive
    // the switch.
    QTest::keyClicks(&shownTab()->sheet()->view().textField(), "drums");
    shownTab()->sheet()->view().kindButton(QuickKind::slotAction).click();
    test::settleEvents();
    // The editor model's address is kept to show later that the same object, not a copy, is shown
    // again.
    const QuickActionEditorModel* editor = model->quickActionsTab().editor();
    ASSERT_NE(editor, nullptr);

    model->setSelectedTab(SettingsTab::macros);
    test::settleEvents();
    EXPECT_EQ(shownTab(), nullptr);
    EXPECT_EQ(model->quickActionsTab().editor(), editor);
    // While another tab is shown, no editor sheet may remain as a window of its own.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(dynamic_cast<QuickActionEditorSheet*>(window), nullptr);

    model->setSelectedTab(SettingsTab::quickActions);
    test::settleEvents();
    ASSERT_NE(shownTab(), nullptr);
    QuickActionEditorSheet* sheet = shownTab()->sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // The sheet that comes back shows the same editor model, with its kind and its typed text.
    EXPECT_EQ(&sheet->view().editor(), editor);
    EXPECT_TRUE(sheet->view().kindButton(QuickKind::slotAction).isChecked());
    EXPECT_EQ(sheet->view().textField().text(), "/p drums");

    // The window goes and pending events are settled while the model and preview still exist.
    root.reset();
    test::settleEvents();
}

// The shipped Spanish reaches the list, the footer, each kind's fields and
// the problem note.
TEST(QuickActionsTabViewTest, TheTabAndItsEditorShowTheShippedSpanish) {
    // The current bundle is kept and put back at the end so later tests see the language they
    // expect.
    const auto saved = Localization::bundle();
    Localization::setBundle(
        InterfaceTranslations::load(AppLanguage::spanish, test::sourcePath("resources/translations")));
    {
        const QuickAction undo{.id = UUID::random(),
                               .hotkey = quickViewF6,
                               .action = QuickAction::Run{.ref = ItemRef::command(quickViewUndo), .times = 3}};
        // The rig lives in an inner block so its widgets are destroyed before the saved bundle is
        // restored.
        QuickViewRig rig({undo});
        // Collects the texts of every visible label and button under root, searching all
        // descendants.
        const auto shown = [](QWidget& root) {
            std::vector<std::string> texts;
            for (auto* label : root.findChildren<QLabel*>())
                if (label->isVisible()) texts.push_back(label->text().toStdString());
            for (auto* button : root.findChildren<QAbstractButton*>())
                if (button->isVisible()) texts.push_back(button->text().toStdString());
            return texts;
        };
        const auto contains = [](const std::vector<std::string>& texts, const std::string& text) {
            return std::find(texts.begin(), texts.end(), text) != texts.end();
        };
        const auto tabTexts = shown(*rig.tab);
        // The command name stays "Undo" in the Spanish summary because it comes from the catalog,
        // not from the translations.
        for (const char* text : {"Acciones rápidas", "Ejecutar Undo 3 veces", "Editar", "Nueva acción rápida",
                                 "Cada atajo abre la paleta con un texto, como “/p ”, o ejecuta un elemento "
                                 "directamente, con Cubase en primer plano."})
            EXPECT_TRUE(contains(tabTexts, text)) << text;

        rig.tab->newButton()->click();
        test::settleEvents();
        const auto textKind = shown(rig.editor());
        for (const char* text : {"Nueva acción rápida", "Atajo", "Abrir la paleta con texto", "Ejecutar un elemento",
                                 "Por ejemplo, “/p ” abre la paleta buscando plug-ins.", "Graba un atajo.",
                                 "Cancelar", "Guardar"})
            EXPECT_TRUE(contains(textKind, text)) << text;
        // The slot kind's label, first slot name and help note must be translated as well, and so
        // must the default slot action in the picker.
        rig.choose(QuickKind::slotAction);
        const auto slotKind = shown(rig.editor());
        for (const char* text : {"Acción", "Ranura 1", "Actúa sobre la pista seleccionada en Cubase."})
            EXPECT_TRUE(contains(slotKind, text)) << text;
        EXPECT_EQ(rig.editor().slotActionPicker().currentText(), "Abrir/cerrar editor");
        rig.choose(QuickKind::runItem);
        // The search field's text appears only as a placeholder, so it is checked on the field and
        // not among the labels.
        EXPECT_EQ(rig.editor().searchField().field().placeholderText(), "Busca qué ejecutar");
    }
    Localization::setBundle(saved);
}

}  // namespace
}  // namespace vexmoor
