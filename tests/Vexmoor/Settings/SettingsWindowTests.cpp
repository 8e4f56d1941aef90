// The settings window on the offscreen platform: the controller's life
// cycle, the sidebar and banner, the Support tab, and review images of the
// window in both appearances (build/screenshots/settings-*.png).
#include "Vexmoor/Settings/MacroValidation.hpp"
#include "Vexmoor/Settings/MacrosTabModel.hpp"
#include "Vexmoor/Settings/PluginsTabModel.hpp"
#include "Vexmoor/Settings/QuickActionsTabModel.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Settings/WindowFrame.hpp"
#include "Vexmoor/Settings/widgets/BannerView.hpp"
#include "Vexmoor/Settings/widgets/ChainEditorView.hpp"
#include "Vexmoor/Settings/widgets/CommandsTab.hpp"
#include "Vexmoor/Settings/widgets/MacrosTab.hpp"
#include "Vexmoor/Settings/widgets/PluginsTab.hpp"
#include "Vexmoor/Settings/widgets/QuickActionsTab.hpp"
#include "Vexmoor/Settings/widgets/SettingNote.hpp"
#include "Vexmoor/Settings/widgets/SettingsRootView.hpp"
#include "Vexmoor/Settings/widgets/SettingsWindowController.hpp"
#include "Vexmoor/Settings/widgets/SupportTab.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/RegularAppWindows.hpp"
#include "Vexmoor/Settings/SettingsReviewImages.hpp"
#include "Vexmoor/Settings/SettingsTestKit.hpp"
#include "Vexmoor/Support/widgets/AppStyle.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using settingskit::FailingEngine;
using settingskit::KitDefaults;
using settingskit::KitSystem;
using Kind = SettingsModel::Banner::Kind;

// One event-loop turn as the window's code expects it. Deferred deletions are sent explicitly
// because processEvents, called outside a running event loop, leaves them queued; the second
// processEvents delivers whatever those deletions posted. Widgets closed with deleteLater are gone
// only after this.
void settingsTurn() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A controller over the preview engine with recording hooks, an
// in-memory frame store and a window count whose policy switches are
// recorded.
struct WindowRig {
    // The executor that the controller and every tab view are given.
    ManualExecutor executor;
    // Tests seed and read the engine's state through `preview` directly, while the controller only
    // sees it through `engine`.
    std::shared_ptr<PreviewEngine> preview = std::make_shared<PreviewEngine>();
    // Wraps `preview`, so each call the window makes is counted and can be made to throw by naming
    // it in `failures`.
    std::shared_ptr<FailingEngine> engine = std::make_shared<FailingEngine>(preview);
    // Each hook of the system the window builds appends a short word to `system.calls`.
    KitSystem system;
    // The store that WindowFrame::read checks for the remembered window frame.
    KitDefaults frames;
    std::vector<ActivationPolicy> policies;
    // The first callback records each activation-policy switch in `policies`; the second does
    // nothing.
    RegularAppWindows windows{[this](ActivationPolicy p) { policies.push_back(p); }, [] {}};
    // Declared last because its dependencies point at the members above, and members are built in
    // declaration order.
    SettingsWindowController controller{
        settingskit::windowDependencies(engine, windows, system, executor, frames, test::reviewFormatter())};

    // Dereferences the controller's current model, so it holds only while a window is open; after
    // a close and reopen the model is a different object.
    SettingsModel& model() { return *controller.model(); }
    QListWidget& sidebar() { return *controller.rootView()->sidebar(); }

    // Counted by the continuation that quit() hands to closeForQuit.
    int quits = 0;  // the user's Quits the window let through
    // The continuation runs only once the window lets the quit go on, so `quits` shows whether a
    // Quit went through.
    void quit() { controller.closeForQuit([this] { ++quits; }); }
    // Two Quits over unsaved work that `tab` holds: the window stays with
    // `tab` shown, and nothing quits.
    void quitTwiceOverWorkIn(SettingsTab tab) {
        // A turn after each Quit lets any question or sheet appear; the second Quit checks that
        // asking again adds nothing.
        quit();
        settingsTurn();
        quit();
        settingsTurn();
        // A fatal assertion here only leaves this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(controller.window(), nullptr);
        EXPECT_EQ(quits, 0);
        EXPECT_EQ(model().selectedTab(), tab);
    }

    // Closes any window still open and runs a turn, so its deferred deletions happen while the
    // rig's members are still alive.
    ~WindowRig() {
        if (controller.window()) controller.window()->close();
        settingsTurn();
    }
};

// On a first showing there is no stored frame, so the window takes its default size, centred.
TEST(SettingsWindowTest, FirstOpeningCentresTheWindowWithNineTabsOnGeneral) {
    WindowRig rig;
    rig.controller.show();
    settingsTurn();
    QWidget* window = rig.controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Vexmoor Settings");
    // The size from SettingsWindowController::defaultWidth and its default height.
    EXPECT_EQ(window->size(), QSize(860, 600));
    // Centred to within the rounding of odd sizes.
    const QPoint offCentre =
        window->frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    // A tolerance of 4 covers halving odd widths and heights; for example, a difference of 1 pixel
    // on each axis gives a Manhattan length of 2.
    EXPECT_LE(offCentre.manhattanLength(), 4) << offCentre.x() << "," << offCentre.y();
    EXPECT_EQ(window->minimumSize(), QSize(780, 520));
    EXPECT_EQ(rig.sidebar().width(), 190);
    QStringList titles;
    for (int row = 0; row < rig.sidebar().count(); ++row) titles << rig.sidebar().item(row)->text();
    // The rows follow the order of SettingsTab, which later tests rely on when they compare a row
    // with static_cast<int> of a tab.
    EXPECT_EQ(titles, (QStringList{"General", "Palette", "Commands", "Plug-ins", "Macros", "Quick Actions", "Cubase",
                                   "Advanced", "Support"}));
    EXPECT_EQ(rig.sidebar().currentRow(), 0);
    EXPECT_EQ(rig.model().selectedTab(), SettingsTab::general);
    EXPECT_EQ(rig.windows.openCount(), 1);
    // Opening the window registers exactly one engine observer; the close in a later test removes
    // it.
    EXPECT_EQ(rig.engine->calls["addObserver"], 1);
}

