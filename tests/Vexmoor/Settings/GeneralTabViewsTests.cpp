// The General, Palette, Cubase and Advanced tabs in the settings window on
// the offscreen platform: controls act through the models, the Advanced
// tab's confirmations, and review images of each tab in both appearances
// (build/screenshots/settings-tab-*.png).
#include "Vexmoor/Settings/widgets/AdvancedTab.hpp"
#include "Vexmoor/Settings/widgets/CubaseTab.hpp"
#include "Vexmoor/Settings/widgets/GeneralTab.hpp"
#include "Vexmoor/Settings/widgets/PaletteTab.hpp"
#include "Vexmoor/Settings/widgets/SettingsRootView.hpp"
#include "Vexmoor/Settings/widgets/SettingsWindowController.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Shortcuts/EvdevKeyCodes.hpp"
#include "PaletteCore/Support/ISODate.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "Vexmoor/Controls/RegularAppWindows.hpp"
#include "Vexmoor/Controls/widgets/HotkeyRecorderView.hpp"
#include "Vexmoor/Settings/SettingsReviewImages.hpp"
#include "Vexmoor/Settings/SettingsTestKit.hpp"
#include "Vexmoor/Support/AppUpdater.hpp"
#include "Vexmoor/Support/widgets/AppStyle.hpp"
#include "kit/FailingWriter.hpp"
#include "support/EventTurns.hpp"
#include "support/LearningTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <filesystem>

namespace vexmoor {
namespace {

using settingskit::FailingEngine;
using settingskit::KitDefaults;
using settingskit::KitSystem;

// The window with the four tabs over the failing engine around the preview
// engine; the preview is set up before the window opens.
struct TabViewsRig {
    // Runs every async step the window schedules; tests call runUntilIdle to let jobs finish.
    ManualExecutor executor;
    std::shared_ptr<PreviewEngine> preview = std::make_shared<PreviewEngine>();
    // Tests set failures by engine call name; every other call passes through to the preview
    // engine.
    std::shared_ptr<FailingEngine> engine = std::make_shared<FailingEngine>(preview);
    KitSystem system;
    KitDefaults frames;
    RegularAppWindows windows{[](ActivationPolicy) {}, [] {}};
    // Built on the first open, so whatever a test sets on the preview or the system before that is
    // what the window starts from.
    std::unique_ptr<SettingsWindowController> controller;