// All steps run on one rig in order, so each expectation depends on the tab the step before left
// selected.
TEST(SettingsWindowTest, ShowSelectsAKnownTabAndIgnoresOthers) {
    struct Step {
        std::optional<std::string> tab;
        SettingsTab shown;
    } steps[] = {
        {"nope", SettingsTab::general},  // opens on General
        {"cubase", SettingsTab::cubase},   {std::nullopt, SettingsTab::cubase},
        {"Support", SettingsTab::cubase},  // identifiers are case-sensitive
        {"support", SettingsTab::support},
    };
    WindowRig rig;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tab.value_or("none"));
        // An unknown identifier or std::nullopt leaves the selected tab as it was; only an exact
        // match switches.
        rig.controller.show(step.tab);
        settingsTurn();
        EXPECT_EQ(rig.model().selectedTab(), step.shown);
        EXPECT_EQ(rig.sidebar().currentRow(), static_cast<int>(step.shown));
        EXPECT_EQ(rig.controller.rootView()->shownTab(), step.shown);
    }
    // After the last step the root view's tab view is the SupportTab.
    EXPECT_NE(dynamic_cast<SupportTab*>(rig.controller.rootView()->tabView()), nullptr);
    // Repeated show calls bring back the same window; the open count never reaches 2.
    EXPECT_EQ(rig.windows.openCount(), 1);
}

TEST(SettingsWindowTest, TheSidebarSelectsTabsAndAnEmptySelectionKeepsTheTab) {
    WindowRig rig;
    rig.controller.show();
    std::vector<SettingsTab> announced;
    // The observation is held in `watch` for the rest of the test and records each tab the model
    // announces.
    auto watch =
        rig.model().observe(SettingsModel::Field::selectedTab, [&] { announced.push_back(rig.model().selectedTab()); });
    // Row 7 is Advanced in the sidebar's order.
    rig.sidebar().setCurrentRow(7);
    // A cleared selection must neither reach the model nor stay in the sidebar: a single
    // announcement is expected and the row goes back to 7.
    rig.sidebar().setCurrentRow(-1);
    settingsTurn();
    EXPECT_EQ(announced, (std::vector<SettingsTab>{SettingsTab::advanced}));
    EXPECT_EQ(rig.controller.rootView()->shownTab(), SettingsTab::advanced);
    EXPECT_EQ(rig.sidebar().currentRow(), 7);
}

TEST(SettingsWindowTest, ReopeningBuildsANewModelAtTheRememberedFrame) {
    WindowRig rig;
    rig.controller.show();
    settingsTurn();
    // A weak_ptr, so the test can check that closing frees the model instead of holding it.
    std::weak_ptr<SettingsModel> first = rig.controller.model();
    // Gives the first model a banner; the model built on reopening must start without it.
    rig.model().report(std::runtime_error("earlier"));
    // The frame that closing must store and reopening must restore.
    rig.controller.window()->setGeometry(40, 50, 900, 640);
    // QWidget::close returns true only when the close was accepted.
    ASSERT_TRUE(rig.controller.window()->close());
    settingsTurn();
    EXPECT_EQ(rig.controller.window(), nullptr);
    EXPECT_TRUE(first.expired());
    // Closing removes the observer that opening added.
    EXPECT_EQ(rig.engine->calls["removeObserver"], 1);
    EXPECT_EQ(rig.windows.openCount(), 0);

    rig.controller.show();
    settingsTurn();
    EXPECT_FALSE(rig.model().banner());
    // With a stored frame the window reopens exactly there and is not centred.
    EXPECT_EQ(rig.controller.window()->geometry(), QRect(40, 50, 900, 640));
}

TEST(SettingsWindowTest, UnsavedMacroWorkKeepsTheWindowOpenUntilTheModelClosesIt) {
    WindowRig rig;
    rig.controller.show();
    MacrosTabModel& macros = rig.model().macrosTab();
    // A new macro, with a recording started from the tab and a name set, is unsaved work.
    macros.requestSwitch(MacrosTabModel::PendingSwitch::newMacro());
    macros.startRecordingHere();
    macros.editor()->setName("Unsaved");
    // Both closes are refused; the second asks nothing further.
    EXPECT_FALSE(rig.controller.window()->close());
    EXPECT_FALSE(rig.controller.window()->close());
    settingsTurn();
    EXPECT_EQ(rig.model().selectedTab(), SettingsTab::macros);
    // The tab's pending switch becomes a close, so its question is about closing the window.
    EXPECT_EQ(macros.pendingSwitch(), MacrosTabModel::PendingSwitch::close());
    // The recording goes on while the window stays.
    EXPECT_EQ(rig.engine->calls["cancelMacroRecording"], 0);

    // The user discarded the work: the tab closes the window itself, on
    // the next turn, and the recording it started ends with it.
    rig.model().closeWindow()();
    // closeWindow() returns a callable; calling it schedules the close, so the window is still
    // there until the next turn.
    EXPECT_NE(rig.controller.window(), nullptr);
    settingsTurn();
    EXPECT_EQ(rig.controller.window(), nullptr);
    // Closing ended the recording started in the tab.
    EXPECT_FALSE(rig.preview->recordingSteps());
    // Lets the deferred deletions of the closed window finish inside the test.
    settingsTurn();
}

// Closing over unsaved work, answered in the tab's dialog: Save with a
// blocking problem keeps the window, Discard closes it on the next turn.
TEST(SettingsWindowTest, TheCloseGuardRunsThroughTheMacrosDialog) {
    WindowRig rig;
    rig.controller.show("macros");
    settingsTurn();
    MacrosTabModel& macros = rig.model().macrosTab();
    macros.requestSwitch(MacrosTabModel::PendingSwitch::newMacro());
    // A new macro with one step and no name: it is unsaved, and Save is blocked by the empty name.
    macros.editor()->insert({MacroStep::wait(100)});
    settingsTurn();
    // Looked up afresh on every call, since the tab's widgets may be rebuilt between turns.
    const auto dialog = [&rig]() -> QMessageBox* {
        for (QWidget* child : rig.controller.rootView()->findChildren<QWidget*>())
            if (auto* tab = dynamic_cast<MacrosTab*>(child)) return tab->unsavedChangesDialog();
        return nullptr;
    };
    // Clicks the button with that text in the tab's dialog, then runs a turn so the answer takes
    // effect.
    const auto answer = [&](const char* text) {
        QMessageBox* asked = dialog();
        ASSERT_NE(asked, nullptr);
        ASSERT_TRUE(settingskit::answer(*asked, QString::fromUtf8(text))) << "no button " << text;
        settingsTurn();
    };

    EXPECT_FALSE(rig.controller.window()->close());
    settingsTurn();
    // Save fails on the empty name: the window stays, the problem appears in the banner and the
    // pending close is dropped.
    answer("Save");
    ASSERT_NE(rig.controller.window(), nullptr);
    EXPECT_EQ(rig.model().banner()->text, MacroProblem::emptyName().text());
    EXPECT_FALSE(macros.pendingSwitch());

    // A second close asks again, this time answered with Discard Changes.
    EXPECT_FALSE(rig.controller.window()->close());
    settingsTurn();
    answer("Discard Changes");
    EXPECT_EQ(rig.controller.window(), nullptr);
    // Discarding a new macro stores nothing.
    EXPECT_TRUE(rig.preview->macros().empty());
    settingsTurn();
}

// A Quit the user picks with nothing unsaved closes the window, keeping
// its frame, and the quit goes on at once; so it does with no window.
TEST(SettingsWindowTest, AUserQuitWithNothingUnsavedQuitsAtOnce) {
    // With no window open there is nothing to ask, so the continuation runs within the call.
    WindowRig rig;
    rig.quit();
    EXPECT_EQ(rig.quits, 1) << "no window, nothing to ask";

    rig.controller.show("macros");
    settingsTurn();
    // Requesting a new macro with no edits leaves no unsaved work, so the quit is not held.
    rig.model().macrosTab().requestSwitch(MacrosTabModel::PendingSwitch::newMacro());
    rig.controller.window()->setGeometry(30, 40, 880, 610);
    rig.quit();
    EXPECT_EQ(rig.quits, 2);
    EXPECT_EQ(rig.controller.window(), nullptr);
    // Quitting saves the frame under frameName, just as an ordinary close does.
    EXPECT_EQ(WindowFrame::read(rig.frames, SettingsWindowController::frameName), (WindowFrame{30, 40, 880, 610}));
    settingsTurn();
}

// A Quit the user picks over unsaved macro work asks in the Macros tab's
// dialog, and the answer decides the quit too: Save (once stored) and
// Discard Changes close the window and quit; Cancel, or a Save the disk
// refuses, keep the window open with the work and the app running. Edits
// of the open macro and steps recorded from the tab ask alike, and a
// second Quit while the question is up asks nothing more.
TEST(SettingsWindowTest, AUserQuitOverUnsavedWorkGoesAsTheAnswerSays) {
    // Each row gives the source of the unsaved step, the role of the button used to answer,
    // whether saving is refused, and the expected outcome.
    struct Case {
        const char* name;
        bool recorded;  // the step comes from a recording started in the tab
        QMessageBox::ButtonRole answer;
        bool diskRefuses;
        bool quits;
        // The stored macro starts with one step; only a Save that succeeds adds the 250 ms wait,
        // giving 2.
        std::size_t storedSteps;
    } cases[] = {
        {"edits, Save", false, QMessageBox::AcceptRole, false, true, 2},
        {"edits, Discard Changes", false, QMessageBox::DestructiveRole, false, true, 1},
        {"edits, Cancel", false, QMessageBox::RejectRole, false, false, 1},
        {"edits, Save the disk refuses", false, QMessageBox::AcceptRole, true, false, 1},
        {"recorded steps, Save", true, QMessageBox::AcceptRole, false, true, 2},
        {"recorded steps, Discard Changes", true, QMessageBox::DestructiveRole, false, true, 1},
        {"recorded steps, Cancel", true, QMessageBox::RejectRole, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case, so no answer or failure carries over.
        WindowRig rig;
        const UserMacro stored{.id = UUID::random(), .name = "Vocal prep", .steps = {MacroStep::wait(100)}};
        rig.preview->setMacros({stored});
        // Opening on General makes the quit itself bring the Macros tab forward.
        rig.controller.show("general");
        settingsTurn();
        rig.controller.window()->setGeometry(30, 40, 880, 610);
        MacrosTabModel& macros = rig.model().macrosTab();
        macros.requestSwitch(MacrosTabModel::PendingSwitch::macro(stored.id));
        // The recording is fed through the preview and announced with a recording change, as the
        // engine would report new steps.
        if (c.recorded) {
            macros.startRecordingHere();
            rig.preview->setRecordingSteps(std::vector<MacroStep>{MacroStep::wait(250)});
            rig.preview->notify(EngineChange::recording());
        } else {
            macros.editor()->insert({MacroStep::wait(250)});
        }
        settingsTurn();

        // Inside the loop a fatal failure ends the whole test, including the remaining cases, not
        // just this one.
        ASSERT_NO_FATAL_FAILURE(rig.quitTwiceOverWorkIn(SettingsTab::macros));
        const auto dialogs = rig.controller.window()->findChildren<QMessageBox*>();
        // Two Quits, yet only one message box.
        ASSERT_EQ(dialogs.size(), 1) << "one question, however many Quits";
        EXPECT_TRUE(dialogs.front()->isVisible());

        // The refusal is injected only once the question is up, so nothing earlier is refused;
        // ENOSPC is what the banner text at the end of this case reports as a full disk.
        if (c.diskRefuses)
            rig.engine->failures["saveMacro"] = std::make_exception_ptr(PersistenceError::io(
                "write", "/home/u/.local/share/Vexmoor/.macros.json.6F9619FF-8B86-D011-B42D-00C04FC964FF.tmp", ENOSPC));
        // Answers by button role, so each case does not depend on the button's wording.
        ASSERT_TRUE(settingskit::answer(*dialogs.front(), c.answer));
        settingsTurn();

        EXPECT_EQ(rig.quits, c.quits ? 1 : 0);
        // Every case keeps exactly one macro: saving edits it in place.
        ASSERT_EQ(rig.preview->macros().size(), 1u);
        EXPECT_EQ(rig.preview->macros().front().steps.size(), c.storedSteps);
        if (c.quits) {
            EXPECT_EQ(rig.controller.window(), nullptr);
            EXPECT_FALSE(rig.preview->recordingSteps()) << "the recording ends with the window";
            EXPECT_EQ(WindowFrame::read(rig.frames, SettingsWindowController::frameName),
                      (WindowFrame{30, 40, 880, 610}));
            // Quitting cases stop here; what follows checks the window that stayed open.
            continue;
        }
        ASSERT_NE(rig.controller.window(), nullptr);
        EXPECT_TRUE(rig.controller.window()->findChildren<QMessageBox*>().empty()) << "the question is over";
        EXPECT_TRUE(rig.model().macrosTab().hasUnsavedWork()) << "the work is still there";
        if (c.diskRefuses) {
            ASSERT_TRUE(rig.model().banner());
            EXPECT_EQ(rig.model().banner()->text, "Vexmoor could not save the macros: the disk is full.");
        }
        // Closing the window afterwards asks as a close: its answer closes
        // only the window.
        rig.engine->failures.clear();
        // Failures are cleared first so that nothing left from the refused Save affects this
        // close.
        EXPECT_FALSE(rig.controller.window()->close());
        settingsTurn();
        // The close raises the same question as before, as a close and not a quit.
        EXPECT_EQ(rig.model().macrosTab().pendingSwitch(), MacrosTabModel::PendingSwitch::close());
        // Answering with false closes the window; the quit called off earlier must not fire with
        // it.
        rig.model().macrosTab().resolvePendingSwitch(false);
        settingsTurn();
        EXPECT_EQ(rig.controller.window(), nullptr);
        EXPECT_EQ(rig.quits, 0);
    }
}

// An editor sheet that the user's answer settles, driven through its
// buttons; found on its tab while the tab shows it.
struct QuitHoldingSheet {
    // Used in the trace label of each case.
    const char* name;
    SettingsTab tab;
    // The FailingEngine call name that the sheet's save goes through; a full-disk case makes it
    // throw.
    const char* engineCall;
    // Used in the temporary file path of the injected write error.
    const char* document;  // the data file its save writes
    const char* refused;   // the failure the sheet shows for a full disk
    // Puts an unsaved edit in the sheet's tab model.
    std::function<void(SettingsModel&)> openEdited;
    // The sheet's dialog, or nullptr while its tab is not the one shown.
    std::function<QDialog*(WindowRig&)> sheet;
    // The sheet's Save button when `save` is true, otherwise Cancel; called only while the sheet
    // is shown.
    std::function<QPushButton&(WindowRig&, bool save)> button;
    std::function<SheetBannerNote&(WindowRig&)> failureNote;
    // Whether the engine now holds the sheet's edit.
    std::function<bool(WindowRig&)> stored;
};

// One chain shared by the chain sheet and the cases that seed it; its id is random but fixed for
// the whole run.
const PluginChain quitChain{.id = UUID::random(), .name = "Vocals", .uids = {"A"}};

// findChild returns nullptr unless the Plug-ins tab is the view currently shown.
PluginsTab* shownPluginsTab(WindowRig& rig) { return rig.controller.rootView()->findChild<PluginsTab*>(); }
QuickActionsTab* shownQuickActionsTab(WindowRig& rig) {
    return rig.controller.rootView()->findChild<QuickActionsTab*>();
}

// Both rows are driven through the same test body, so they must behave alike.
const QuitHoldingSheet quitHoldingSheets[] = {
    {
        "chain editor",
        SettingsTab::plugins,
        "saveChain",
        "chains",
        "Vexmoor could not save the plug-in chains: the disk is full.",
        [](SettingsModel& model) {
            // Editing the stored chain under a new name makes the sheet's content differ from what
            // the engine holds.
            model.pluginsTab().setEditor(std::make_shared<ChainEditorModel>(quitChain));
            model.pluginsTab().editor()->setName("Lead Vocals");
        },
        [](WindowRig& rig) -> QDialog* {
            PluginsTab* tab = shownPluginsTab(rig);
            return tab ? tab->chainEditorSheet() : nullptr;
        },
        [](WindowRig& rig, bool save) -> QPushButton& {
            ChainEditorView* view = shownPluginsTab(rig)->chainEditorView();
            return save ? view->saveButton() : view->cancelButton();
        },
        [](WindowRig& rig) -> SheetBannerNote& { return shownPluginsTab(rig)->chainEditorView()->failureNote(); },
        [](WindowRig& rig) { return rig.preview->chains().front().name == "Lead Vocals"; },
    },
    {
        "quick-action editor",
        SettingsTab::quickActions,
        "updateSettings",
        "settings",
        "Vexmoor could not save the settings: the disk is full.",
        [](SettingsModel& model) {
            // A new quick action with a hotkey and some text, so the sheet has content to save.
            model.quickActionsTab().setEditor(std::make_shared<QuickActionEditorModel>());
            model.quickActionsTab().editor()->setHotkey(
                KeyCombo{.keyCode = 96, .modifiers = KeyModifiers::command() | KeyModifiers::control()});
            model.quickActionsTab().editor()->setText("/p reverb");
        },
        [](WindowRig& rig) -> QDialog* {
            // Null while another tab is shown, as with the chain sheet.
            QuickActionsTab* tab = shownQuickActionsTab(rig);
            return tab ? tab->sheet() : nullptr;
        },
        [](WindowRig& rig, bool save) -> QPushButton& {
            // Called only after the test has checked that the sheet exists.
            QuickActionEditorView& view = shownQuickActionsTab(rig)->sheet()->view();
            return save ? view.saveButton() : view.cancelButton();
        },
        [](WindowRig& rig) -> SheetBannerNote& { return shownQuickActionsTab(rig)->sheet()->view().failureNote(); },
        [](WindowRig& rig) { return rig.preview->settings().quickActions.size() == 1; },
    },
};

// A Quit held by an editor sheet whose content is not stored shows the
// sheet again, and its answer decides the quit: Save stores the content,
// then the window closes and the quit goes on, or, over unsaved macro work
// too, the Macros tab asks next and its answer carries the same quit.
// Cancel, or a Save the disk refuses (the failure shown in the sheet), keep
// the window and the app running; the quit they called off fires on no
// later save, and a later close closes only the window.
TEST(SettingsWindowTest, AUserQuitHeldByAnEditorSheetGoesAsTheSheetsAnswerSays) {
    // `quits` also fixes whether the edit is stored, since only a Save that succeeds both stores
    // it and lets the quit go on.
    struct Case {
        const char* name;
        bool save;
        bool diskRefuses;
        bool macroWorkToo;
        bool quits;
    } cases[] = {
        {"Save", true, false, false, true},
        {"Cancel", false, false, false, false},
        {"Save the disk refuses", true, true, false, false},
        {"Save, then Save in the Macros tab's question", true, false, true, true},
    };
    // Every sheet runs every case, each on a fresh rig.
    for (const QuitHoldingSheet& sheet : quitHoldingSheets) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sheet.name) + ", " + c.name);
            WindowRig rig;
            const UserMacro macro{.id = UUID::random(), .name = "Vocal prep", .steps = {MacroStep::wait(100)}};
            rig.preview->setMacros({macro});
            // Both a macro and a chain are seeded, so every sheet and the macro case have
            // something to edit.
            rig.preview->setChains({quitChain});
            rig.controller.show("general");
            settingsTurn();
            rig.controller.window()->setGeometry(30, 40, 880, 610);
            sheet.openEdited(rig.model());
            // Adds a second piece of unsaved work that the Macros tab's question must settle after
            // the sheet.
            if (c.macroWorkToo) {
                rig.model().macrosTab().requestSwitch(MacrosTabModel::PendingSwitch::macro(macro.id));
                rig.model().macrosTab().editor()->insert({MacroStep::wait(250)});
            }
            rig.model().setSelectedTab(SettingsTab::general);  // the sheet goes with its tab
            settingsTurn();

            // The quit selects the sheet's tab, which shows the sheet again.
            ASSERT_NO_FATAL_FAILURE(rig.quitTwiceOverWorkIn(sheet.tab));
            ASSERT_NE(sheet.sheet(rig), nullptr);
            EXPECT_TRUE(sheet.sheet(rig)->isVisible());
            // The sheet is answered before any message box appears.
            EXPECT_TRUE(rig.controller.window()->findChildren<QMessageBox*>().empty()) << "the sheet first";

            // The path is built from the sheet's document name; only the error code matters to the
            // text shown.
            if (c.diskRefuses)
                rig.engine->failures[sheet.engineCall] = std::make_exception_ptr(
                    PersistenceError::io("write",
                                         std::string("/home/u/.local/share/Vexmoor/.") + sheet.document +
                                             ".json.6F9619FF-8B86-D011-B42D-00C04FC964FF.tmp",
                                         ENOSPC));
            // Clicking the real button goes through the sheet's own save or cancel path.
            sheet.button(rig, c.save).click();
            settingsTurn();

            // After the sheet's Save the same quit moves on to the Macros tab; accepting there
            // saves the extra step, after which the checks below find a single quit.
            if (c.macroWorkToo) {
                EXPECT_EQ(rig.quits, 0);
                ASSERT_NE(rig.controller.window(), nullptr);
                EXPECT_TRUE(sheet.stored(rig));
                EXPECT_EQ(rig.model().selectedTab(), SettingsTab::macros);
                const auto dialogs = rig.controller.window()->findChildren<QMessageBox*>();
                ASSERT_EQ(dialogs.size(), 1u) << "the macro work asks next";
                ASSERT_TRUE(settingskit::answer(*dialogs.front(), QMessageBox::AcceptRole));
                settingsTurn();
                EXPECT_EQ(rig.preview->macros().front().steps.size(), 2u);
            }

            EXPECT_EQ(rig.quits, c.quits ? 1 : 0);
            // Only a Save that succeeds stores the edit, and only then does the quit happen.
            EXPECT_EQ(sheet.stored(rig), c.quits);
            if (c.quits) {
                EXPECT_EQ(rig.controller.window(), nullptr);
                EXPECT_EQ(WindowFrame::read(rig.frames, SettingsWindowController::frameName),
                          (WindowFrame{30, 40, 880, 610}));
                continue;
            }
            ASSERT_NE(rig.controller.window(), nullptr);
            if (c.diskRefuses) {
                // A refused Save keeps the sheet open with the edit, showing the failure in its
                // own note instead of the banner.
                ASSERT_NE(sheet.sheet(rig), nullptr) << "the sheet stays with the edit";
                EXPECT_TRUE(sheet.sheet(rig)->isVisible());
                SettingNote* note = sheet.failureNote(rig).note();
                ASSERT_NE(note, nullptr);
                EXPECT_EQ(note->text().toStdString(), sheet.refused);
            } else {
                // Cancel closed the sheet, so it is opened again with an edit for the check that
                // follows.
                EXPECT_EQ(sheet.sheet(rig), nullptr);
                sheet.openEdited(rig.model());
                settingsTurn();
            }

            // The quit called off fires on no later save.
            rig.engine->failures.clear();
            // The sheet is shown again after the turn, because its tab is still selected.
            ASSERT_NE(sheet.sheet(rig), nullptr);
            sheet.button(rig, true).click();
            settingsTurn();
            // The later Save stores the edit, yet the quit that was called off stays off.
            EXPECT_TRUE(sheet.stored(rig));
            EXPECT_EQ(rig.quits, 0);
            ASSERT_NE(rig.controller.window(), nullptr);
            // With nothing left unsaved the close is accepted at once, and it quits nothing.
            EXPECT_TRUE(rig.controller.window()->close()) << "a close closes only the window";
            settingsTurn();
            EXPECT_EQ(rig.controller.window(), nullptr);
            EXPECT_EQ(rig.quits, 0);
        }
    }
}