    template <class Tab>
    Tab& open(const char* tab) {
        if (!controller)
            controller = std::make_unique<SettingsWindowController>(
                settingskit::windowDependencies(engine, windows, system, executor, frames, test::reviewFormatter()));
        controller->show(tab);
        test::settleEvents();
        auto* view = dynamic_cast<Tab*>(controller->rootView()->tabView());
        EXPECT_NE(view, nullptr) << tab;
        return *view;
    }
    SettingsModel& model() { return *controller->model(); }
    // Empty when no banner is shown.
    std::string bannerText() { return model().banner() ? model().banner()->text : ""; }
    // The window is closed and its events settled while the engine and executor still exist.
    ~TabViewsRig() {
        if (controller && controller->window()) controller->window()->close();
        test::settleEvents();
    }
};

// Matches exact text and only controls visible to the tab, so hidden rows count as absent; returns
// null when none match.
template <class Control>
Control* tabViewControl(QWidget& tab, const std::string& text) {
    for (auto* control : tab.findChildren<Control*>())
        if (control->text().toStdString() == text && control->isVisibleTo(&tab)) return control;
    return nullptr;
}

std::vector<std::string> tabViewNotes(QWidget& tab) {
    std::vector<std::string> notes;
    // No meta-object of its own: findChildren<SettingNote*> would give every widget.
    for (auto* widget : tab.findChildren<QWidget*>())
        if (auto* note = dynamic_cast<SettingNote*>(widget)) notes.push_back(note->text().toStdString());
    return notes;
}

bool tabViewHasNote(QWidget& tab, const std::string& text) {
    const auto notes = tabViewNotes(tab);
    return std::find(notes.begin(), notes.end(), text) != notes.end();
}

// The ASSERTs end only this helper; the test calling it goes on.
void pressConfirmation(AdvancedTab& tab, const std::string& button) {
    ASSERT_NE(tab.confirmation(), nullptr);
    ASSERT_TRUE(settingskit::answer(*tab.confirmation(), QString::fromStdString(button))) << "no button " << button;
    test::settleEvents();
}

TEST(GeneralTabViewTest, ControlsActAtOnceAndNotesFollow) {
    TabViewsRig rig;
    auto& tab = rig.open<GeneralTab>("general");
    const std::string iconNote =
        "To reach these settings without the icon, open Vexmoor again from your applications menu.";
    EXPECT_FALSE(tabViewHasNote(tab, iconNote));
    // Turning the tray icon off brings up the note on how to reach the settings without it.
    tabViewControl<QCheckBox>(tab, "Show the icon in the system tray")->click();
    test::settleEvents();
    EXPECT_TRUE(tabViewHasNote(tab, iconNote));
    EXPECT_EQ(tabViewControl<QPushButton>(tab, "Check for Updates…"), nullptr);  // no updater

    // The palette recorder cannot clear; Run Again can.
    EXPECT_FALSE(tab.paletteRecorder()->clearButton().isVisibleTo(&tab));

    tabViewControl<QCheckBox>(tab, "Open at login")->click();
    test::settleEvents();
    // The click reaches the engine at once: its stored launch-at-login status becomes enabled.
    EXPECT_EQ(rig.preview->status().launchAtLogin, LaunchAtLoginStatus::enabled);
    EXPECT_TRUE(tabViewControl<QCheckBox>(tab, "Open at login")->isChecked());
}

// The recorder takes a combination as the X server reports it.
void recordCombination(HotkeyRecorderView& recorder) {
    // Key code passed through EvdevKeyCodes and offset to the native scan code, as X would deliver
    // it; with no mapping the event carries only the offset.
    constexpr std::uint16_t keyK = 40;
    recorder.recordButton().click();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier,
                    EvdevKeyCodes::evdevCode(keyK).value_or(0) + EvdevKeyCodes::xKeycodeOffset, 0, 0);
    QApplication::sendEvent(&recorder.recordButton(), &press);
    test::settleEvents();
}

QComboBox* tabViewPicker(QWidget& tab, const std::string& choice) {
    for (auto* picker : tab.findChildren<QComboBox*>())
        if (picker->findText(QString::fromStdString(choice)) >= 0 && picker->isVisibleTo(&tab)) return picker;
    return nullptr;
}

void choose(QWidget& tab, const std::string& choice) {
    QComboBox* picker = tabViewPicker(tab, choice);
    ASSERT_NE(picker, nullptr) << choice;
    const int index = picker->findText(QString::fromStdString(choice));
    picker->setCurrentIndex(index);
    // setCurrentIndex never emits activated, which Qt sends only for user choices, so the signal
    // is sent by hand.
    Q_EMIT picker->activated(index);
    test::settleEvents();
}

void toggle(QWidget& tab, const std::string& text) {
    auto* box = tabViewControl<QCheckBox>(tab, text);
    ASSERT_NE(box, nullptr) << text;
    box->click();
    test::settleEvents();
}

bool isChecked(QWidget& tab, const std::string& text) {
    auto* box = tabViewControl<QCheckBox>(tab, text);
    return box && box->isChecked();
}

// An updater whose flag cannot be stored.
class RefusingUpdater final : public AppUpdater {
public:
    bool canCheckForUpdates() const override { return true; }
    bool automaticallyChecksForUpdates() const override { return false; }
    // Throws a permission error on every attempt, so the automatic-check box can never be stored.
    void setAutomaticallyChecksForUpdates(bool) override {
        throw PersistenceError::io(
            "open", "/home/ana/.config/Vexmoor/.defaults.json.6F9619FF-8B86-D011-B42D-00C04FC964FF.tmp", EACCES);
    }
    void checkForUpdates() override {}
};

// A write refused on each control of the General tab, as a full disk or a
// read-only folder refuses it: the failure banner says so in words, the
// control keeps showing what is stored, and nothing else happens.
TEST(GeneralTabViewTest, EveryControlShowsARefusedWriteAndKeepsItsValue) {
    const std::string settingsFull = "Vexmoor could not save the settings: the disk is full.";
    const std::string preferencesRefused =
        "Vexmoor could not save the app's preferences: the system does not allow writing there.";
    const std::string loginRefused =
        "Vexmoor could not save the entry that opens Vexmoor at login: the system does not allow writing there.";
    struct Case {
        const char* control;
        const char* failingCall;  // the engine call that fails; none: the preferences store refuses
        std::function<void(GeneralTab&)> act;
        std::function<bool(GeneralTab&)> showsStoredValue;
        std::string banner;
    };
    const Case cases[] = {
        {"palette recorder", "updateSettings", [](GeneralTab& tab) { recordCombination(*tab.paletteRecorder()); },
         [](GeneralTab& tab) { return tab.paletteRecorder()->combo() == Settings().hotkey; }, settingsFull},
        {"scope picker", "updateSettings", [](GeneralTab& tab) { choose(tab, "While Cubase is running"); },
         [](GeneralTab& tab) {
             const QComboBox* picker = tabViewPicker(tab, "While Cubase is running");
             return picker && picker->currentText() == "Only when Cubase is in front";
         },
         settingsFull},
        {"Run Again recorder", "updateSettings", [](GeneralTab& tab) { recordCombination(*tab.runAgainRecorder()); },
         [](GeneralTab& tab) { return !tab.runAgainRecorder()->combo(); }, settingsFull},
        {"Open at login", "setLaunchAtLogin", [](GeneralTab& tab) { toggle(tab, "Open at login"); },
         [](GeneralTab& tab) { return !isChecked(tab, "Open at login"); }, loginRefused},
        {"tray icon", nullptr, [](GeneralTab& tab) { toggle(tab, "Show the icon in the system tray"); },
         [](GeneralTab& tab) { return isChecked(tab, "Show the icon in the system tray"); }, preferencesRefused},
        {"language", nullptr, [](GeneralTab& tab) { choose(tab, "Español"); },
         [](GeneralTab& tab) {
             return tabViewPicker(tab, "Español")->currentText() == "System" &&
                    !tabViewHasNote(tab, "Restart Vexmoor to use the new language.");
         },
         preferencesRefused},
        {"notices", "updateSettings", [](GeneralTab& tab) { toggle(tab, "Show a notice when something runs"); },
         [](GeneralTab& tab) { return isChecked(tab, "Show a notice when something runs"); }, settingsFull},
        {"automatic update checks", nullptr, [](GeneralTab& tab) { toggle(tab, "Check for updates automatically"); },
         [](GeneralTab& tab) { return !isChecked(tab, "Check for updates automatically"); }, preferencesRefused},
    };
    // Each case gets a fresh rig, folder and writer, so one control's failure cannot leak into the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        TabViewsRig rig;
        test::TempDir folder;
        test::FailingWriter writer;
        // Preferences are stored through the failing writer, which refuses writes in the folder
        // once refuse is called.
        JSONFileDefaults preferences(folder / "Vexmoor" / "defaults.json", writer.writer());
        rig.system.preferences = &preferences;
        rig.system.updater = std::make_shared<RefusingUpdater>();
        // A settings write fails as a full disk; any other named call fails as a refused open;
        // cases without a call fail only through the preferences store or the updater.
        if (c.failingCall && std::string_view(c.failingCall) == "updateSettings")
            rig.engine->failures["updateSettings"] = std::make_exception_ptr(PersistenceError::io(
                "write", "/home/ana/.local/share/Vexmoor/.settings.json.6F9619FF-8B86-D011-B42D-00C04FC964FF.tmp",
                ENOSPC));
        else if (c.failingCall)
            rig.engine->failures[c.failingCall] = std::make_exception_ptr(
                PersistenceError::io("open",
                                     "/home/ana/.config/autostart/.ad.tesk.Vexmoor.desktop.6F9619FF-8B86-D011-"
                                     "B42D-00C04FC964FF.tmp",
                                     EACCES));
        writer.refuse(folder.path());
        auto* tab = &rig.open<GeneralTab>("general");
        c.act(*tab);
        // The tab is looked up again after the action, in case the root view now holds another
        // widget.
        tab = dynamic_cast<GeneralTab*>(rig.controller->rootView()->tabView());
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(rig.model().banner());
        EXPECT_EQ(rig.model().banner()->kind, SettingsModel::Banner::Kind::failure);
        EXPECT_EQ(rig.bannerText(), c.banner);
        EXPECT_TRUE(c.showsStoredValue(*tab));
        // The engine's settings are still the defaults, so a refused write changed nothing.
        EXPECT_EQ(rig.preview->settings(), Settings());
        // The tray is not told of a change that was never stored.
        EXPECT_EQ(rig.system.calls, std::vector<std::string>{});  // the tray was not told
    }
}

TEST(PaletteTabViewTest, StoredValuesOutsideTheSteppersStayUntilStepped) {
    TabViewsRig rig;
    Settings settings;
    settings.palette.rows = 20;
    settings.palette.width = 2000;
    rig.preview->setSettings(settings);
    auto& tab = rig.open<PaletteTab>("palette");
    // Opening the tab must not write back values that lie outside the steppers' range.
    EXPECT_EQ(rig.engine->calls["updateSettings"], 0);
    EXPECT_NE(tabViewControl<QLabel>(tab, "Visible rows: 20"), nullptr);
    EXPECT_NE(tabViewControl<QLabel>(tab, "Width: 2000 pixels"), nullptr);
    QToolButton* down = nullptr;
    for (auto* button : tab.findChildren<QToolButton*>())
        if (button->accessibleName() == "Visible rows: 20 −") down = button;
    ASSERT_NE(down, nullptr);
    // Stepping down moves rows from 20 to 15 and leaves the equally unusual width alone.
    down->click();
    test::settleEvents();
    EXPECT_EQ(rig.preview->settings().palette.rows, 15);
    EXPECT_EQ(rig.preview->settings().palette.width, 2000);
}

TEST(PaletteTabViewTest, TheOnlyPrefixSpringsBackOn) {
    TabViewsRig rig;
    auto& tab = rig.open<PaletteTab>("palette");
    tabViewControl<QCheckBox>(tab, "Start commands with “/”")->click();
    test::settleEvents();
    // Unchecking the only prefix does not remove it: the stored list keeps "/" and the box springs
    // back to checked.
    EXPECT_EQ(rig.preview->settings().palette.commandPrefixes, std::vector<std::string>{"/"});
    EXPECT_TRUE(tabViewControl<QCheckBox>(tab, "Start commands with “/”")->isChecked());
    // The Forget Saved Positions button is absent: the settings hold no saved positions.
    EXPECT_EQ(tabViewControl<QPushButton>(tab, "Forget Saved Positions"), nullptr);
}