// An edited chain left open in its sheet would go with the window: a user
// Quit keeps the window, shows the Plug-ins tab with the sheet again and
// does not quit; after Cancel a later Quit quits at once.
TEST(SettingsWindowTest, AUserQuitKeepsAnEditedChainInItsSheet) {
    WindowRig rig;
    const PluginChain stored{.id = UUID::random(), .name = "Vocals", .uids = {"A"}};
    rig.preview->setChains({stored});
    rig.controller.show("plugins");
    settingsTurn();
    PluginsTabModel& plugins = rig.model().pluginsTab();
    plugins.setEditor(std::make_shared<ChainEditorModel>(stored));
    plugins.editor()->setName("Lead Vocals");
    settingsTurn();
    rig.model().setSelectedTab(SettingsTab::general);  // the sheet goes with its tab
    settingsTurn();
    // Minimised, so the test can check that a held quit brings the window forward.
    rig.controller.window()->showMinimized();  // a tray Quit may find it out of sight
    settingsTurn();

    rig.quit();
    settingsTurn();
    EXPECT_EQ(rig.quits, 0);
    ASSERT_NE(rig.controller.window(), nullptr);
    // The quit restored the window from its minimised state.
    EXPECT_FALSE(rig.controller.window()->isMinimized()) << "the window holding the quit comes forward";
    EXPECT_EQ(rig.model().selectedTab(), SettingsTab::plugins);
    PluginsTab* tab = rig.controller.rootView()->findChild<PluginsTab*>();
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(tab->chainEditorSheet(), nullptr);
    EXPECT_TRUE(tab->chainEditorSheet()->isVisible());
    ASSERT_NE(plugins.editor(), nullptr);
    EXPECT_EQ(plugins.editor()->name(), "Lead Vocals");
    // Holding the quit saved nothing: the engine keeps the original chain.
    EXPECT_EQ(rig.preview->chains(), std::vector<PluginChain>{stored});

    // Dropping the edit leaves nothing to hold a quit.
    plugins.cancelEditor();
    settingsTurn();
    EXPECT_EQ(rig.quits, 0);
    rig.quit();
    // No turn is needed: the quit goes through within the call.
    EXPECT_EQ(rig.quits, 1);
    EXPECT_EQ(rig.controller.window(), nullptr);
    settingsTurn();
}