// Without Accessibility (Linux) the rows that need it say so in one line
// and offer nothing; the stored choice stays as it is. The tabs follow the
// engine's status while they are open.
TEST(AccessibilityRowsViewTest, MenuPathsAndTheSnapshotTimingAreNotOfferedWithoutAccessibility) {
    const std::string noMenuPaths = "Rows show no menu paths: Linux offers no Accessibility access to Cubase's menus.";
    const std::string noSnapshot = "Linux offers no Accessibility access to Cubase.";
    TabViewsRig rig;
    Settings settings;
    settings.palette.showMenuPaths = true;
    rig.preview->setSettings(settings);
    EngineStats stats;
    stats.contextSnapshot = {3.0};
    rig.preview->setStats(stats);
    for (const AccessibilityStatus access :
         {AccessibilityStatus::unsupported, AccessibilityStatus::notGranted, AccessibilityStatus::unsupported}) {
        const bool offered = access != AccessibilityStatus::unsupported;
        SCOPED_TRACE(offered ? "offered" : "unsupported");
        auto& palette = rig.open<PaletteTab>("palette");
        // The status changes after the tab is open; only the notify makes the tab rebuild its
        // rows.
        rig.preview->setStatus(EngineStatus{.accessibility = access});
        rig.preview->notify(EngineChange::status());
        test::settleEvents();
        EXPECT_EQ(tabViewControl<QCheckBox>(palette, "Show menu paths") != nullptr, offered);
        EXPECT_EQ(tabViewControl<QLabel>(palette, noMenuPaths) != nullptr, !offered);
        EXPECT_NE(tabViewControl<QCheckBox>(palette, "Show Cubase shortcuts"), nullptr);

        auto& advanced = rig.open<AdvancedTab>("advanced");
        EXPECT_EQ(tabViewControl<QLabel>(advanced, noSnapshot) != nullptr, !offered);
        EXPECT_NE(tabViewControl<QLabel>(advanced, "Accessibility snapshot"), nullptr) << "the row names itself";
        // The snapshot sample is shown to one decimal only where the row is offered.
        EXPECT_EQ(tabViewControl<QLabel>(advanced, "3.0 ms") != nullptr, offered);
    }
    EXPECT_EQ(rig.engine->calls["updateSettings"], 0);
    // The stored choice to show menu paths is never rewritten, even while it cannot be offered.
    EXPECT_TRUE(rig.preview->settings().palette.showMenuPaths);
}

TEST(CubaseTabViewTest, ButtonsStartJobsAndFollowTheState) {
    TabViewsRig rig;
    EngineStatus status;
    status.connection = ConnectionState::connected;
    status.script.isInstalled = true;
    rig.preview->setStatus(status);
    auto& tab = rig.open<CubaseTab>("cubase");
    EXPECT_FALSE(tabViewControl<QPushButton>(tab, "Build Menu Map")->isEnabled());  // no Cubase
    // Holding the install call keeps the job running, so the button's disabled state can be seen
    // before it finishes.
    rig.preview->hold(PreviewEngine::Call::installScript);
    tabViewControl<QPushButton>(tab, "Reinstall Script")->click();
    rig.executor.runUntilIdle();
    test::settleEvents();
    EXPECT_FALSE(tabViewControl<QPushButton>(tab, "Reinstall Script")->isEnabled());
    // release returns whether a held call was waiting; the executor then delivers the result and
    // the banner.
    ASSERT_TRUE(rig.preview->release(PreviewEngine::Call::installScript));
    rig.executor.runUntilIdle();
    test::settleEvents();
    EXPECT_TRUE(tabViewControl<QPushButton>(tab, "Reinstall Script")->isEnabled());
    EXPECT_EQ(rig.bannerText(), "The script was reinstalled.");
    // Not jobs: no banner of their own.
    tabViewControl<QPushButton>(tab, "Open Accessibility Settings")->click();
    EXPECT_EQ(rig.bannerText(), "The script was reinstalled.");
}

TEST(AdvancedTabViewTest, ClearingLearningAsksFirstAndAPendingQuestionSurvivesATabSwitch) {
    TabViewsRig rig;
    rig.preview->setLearning(LearningModel(std::vector<UsageEvent>{test::usage(1, test::cmd("Cut"))}));
    auto* tab = &rig.open<AdvancedTab>("advanced");
    tabViewControl<QPushButton>(*tab, "Clear Learning…")->click();
    test::settleEvents();
    ASSERT_NE(tab->confirmation(), nullptr);
    EXPECT_EQ(tab->confirmation()->text(), "Clear everything the palette learned?");
    // Cancel keeps the one learned item and shows no banner.
    pressConfirmation(*tab, "Cancel");
    EXPECT_FALSE(tab->state().isConfirmingClear());
    EXPECT_FALSE(rig.model().banner());
    EXPECT_EQ(tab->state().mostUsed().size(), 1u);

    tabViewControl<QPushButton>(*tab, "Clear Learning…")->click();
    test::settleEvents();
    // Switching away while the question is open must not drop it: the confirming state lives with
    // the tab's state, not the widget.
    rig.open<PaletteTab>("palette");
    tab = &rig.open<AdvancedTab>("advanced");
    ASSERT_NE(tab->confirmation(), nullptr);  // asked again on return
    pressConfirmation(*tab, "Clear Learning");
    EXPECT_EQ(rig.bannerText(), "What the palette learned was cleared.");
    EXPECT_NE(tabViewControl<QLabel>(*tab, "Nothing learned yet."), nullptr);
    EXPECT_FALSE(tabViewControl<QPushButton>(*tab, "Clear Learning…")->isEnabled());
}