// A quit that cannot ask (a signal, the tool) closes the window over
// unsaved work without a dialog, and its frame is kept.
TEST(SettingsWindowTest, AQuitThatCannotAskClosesOverUnsavedWorkKeepingTheFrame) {
    WindowRig rig;
    rig.controller.show("macros");
    settingsTurn();
    MacrosTabModel& macros = rig.model().macrosTab();
    macros.requestSwitch(MacrosTabModel::PendingSwitch::newMacro());
    macros.editor()->setName("Unsaved");
    rig.controller.window()->setGeometry(30, 40, 880, 610);
    // Called directly, skipping the close guard, as a quit that cannot ask would.
    rig.controller.windowWillClose();
    EXPECT_EQ(rig.controller.window(), nullptr);
    EXPECT_EQ(WindowFrame::read(rig.frames, SettingsWindowController::frameName), (WindowFrame{30, 40, 880, 610}));
    settingsTurn();
}

TEST(SettingsWindowTest, ClosingReleasesARecordingStartedInTheMacrosTab) {
    WindowRig rig;
    rig.controller.show();
    MacrosTabModel& macros = rig.model().macrosTab();
    macros.requestSwitch(MacrosTabModel::PendingSwitch::newMacro());
    macros.startRecordingHere();
    // With no steps recorded there is nothing to lose, so the close is accepted and the recording
    // is cancelled once.
    ASSERT_TRUE(rig.controller.window()->close());  // nothing recorded yet
    EXPECT_EQ(rig.engine->calls["cancelMacroRecording"], 1);
    EXPECT_FALSE(rig.preview->recordingSteps());
    settingsTurn();
}