// The window's open file panel, answered with `file` (none cancels it).
int answerProfilePanel(TabViewsRig& rig, std::optional<std::string> file) {
    // Counts the dialogs that are open. A given file is delivered through fileSelected before the
    // dialog closes; with none it is simply closed, which cancels it.
    const auto panels = rig.controller->window()->findChildren<QFileDialog*>();
    int open = 0;
    for (auto* panel : panels) {
        if (!panel->isVisible()) continue;
        ++open;
        if (file) Q_EMIT panel->fileSelected(QString::fromStdString(*file));
        panel->close();
    }
    test::settleEvents();
    return open;
}

TEST(AdvancedTabViewTest, ExportAndImportThroughThePanels) {
    TabViewsRig rig;
    auto& tab = rig.open<AdvancedTab>("advanced");
    tabViewControl<QPushButton>(tab, "Export Profile…")->click();
    test::settleEvents();
    EXPECT_EQ(answerProfilePanel(rig, "/home/u/backups/backup.json"), 1);
    EXPECT_EQ(rig.bannerText(), "The profile was exported to backup.json.");
    // One export, without usage data.
    EXPECT_EQ(rig.engine->exportsWithUsage, std::vector<bool>{false});

    // The open panel comes only after the confirmation.
    tabViewControl<QPushButton>(tab, "Import Profile…")->click();
    test::settleEvents();
    ASSERT_NE(tab.confirmation(), nullptr);
    EXPECT_EQ(tab.confirmation()->text(), "Import a profile?");
    // The button only asks; the file panel opens once the confirmation is answered.
    pressConfirmation(tab, "Choose Profile…");
    EXPECT_EQ(answerProfilePanel(rig, "/home/u/backups/backup.json"), 1);
    EXPECT_EQ(rig.bannerText(), "The profile backup.json was imported.");

    rig.engine->failures["importProfile"] =
        std::make_exception_ptr(DecodingError(DecodingError::Kind::dataCorrupted, "Not a profile"));
    tabViewControl<QPushButton>(tab, "Import Profile…")->click();
    test::settleEvents();
    pressConfirmation(tab, "Choose Profile…");
    EXPECT_EQ(answerProfilePanel(rig, "/home/u/notes.json"), 1);
    EXPECT_EQ(rig.model().banner()->kind, SettingsModel::Banner::Kind::failure);
    // A decoding failure becomes a failure banner naming the chosen file, not the decoder's
    // message.
    EXPECT_EQ(rig.bannerText(), "“notes.json” is not a Vexmoor profile.");

    // Cancelling the confirmation opens no panel.
    tabViewControl<QPushButton>(tab, "Import Profile…")->click();
    test::settleEvents();
    pressConfirmation(tab, "Cancel");
    // Zero open panels shows that Cancel ended the import before any panel was made.
    EXPECT_EQ(answerProfilePanel(rig, std::nullopt), 0);
    EXPECT_FALSE(tab.state().isConfirmingImport());
}

// --- Review images ---------------------------------------------------------

void saveTabImage(TabViewsRig& rig, const std::string& name) { test::saveReviewImage(*rig.controller->window(), name); }

// Tabs are scroll areas; scrolling to the end shows the rows below the first screen.
void scrollTabToEnd(QScrollArea& tab) {
    tab.verticalScrollBar()->setValue(tab.verticalScrollBar()->maximum());
    test::settleEvents();
}

// Cubase running with an outdated script and a catalog; no Accessibility
// (Linux) and a copy that is not installed; learned items and timing
// samples.
void stageBusyEngine(PreviewEngine& preview) {
    preview.setStatus(settingskit::busyEngineStatus());
    Settings settings;
    settings.hotkeyScope = Settings::HotkeyScope::running;
    // One saved position, so the palette image shows positions.
    settings.palette.positions["DP-1"] = {};
    settings.palette.commandPrefixes = {"/", "."};
    preview.setSettings(settings);
    std::vector<UsageEvent> events;
    std::int64_t seq = 0;
    for (const char* name : {"Cut", "Copy", "Paste", "Duplicate", "Split at Cursor"})
        for (std::int64_t n = 0; n < 3 + seq % 4; ++n) events.push_back(test::usage(++seq, test::cmd(name)));
    preview.setLearning(LearningModel(events));
    EngineStats stats;
    stats.hotkeyToKeyWindow = {6.2, 7.9, 5.1, 8.4};
    stats.hotkeyToResults = {31.0, 28.4, 44.9};
    stats.keystrokeToResults = {2.1, 3.3, 1.7, 2.9, 4.0};
    stats.physicalFootprintBytes = 92'274'688;
    preview.setStats(stats);
}