TEST(SettingsWindowTest, CommandsAndMacrosTabsAreShownAndFollowTheEngine) {
    WindowRig rig;
    rig.preview->setMacros({UserMacro{.id = UUID::random(), .name = "Bounce"}});
    rig.controller.show("macros");
    settingsTurn();
    // The root view may make a tab's view afresh on any turn.
    // Widgets without a meta-object of their own: found by their C++ type.
    const auto shown = [&rig]<class View>(View*) -> View* {
        for (QWidget* child : rig.controller.rootView()->findChildren<QWidget*>())
            if (auto* view = dynamic_cast<View*>(child)) return view;
        return nullptr;
    };
    ASSERT_NE(shown((MacrosTab*)nullptr), nullptr);
    EXPECT_EQ(shown((MacrosTab*)nullptr)->macroList().count(), 1);
    // The tab shows the new list only after the content change is announced and a turn runs.
    rig.preview->setMacros({});
    rig.preview->notify(EngineChange::content());
    settingsTurn();
    EXPECT_EQ(shown((MacrosTab*)nullptr)->macroList().count(), 0);
    EXPECT_TRUE(shown((MacrosTab*)nullptr)->showsEmptyState());

    rig.controller.show("commands");
    settingsTurn();
    ASSERT_NE(shown((CommandsTab*)nullptr), nullptr);
    Catalog catalog;
    // One command under "Edit", so the category list should hold one entry.
    catalog.commands.push_back(Command::make(1, {"Edit", "Undo"}, "Undo", {}));
    rig.preview->setCatalog(catalog);
    rig.preview->notify(EngineChange::catalog());
    settingsTurn();
    EXPECT_EQ(shown((CommandsTab*)nullptr)->categoryList().count(), 1);
}

TEST(SettingsWindowTest, TheAppStaysRegularWhileAnotherWindowIsOpen) {
    WindowRig rig;
    // Stands for another window being open, which keeps the app regular.
    rig.windows.windowOpened();  // onboarding
    rig.controller.show();
    rig.controller.window()->close();
    // Only the other window remains counted after the settings window closes.
    EXPECT_EQ(rig.windows.openCount(), 1);
    // A single switch to regular: closing the settings window does not switch to accessory while
    // another window is open.
    EXPECT_EQ(rig.policies, (std::vector<ActivationPolicy>{ActivationPolicy::regular}));
    rig.windows.windowClosed();
    rig.controller.show();
    rig.controller.window()->close();
    // Once the other window has closed, each opening of the settings window switches to regular
    // and each close switches back to accessory.
    EXPECT_EQ(rig.policies, (std::vector<ActivationPolicy>{ActivationPolicy::regular, ActivationPolicy::accessory,
                                                           ActivationPolicy::regular, ActivationPolicy::accessory}));
}

TEST(SettingsWindowTest, TheBannerShowsUnderTheTabWrapsAndDismisses) {
    WindowRig rig;
    rig.controller.show();
    settingsTurn();
    BannerView* banner = rig.controller.rootView()->bannerView();
    EXPECT_TRUE(banner->isHidden());
    rig.model().setBanner(SettingsModel::Banner::make(Kind::success, "Saved."));
    settingsTurn();
    ASSERT_FALSE(banner->isHidden());
    EXPECT_EQ(banner->text(), "Saved.");
    // The banner's height with one short line, for comparison.
    const int oneLine = banner->height();
    // Spaces at positions 100 and 300 give the label places to break; 600 characters with no space
    // would be one unbreakable word.
    rig.model().setBanner(
        SettingsModel::Banner::make(Kind::failure, std::string(600, 'x').replace(100, 1, " ").replace(300, 1, " ")));
    settingsTurn();
    EXPECT_GT(banner->height(), oneLine);
    // Dismissing clears the model's banner and hides the view without waiting for a turn.
    banner->dismissButton()->click();
    EXPECT_FALSE(rig.model().banner());
    EXPECT_TRUE(banner->isHidden());
}

// Every control of the tab shown, where the window draws it.
std::vector<std::pair<QString, QRect>> settingsControlPlaces(SettingsWindowController& controller) {
    std::vector<std::pair<QString, QRect>> places;
    QWidget& window = *controller.window();
    for (QWidget* control : controller.rootView()->tabView()->findChildren<QWidget*>()) {
        // Hidden controls are skipped, so a control that only appears later does not change the
        // list.
        if (!control->isVisibleTo(&window)) continue;
        // Only buttons, line edits and combo boxes count as controls.
        if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLineEdit*>(control) &&
            !qobject_cast<QComboBox*>(control))
            continue;
        // Tooltip plus button text names each control, so the list can be compared and searched by
        // name.
        QString name = control->toolTip();
        if (auto* button = qobject_cast<QAbstractButton*>(control)) name += button->text();
        // Mapped into window coordinates, so a layout shift anywhere above the control shows up as
        // a changed rectangle.
        places.emplace_back(name, QRect(control->mapTo(&window, QPoint(0, 0)), control->size()));
    }
    return places;
}

// A text that the banner wraps onto two lines: half as wide again as the
// whole bar, which leaves its text less room than that.
std::string twoLineBannerText(const BannerView& banner, int barWidth) {
    // Measured in the banner label's own font.
    const QFontMetrics metrics(banner.findChild<QLabel*>()->font());
    std::string text = "Vexmoor could not save the macro.";
    // Grows until the text is at least 1.5 times the bar's width; for a 600-pixel bar it stops at
    // 900 pixels or more, at least two lines in the narrower label.
    while (metrics.horizontalAdvance(QString::fromStdString(text)) < barWidth * 3 / 2)
        text += " Vexmoor could not save the macro.";
    return text;
}

// A banner that comes or goes moves no control of any tab: the user may be
// aiming at one (a click meant for Test would hit Insert Wait). The macro
// editor is open, with its buttons at the foot of the tab. Error sentences
// that name a document often take two lines: those move nothing either.
TEST(SettingsWindowTest, ABannerMovesNoControlOfAnyTab) {
    WindowRig rig;
    const UserMacro macro{.id = UUID::random(), .name = "Vocal prep", .steps = {MacroStep::wait(100)}};
    rig.preview->setMacros({macro});
    rig.controller.show();
    settingsTurn();
    // The macro editor stays open through every tab, with its buttons at the foot of the Macros
    // tab.
    rig.model().macrosTab().requestSwitch(MacrosTabModel::PendingSwitch::macro(macro.id));
    BannerView& banner = *rig.controller.rootView()->bannerView();
    // Each tab is shown through its identifier, so every tab's view is measured.
    for (const SettingsTab tab : allSettingsTabs) {
        const std::string id(toString(tab));
        SCOPED_TRACE(id);
        rig.controller.show(id);
        settingsTurn();
        const auto before = settingsControlPlaces(rig.controller);
        // An empty list would make the comparisons below pass without showing anything.
        ASSERT_FALSE(before.empty());
        for (const auto& [kind, text] :
             {std::pair{Kind::success, std::string("Saved.")},
              std::pair{Kind::failure, twoLineBannerText(banner, rig.controller.rootView()->tabView()->width())}}) {
            // Shows the one-line success first, then the failure long enough to wrap.
            rig.model().setBanner(SettingsModel::Banner::make(kind, text));
            settingsTurn();
            ASSERT_FALSE(banner.isHidden());
            // Controls must stay exactly where they were while either banner shows.
            EXPECT_EQ(settingsControlPlaces(rig.controller), before) << "as the banner shows: " << text;
        }
        // The banner still holds the long failure text, so its label should span at least two line
        // spacings.
        const int lineHeight = banner.findChild<QLabel*>()->fontMetrics().lineSpacing();
        EXPECT_GE(banner.findChild<QLabel*>()->height(), 2 * lineHeight) << "the text took two lines";
        // Removing the banner must not move anything either.
        rig.model().setBanner(std::nullopt);
        settingsTurn();
        EXPECT_EQ(settingsControlPlaces(rig.controller), before) << "as the banner goes";
    }
    // The editor's own buttons were among them.
    rig.controller.show("macros");
    settingsTurn();
    // The Macros tab's places include the editor's buttons, one of them ending with "Test".
    const auto places = settingsControlPlaces(rig.controller);
    EXPECT_TRUE(std::ranges::any_of(places, [](const auto& place) { return place.first.endsWith("Test"); }));
}

TEST(SupportTabTest, ButtonsOpenThePageInTheInterfaceLanguage) {
    struct Case {
        std::vector<std::string> localizations;
        std::string page;
    } cases[] = {
        {{"es", "en"}, "/es/vexmoor"},
        {{"de"}, "/en/vexmoor"},
        {{}, "/en/vexmoor"},
    };
    // Restored after the loop, since each case puts its own bundle in place.
    const auto saved = Localization::bundle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        auto bundle = std::make_shared<TranslationBundle>();
        bundle->localizations = c.localizations;
        Localization::setBundle(bundle);
        // The rig is built after the bundle is set, so the tab picks its page under that bundle.
        WindowRig rig;
        rig.controller.show("support");
        settingsTurn();
        auto* tab = dynamic_cast<SupportTab*>(rig.controller.rootView()->tabView());
        ASSERT_NE(tab, nullptr);
        // Asserted, because the later checks compare against this page's links.
        ASSERT_TRUE(tab->page().url.ends_with(c.page));
        // The donate button opens the support section, the first recorded call.
        tab->donateButton()->click();
        const auto actions = tab->shareMenu()->actions();
        // The share menu offers exactly two actions: copying the link and sending it by email.
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(actions[0]->text(), "Copy Link");
        actions[0]->trigger();
        // Copy Link writes the page URL to the clipboard without calling any hook.
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), tab->page().url);
        actions[1]->trigger();
        // Only the two links opened, in the order they were clicked.
        EXPECT_EQ(rig.system.calls, (std::vector<std::string>{"openURL " + tab->page().supportSection,
                                                              "openURL " + tab->page().emailLink()}));
        // Nothing failed, so no banner appeared.
        EXPECT_FALSE(rig.model().banner());
    }
    Localization::setBundle(saved);
}