TEST(GeneralTabsReviewImagesTest, EachTabInItsMainStatesInBothAppearances) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const std::string suffix = appearance == Appearance::dark ? "dark" : "light";
        // Sets the appearance for every image taken while this object lives.
        const settingskit::ReviewAppearance shown(appearance);
        {
            // Each block builds its own rig and window, so each set of images starts from its own
            // engine state.
            TabViewsRig rig;
            // Nothing runs yet, on a desktop without Accessibility.
            rig.preview->setStatus(EngineStatus{.accessibility = AccessibilityStatus::unsupported});
            rig.open<GeneralTab>("general");
            saveTabImage(rig, "settings-tab-general-" + suffix + ".png");
            rig.open<PaletteTab>("palette");
            saveTabImage(rig, "settings-tab-palette-" + suffix + ".png");
            rig.open<CubaseTab>("cubase");
            saveTabImage(rig, "settings-tab-cubase-idle-" + suffix + ".png");
            rig.open<AdvancedTab>("advanced");
            saveTabImage(rig, "settings-tab-advanced-empty-" + suffix + ".png");
        }
        {
            TabViewsRig rig;
            stageBusyEngine(*rig.preview);
            rig.open<GeneralTab>("general");
            // Set through the model so the language row's note is in the image.
            rig.model().setLanguage(AppLanguage::spanish);
            test::settleEvents();
            saveTabImage(rig, "settings-tab-general-notes-" + suffix + ".png");
            rig.open<PaletteTab>("palette");
            saveTabImage(rig, "settings-tab-palette-positions-" + suffix + ".png");
            auto& cubase = rig.open<CubaseTab>("cubase");
            saveTabImage(rig, "settings-tab-cubase-running-" + suffix + ".png");
            scrollTabToEnd(cubase);
            saveTabImage(rig, "settings-tab-cubase-running-end-" + suffix + ".png");
            auto& advanced = rig.open<AdvancedTab>("advanced");
            saveTabImage(rig, "settings-tab-advanced-" + suffix + ".png");
            scrollTabToEnd(advanced);
            saveTabImage(rig, "settings-tab-advanced-diagnostics-" + suffix + ".png");
            // Set on the tab's state directly, with no click, so only the confirmation is drawn.
            advanced.state().setConfirmingClear(true);
            test::settleEvents();
            ASSERT_NE(advanced.confirmation(), nullptr);
            test::saveReviewImage(*rig.controller->window(), *advanced.confirmation(),
                                  "settings-tab-advanced-confirm-" + suffix + ".png");
            // Each confirmation is cleared before the next, so the images show one question at a
            // time.
            advanced.state().setConfirmingClear(false);
            test::settleEvents();
            advanced.state().setConfirmingImport(true);
            test::settleEvents();
            ASSERT_NE(advanced.confirmation(), nullptr);
            test::saveReviewImage(*rig.controller->window(), *advanced.confirmation(),
                                  "settings-tab-advanced-import-" + suffix + ".png");
            advanced.state().setConfirmingImport(false);
            test::settleEvents();
        }
        {
            // A preference the disk cannot take: the banner in words.
            TabViewsRig rig;
            // Fails the settings write as a full disk, so toggling any setting shows the failure
            // banner in words.
            rig.engine->failures["updateSettings"] = std::make_exception_ptr(PersistenceError::io(
                "write", "/home/ana/.local/share/Vexmoor/.settings.json.6F9619FF-8B86-D011-B42D-00C04FC964FF.tmp",
                ENOSPC));
            auto& general = rig.open<GeneralTab>("general");
            toggle(general, "Show a notice when something runs");
            saveTabImage(rig, "settings-tab-general-refused-" + suffix + ".png");
        }
    }
}

}  // namespace
}  // namespace vexmoor