TEST(SupportTabTest, TheEmailCarriesThePageWithoutItsFragment) {
    const SupportPage page = SupportPage::forLanguage("es");
    // The page URL is percent-encoded in the body; for example "/es/vexmoor" appears as
    // "%2Fes%2Fvexmoor".
    EXPECT_TRUE(page.emailLink().starts_with("mailto:?subject=Vexmoor&body=https%3A%2F%2F"));
    EXPECT_TRUE(page.emailLink().ends_with("%2Fes%2Fvexmoor"));
}

// The profile choosers open in the home folder, never where the app was
// started from, then where the last profile was chosen, for as long as that
// folder is there.
TEST(ProfileChooserTest, OpensAtHomeThenWhereTheLastProfileWas) {
    WindowRig rig;
    rig.controller.show("advanced");
    settingsTurn();
    // The model's choosers are called directly, with `record` as the completion, so every chosen
    // path or cancellation lands in `chosen`.
    const SettingsSystem& system = rig.model().system();
    std::vector<std::optional<std::filesystem::path>> chosen;
    const auto record = [&chosen](std::optional<std::filesystem::path> file) { chosen.push_back(std::move(file)); };
    // The only chooser that counts is the one now visible; earlier ones may still exist, hidden.
    const auto shownChooser = [&rig]() -> QFileDialog* {
        for (auto* chooser : rig.controller.window()->findChildren<QFileDialog*>())
            if (chooser->isVisible()) return chooser;
        return nullptr;
    };
    // Canonical paths, so the same folder reached through a link compares equal.
    const auto opensIn = [](const QFileDialog& chooser) { return chooser.directory().canonicalPath().toStdString(); };
    const std::string home = QDir(QDir::homePath()).canonicalPath().toStdString();
    const test::TempDir elsewhere;
    const std::filesystem::path profiles = elsewhere / "Profiles";
    std::filesystem::create_directories(profiles);

    system.chooseExportDestination(record);
    settingsTurn();
    QFileDialog* chooser = shownChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(opensIn(*chooser), home) << "first opening";
    // The user goes to another folder and names the file there.
    chooser->setDirectory(QString::fromStdString(profiles.string()));
    settingsTurn();
    // The chooser's focused line edit takes the file name.
    auto* name = qobject_cast<QLineEdit*>(chooser->focusWidget());
    ASSERT_NE(name, nullptr);
    name->setText("Backup.json");
    // Accepts through the meta-object, as a press of the dialog's own button would.
    QMetaObject::invokeMethod(chooser, "accept");
    settingsTurn();
    ASSERT_EQ(chosen.size(), 1u);
    // The chosen file is the new folder joined with the typed name.
    EXPECT_EQ(chosen[0], profiles / "Backup.json");

    system.chooseImportSource(record);
    settingsTurn();
    chooser = shownChooser();
    ASSERT_NE(chooser, nullptr);
    // The import chooser opens in the folder where the export's file was chosen.
    EXPECT_EQ(opensIn(*chooser), std::filesystem::canonical(profiles).string()) << "after a profile chosen there";
    chooser->reject();
    settingsTurn();
    // A rejected chooser reports std::nullopt, not an empty path.
    EXPECT_EQ(chosen.back(), std::nullopt) << "a cancelled chooser chooses nothing";

    // With the remembered folder removed, the next chooser falls back to the home folder.
    std::filesystem::remove_all(profiles);
    system.chooseImportSource(record);
    settingsTurn();
    chooser = shownChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(opensIn(*chooser), home) << "the folder remembered is gone";
    chooser->reject();
    settingsTurn();
}

// --- Review images -------------------------------------------------------------

TEST(SettingsReviewImagesTest, WindowWithEachBannerAndTheSupportTabInBothAppearances) {
    // Each appearance gets its own rig, so every window is drawn under that appearance from the
    // start.
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const std::string suffix = appearance == Appearance::dark ? "dark" : "light";
        // Kept alive for the whole body, so every image in this iteration is taken in this
        // appearance.
        const settingskit::ReviewAppearance shown(appearance);
        WindowRig rig;
        rig.controller.show();
        settingsTurn();
        QWidget& window = *rig.controller.window();
        EXPECT_EQ(window.size(), QSize(860, 600));
        test::saveReviewImage(window, "settings-window-" + suffix + ".png");
        rig.model().setBanner(SettingsModel::Banner::make(Kind::success, "The script was reinstalled."));
        settingsTurn();
        test::saveReviewImage(window, "settings-banner-success-" + suffix + ".png");
        // A reported error becomes a failure banner with that code's text.
        rig.model().report(PaletteError(PaletteErrorCode::documentsDenied));
        settingsTurn();
        test::saveReviewImage(window, "settings-banner-failure-" + suffix + ".png");
        // Cleared so the Support tab's image shows no banner.
        rig.model().setBanner(std::nullopt);
        rig.controller.show("support");
        settingsTurn();
        test::saveReviewImage(window, "settings-support-" + suffix + ".png");

        // The macro editor with a banner below it, its buttons where they were.
        const UserMacro macro{.id = UUID::random(),
                              .name = "Vocal prep",
                              .steps = {MacroStep::wait(250), MacroStep::slot(SlotAction::toggleBypass, 2)}};
        rig.preview->setMacros({macro});
        rig.preview->notify(EngineChange::content());
        rig.controller.show("macros");
        settingsTurn();
        // Opens the macro editor, so its buttons are in the image beneath the banner.
        rig.model().macrosTab().requestSwitch(MacrosTabModel::PendingSwitch::macro(macro.id));
        rig.model().setBanner(SettingsModel::Banner::make(Kind::success, "The macro was saved."));
        settingsTurn();
        test::saveReviewImage(window, "settings-macros-banner-" + suffix + ".png");
        // A failure of two lines takes the same room.
        rig.model().setBanner(SettingsModel::Banner::make(
            Kind::failure,
            "Vexmoor cannot change the favorites, hidden items and aliases: its file comes from a "
            "newer version of Vexmoor or cannot be read."));
        // Lets the two-line banner lay out before the image is saved.
        settingsTurn();
        test::saveReviewImage(window, "settings-macros-banner-two-lines-" + suffix + ".png");
    }
}

}  // namespace
}  // namespace vexmoor
