/*
 * Tests the settings window's tab logic against a SettingsModel built over a FailingEngine that
 * wraps a PreviewEngine: GeneralTabForm, PaletteTabForm, CubaseTabForm with CubaseTabJobs, and
 * AdvancedTabModel. Each test first gives the preview the status, settings, stats or learning it
 * needs and then calls GeneralTabsRig::make, because the model reads them when it is made. After
 * that, changes reach the model only through its jobs, refreshes, actions or engineDidChange. Jobs
 * are coroutines on a ManualExecutor, so a call held in the preview keeps its job suspended until
 * it is released and the executor is drained. The rig records every banner, runningJobs and status
 * announcement in order, so tests can check the exact sequence a job produces.
 */
#include "Vexmoor/Settings/AdvancedTabModel.hpp"
#include "Vexmoor/Settings/CubaseTabForm.hpp"
#include "Vexmoor/Settings/CubaseTabJobs.hpp"
#include "Vexmoor/Settings/GeneralTabForm.hpp"
#include "Vexmoor/Settings/PaletteTabForm.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Settings/SettingsText.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Model/PaletteErrorCode.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Support/ISODate.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteServices/System/LoginItem.hpp"
#include "Vexmoor/Controls/HotkeyOwnership.hpp"
#include "Vexmoor/Settings/SettingsTestKit.hpp"
#include "Vexmoor/Support/AppUpdater.hpp"
#include "support/LearningTestSupport.hpp"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using Job = SettingsModel::Job;
using BannerKind = SettingsModel::Banner::Kind;
using settingskit::FailingEngine;
using settingskit::KitSystem;

// A settings model over the failing engine around the preview engine; the
// preview's status is set before the model is made, as a window would
// find it.
struct GeneralTabsRig {
    // Runs spawned jobs only when a test drains it, so the point at which a job suspends is under
    // the test's control.
    ManualExecutor executor;
    std::shared_ptr<PreviewEngine> preview = std::make_shared<PreviewEngine>();
    // Counts calls by method name in calls and throws whatever exception is stored under that name
    // in failures; otherwise it passes the call to preview.
    std::shared_ptr<FailingEngine> engine = std::make_shared<FailingEngine>(preview);
    KitSystem system;
    // Null until make is called; a test may call make again to get a model that reads the
    // preview's current state.
    std::shared_ptr<SettingsModel> model;
    // One entry per change notification, in the order they fire: the field name, plus the banner
    // text for banner and the mapped command count for status when a menu map exists.
    std::vector<std::string> announced;
    // Keeping these handles alive keeps the observers attached; clearing them detaches the
    // observers before the model itself is dropped.
    std::vector<SettingsModel::Subscription> subscriptions;

    // A job a test left waiting on a held call would keep the model alive.
    ~GeneralTabsRig() {
        // Releasing every held call first lets a suspended job resume and finish while the engine,
        // preview and model still exist; the drain then runs those resumed jobs to completion.
        preview->releaseAll();
        executor.runUntilIdle();
    }

    // The optional adjust callback edits the system hooks before the model takes them, for example
    // to add an updater or to wrap a file panel.
    void make(std::function<void(SettingsSystem&)> adjust = {}) {
        SettingsSystem hooks = system.make();
        if (adjust) adjust(hooks);
        model = SettingsModel::make(engine, std::move(hooks), KeyComboFormatter{});
        // Observes exactly three fields; announcements on any other field never reach announced.
        for (auto [field, name] : {std::pair{SettingsModel::Field::banner, "banner"},
                                   std::pair{SettingsModel::Field::runningJobs, "runningJobs"},
                                   std::pair{SettingsModel::Field::status, "status"}})
            subscriptions.push_back(model->observe(field, [this, name = std::string(name)] {
                std::string entry = name;
                // A banner notification with no banner present is recorded as the bare name.
                if (name == "banner" && model->banner()) entry += " " + model->banner()->text;
                if (name == "status" && model->status().menuMap)
                    entry += " map " + std::to_string(model->status().menuMap->mappedCommands);
                announced.push_back(entry);
            }));
    }
    // Spawns the task and drains the executor, so on return the job has either finished or is
    // suspended on a held preview call.
    void run(Task<void> work) {
        spawn(executor, std::move(work));
        executor.runUntilIdle();
    }
    // Gives an empty string when there is no banner, so a comparison never has to dereference a
    // null banner.
    std::string bannerText() const { return model->banner() ? model->banner()->text : ""; }
};

// A status whose script is installed and whose connection is the given state; every other field
// keeps its default, which includes having no Cubase installation.
EngineStatus installedScriptStatus(ConnectionState connection = ConnectionState::connected) {
    EngineStatus status;
    status.connection = connection;
    status.script.isInstalled = true;
    return status;
}

// A fully filled CubaseStatus that tests start from, blanking single fields to check how the form
// handles each absence.
CubaseStatus runningCubase() {
    CubaseStatus cubase;
    cubase.installation.product = CubaseProduct::nuendo;
    cubase.installation.majorVersion = 14;
    cubase.installation.version = "14.0.20";
    cubase.architecture = CubaseArchitecture::arm64;
    cubase.language = "English";
    cubase.isLanguageSupported = true;
    cubase.preferencesDirectory = "/home/u/Library/Preferences/Nuendo 14";
    cubase.scriptDirectory = "/home/u/Documents/Steinberg/Nuendo/MIDI Remote/Driver Scripts/Local";
    return cubase;
}

// A fixed locale keeps the number grouping and date formats independent of the machine the tests
// run on; for example 12345 becomes "12,345".
const QLocale englishLocale(QLocale::English, QLocale::UnitedStates);

// --- General tab ----------------------------------------------------------

TEST(GeneralTabTest, RowsAndNotesFollowTheModel) {
    // Each case changes the preview's status, the stored settings or the kit's defaults, then
    // edits a default form into the one it expects.
    struct Case {
        const char* name;
        std::function<void(EngineStatus&, Settings&, KitSystem&)> setUp;
        std::function<void(GeneralTabForm&)> expect;  // edits a default form into the expected one
    };
    const Case cases[] = {
        {"defaults", [](auto&, auto&, auto&) {}, [](auto&) {}},
        {"scope running warns",
         [](auto&, Settings& s, auto&) { s.hotkeyScope = Settings::HotkeyScope::running; },
         [](GeneralTabForm& f) {
             f.scopeWarning = "The shortcut is taken in every app while Cubase runs.";
         }},
        {"login enabled", [](EngineStatus& st, auto&, auto&) { st.launchAtLogin = LaunchAtLoginStatus::enabled; },
         [](GeneralTabForm& f) { f.launchAtLoginOn = true; }},
        {"login needs approval",
         [](EngineStatus& st, auto&, auto&) { st.launchAtLogin = LaunchAtLoginStatus::requiresApproval; },
         [](GeneralTabForm& f) {
             f.launchAtLoginOn = true;
             f.launchAtLoginNote = "Allow Vexmoor in your desktop's startup applications.";
             f.showsLoginItemsButton = true;
         }},
        {"app not installed",
         [](EngineStatus& st, auto&, auto&) { st.launchAtLogin = LaunchAtLoginStatus::notInstalled; },
         [](GeneralTabForm& f) {
             f.launchAtLoginEnabled = false;
             f.launchAtLoginNote = "Install Vexmoor first: a copy run from its build folder does not open at login.";
         }},
        {"icon hidden", [](auto&, auto&, KitSystem& k) { k.defaults.stored["showMenuBarIcon"] = false; },
         [](GeneralTabForm& f) {
             f.menuBarIconNote =
                 "To reach these settings without the icon, open Vexmoor again from your applications menu.";
         }},
        {"palette hot key taken by another app",
         [](EngineStatus& st, auto&, auto&) {
             // The only hotkey reported as failing is the palette's, with the status that marks it
             // as taken by another app.
             st.hotkeys.push_back({.purpose = HotkeyStatus::Purpose::palette(),
                                   .errorStatus = HotkeyOwnership::takenByAnotherAppStatus});
         },
         [](GeneralTabForm& f) { f.paletteProblem = "Another app already uses this shortcut, so it does not work."; }},
    };
    // Every case uses a fresh rig, so changes made by one case cannot reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneralTabsRig rig;
        EngineStatus status;
        Settings settings;
        c.setUp(status, settings, rig.system);
        // The status and settings are set before make, because the form reflects what the model
        // read when it was created.
        rig.preview->setStatus(status);
        rig.preview->setSettings(settings);
        rig.make();
        // Without an updater in the system hooks there are five sections; the updates test below
        // shows that an updater adds "Updates" as the last one.
        GeneralTabForm expected{.sections = {"Palette shortcut", "Run Again", "Startup", "Language", "Notices"}};
        c.expect(expected);
        EXPECT_EQ(GeneralTabForm::of(*rig.model), expected);
    }
}

// An updater that reports it can check for updates but does nothing when asked, which is enough to
// make the form show its Updates section.
class GeneralTabsUpdater final : public AppUpdater {
public:
    bool canCheckForUpdates() const override { return true; }
    bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    void checkForUpdates() override {}
};

// The restart row appears only while the chosen language differs from the system language;
// canRelaunch false keeps its button hidden.
TEST(GeneralTabTest, UpdatesAndRestartRowsAppearOnlyWhenTheyCanAct) {
    GeneralTabsRig rig;
    rig.make([](SettingsSystem& s) {
        s.updater = std::make_shared<GeneralTabsUpdater>();
        s.canRelaunch = false;
    });
    auto form = GeneralTabForm::of(*rig.model);
    EXPECT_EQ(form.sections.back(), "Updates");
    EXPECT_FALSE(form.showsRestartRow);

    rig.model->setLanguage(AppLanguage::spanish);
    form = GeneralTabForm::of(*rig.model);
    EXPECT_TRUE(form.showsRestartRow);
    EXPECT_FALSE(form.showsRestartButton);  // the app cannot start itself again
    // Going back to the system language removes the row again, so the row depends on the current
    // choice and not on any earlier change.
    rig.model->setLanguage(AppLanguage::system);
    EXPECT_FALSE(GeneralTabForm::of(*rig.model).showsRestartRow);
}

TEST(GeneralTabTest, HotkeyWritesKeepThePaletteKeyAndShowTheEnginesCopy) {
    GeneralTabsRig rig;
    rig.make();
    const KeyCombo before = rig.model->settings().hotkey;
    // Clearing the palette shortcut is refused before any engine call is made, so the stored combo
    // stays as it was.
    GeneralTabActions::setPaletteHotkey(*rig.model, std::nullopt);
    EXPECT_EQ(rig.engine->calls["updateSettings"], 0);
    EXPECT_EQ(rig.model->settings().hotkey, before);

    // The run-again shortcut, unlike the palette one, can be set and then cleared, and clearing it
    // reaches the engine's stored settings.
    const KeyCombo runAgain{.keyCode = 15, .modifiers = KeyModifiers::command() | KeyModifiers::option()};
    GeneralTabActions::setRunAgainHotkey(*rig.model, runAgain);
    EXPECT_EQ(rig.model->settings().runAgainHotkey, runAgain);
    GeneralTabActions::setRunAgainHotkey(*rig.model, std::nullopt);
    EXPECT_EQ(rig.preview->settings().runAgainHotkey, std::nullopt);
    EXPECT_EQ(rig.model->settings().runAgainHotkey, std::nullopt);

    // A refused write: the banner, and the control shows what is stored.
    rig.engine->failures["updateSettings"] = std::make_exception_ptr(std::runtime_error("disk full"));
    GeneralTabActions::setPaletteHotkey(*rig.model, runAgain);
    // The palette shortcut still reads the old combo, so the control reverts to what the engine
    // stores.
    EXPECT_EQ(rig.model->settings().hotkey, before);
    ASSERT_TRUE(rig.model->banner());
    EXPECT_EQ(rig.model->banner()->kind, BannerKind::failure);
}

// After a failed change, the model reads the login state again from the system instead of keeping
// the value it asked for.
TEST(GeneralTabTest, LaunchAtLoginFollowsTheSystemAlsoAfterAFailure) {
    GeneralTabsRig rig;
    rig.make();
    GeneralTabActions::setLaunchAtLogin(*rig.model, true);
    EXPECT_TRUE(rig.model->isLaunchAtLoginOn());

    rig.engine->failures["setLaunchAtLogin"] =
        std::make_exception_ptr(LoginItemError::unsafePath("/opt/Vex\nmoor/bin/Vexmoor"));
    EngineStatus changed = rig.preview->status();
    changed.launchAtLogin = LaunchAtLoginStatus::requiresApproval;
    // The system reports requiresApproval while the call to turn launch at login off fails.
    rig.preview->setStatus(changed);  // what the system reports meanwhile
    GeneralTabActions::setLaunchAtLogin(*rig.model, false);
    EXPECT_EQ(rig.bannerText(), "Vexmoor cannot open at login: the path of its program holds a character a login "
                                "entry cannot carry. Install Vexmoor in a folder with a plain name.");
    // The model holds the state that was reported, not false as requested and not the earlier
    // enabled value.
    EXPECT_EQ(rig.model->status().launchAtLogin, LaunchAtLoginStatus::requiresApproval);
}

// --- Palette tab ----------------------------------------------------------

TEST(PaletteTabTest, PrefixRuleKeepsAtLeastOnePrefix) {
    using List = std::vector<std::string>;
    // A list, one prefix, whether that prefix is turned on or off, and the list expected from the
    // pure prefix rule.
    struct Case {
        List list;
        std::string prefix;
        bool on;
        List expected;
    };
    const Case cases[] = {
        {{"/"}, "/", false, {"/"}},          // the only prefix stays
        {{"/", "."}, "/", false, {"."}},
        {{"."}, "/", true, {".", "/"}},      // appended, not sorted
        {{"/", "."}, ".", true, {"/", "."}}, // already there
        {{"/", ".", "/"}, "/", false, {"."}},// every copy goes
        {{"/", "#"}, "/", false, {"#"}},     // another string keeps the list non-empty
        {{}, ".", true, {"."}},
        {{}, "/", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.list) + " " + c.prefix + (c.on ? " on" : " off"));
        EXPECT_EQ(PaletteTabForm::prefixes(c.list, c.prefix, c.on), c.expected);
    }
}

// Turning off the last remaining prefix has no effect; once a second prefix exists, the first can
// be removed.
TEST(PaletteTabTest, PrefixTogglesWriteTheEnginesList) {
    GeneralTabsRig rig;
    rig.make();
    ASSERT_EQ(rig.model->settings().palette.commandPrefixes, std::vector<std::string>{"/"});
    PaletteTabForm::setPrefix(*rig.model, "/", false);
    // The model still reports "/", so a toggle bound to it goes back on.
    EXPECT_TRUE(PaletteTabForm::hasPrefix(*rig.model, "/"));  // springs back on
    PaletteTabForm::setPrefix(*rig.model, ".", true);
    PaletteTabForm::setPrefix(*rig.model, "/", false);
    // The engine's stored list is exactly the result of applying the rule.
    EXPECT_EQ(rig.preview->settings().palette.commandPrefixes, std::vector<std::string>{"."});
    EXPECT_FALSE(PaletteTabForm::hasPrefix(*rig.model, "/"));
}

// The cases show rows limited to 4 through 15 and width to 560 through 1200. A step never passes
// an end: 1190 up gives 1200, not more.
TEST(PaletteTabTest, SteppersStopAtTheirEndsAndLeaveOutsideValuesAlone) {
    using PaletteTabForm::rowsRange;
    using PaletteTabForm::widthRange;
    struct Case {
        std::int64_t value;
        PaletteTabForm::StepRange range;
        bool up;
        std::int64_t expected;
    };
    const Case cases[] = {
        {9, rowsRange, true, 10},     {15, rowsRange, true, 15},    {4, rowsRange, false, 4},
        {680, widthRange, true, 700}, {1200, widthRange, true, 1200}, {560, widthRange, false, 560},
        {1190, widthRange, true, 1200}, {570, widthRange, false, 560},
        // Stored outside the range: pressing towards it moves in, away does nothing.
        {20, rowsRange, true, 20},    {20, rowsRange, false, 15},   {2, rowsRange, true, 4},
        {2000, widthRange, false, 1200},
    };
    // The trace names the starting value and the direction, so a failing case can be told apart
    // from the others.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.up ? " up" : " down"));
        EXPECT_EQ(PaletteTabForm::stepped(c.value, c.range, c.up), c.expected);
    }
}

// Forgetting clears the positions saved for every screen but leaves rememberPosition on, so new
// positions are still saved afterwards.
TEST(PaletteTabTest, ForgetSavedPositionsEmptiesEveryScreenAndKeepsRemembering) {
    GeneralTabsRig rig;
    Settings settings;
    // Two screens, each with a default position, so that the forget button has something to
    // remove.
    settings.palette.positions["screen-a"] = {};
    settings.palette.positions["screen-b"] = {};
    rig.preview->setSettings(settings);
    rig.make();
    // The forget button is shown only while at least one position is saved.
    EXPECT_TRUE(PaletteTabForm::showsForgetPositions(*rig.model));
    PaletteTabForm::forgetSavedPositions(*rig.model);
    EXPECT_TRUE(rig.preview->settings().palette.positions.empty());
    EXPECT_TRUE(rig.model->settings().palette.rememberPosition);
    EXPECT_FALSE(PaletteTabForm::showsForgetPositions(*rig.model));
}

// --- Cubase tab: script state ---------------------------------------------

TEST(CubaseTabTest, ScriptReloadAndSummaryTable) {
    using Reload = CubaseTabJobs::ScriptReload;
    // Each row pairs the install flag, the needsReload flag and the connection state with the
    // reload kind and summary text the two pure helpers should return.
    struct Case {
        bool installed;
        bool needsReload;
        ConnectionState connection;
        std::optional<Reload> reload;
        std::string summary;
    };
    const std::string newer = "A newer script is installed: reload scripts in MIDI Remote Manager.";
    const std::string missing = "The MIDI Remote script is not installed.";
    // Reading the rows: reload is manual when the script is outdated or still awaited, and fromApp
    // when a reload is needed while connected, even with no script installed. For the summary, a
    // missing script comes first, then a newer installed script, then the connection text.
    const Case cases[] = {
        {true, false, ConnectionState::connected, std::nullopt, SettingsText::connection(ConnectionState::connected)},
        {true, false, ConnectionState::scriptOutdated, Reload::manual,
         SettingsText::connection(ConnectionState::scriptOutdated)},
        {true, true, ConnectionState::connected, Reload::fromApp, newer},
        {true, true, ConnectionState::waitingForScript, Reload::manual, newer},
        {false, true, ConnectionState::connected, Reload::fromApp, missing},
        {false, false, ConnectionState::cubaseNotRunning, std::nullopt, missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(toString(c.connection)) + (c.installed ? " installed" : "") +
                     (c.needsReload ? " needsReload" : ""));
        EngineStatus status;
        status.script.isInstalled = c.installed;
        status.script.needsReload = c.needsReload;
        status.connection = c.connection;
        EXPECT_EQ(CubaseTabJobs::scriptReload(status), c.reload);
        EXPECT_EQ(CubaseTabJobs::scriptSummary(status), c.summary);
    }
}

// Script buttons and flags for each script state, including while both script jobs are suspended.
TEST(CubaseTabTest, ScriptButtonsFollowStateAndJobs) {
    struct Case {
        const char* name;
        EngineStatus status;
        // Each listed call is held in the preview before its job starts, so the job stays running
        // while the form is read.
        std::vector<PreviewEngine::Call> held;  // jobs left running
        std::string installTitle;
        bool installEnabled, optimizeEnabled, showsOpenManager, busy, manualNote;
    };
    EngineStatus reloadConnected = installedScriptStatus();
    reloadConnected.script.needsReload = true;
    // Read across: install title, install enabled, optimize enabled, open-manager shown, busy, and
    // manual-reload note shown.
    const Case cases[] = {
        {"not installed", EngineStatus{}, {}, "Install Script…", true, false, false, false, false},
        {"installed", installedScriptStatus(), {}, "Reinstall Script", true, true, false, false, false},
        {"reload from the app", reloadConnected, {}, "Reinstall Script", true, true, true, false, false},
        {"outdated", installedScriptStatus(ConnectionState::scriptOutdated), {}, "Reinstall Script", true, true,
         false, false, true},
        {"both jobs run", installedScriptStatus(),
         {PreviewEngine::Call::installScript, PreviewEngine::Call::optimizeHotCommands}, "Reinstall Script", false,
         false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneralTabsRig rig;
        rig.preview->setStatus(c.status);
        rig.make();
        // Every call is held before any job runs, so neither job can finish before both have
        // started.
        for (auto call : c.held) rig.preview->hold(call);
        for (auto call : c.held)
            rig.run(call == PreviewEngine::Call::installScript ? CubaseTabJobs::installScript(rig.model)
                                                               : CubaseTabJobs::optimizeHotCommands(rig.model));
        const auto form = CubaseTabForm::of(*rig.model, englishLocale);
        EXPECT_EQ(form.installTitle, c.installTitle);
        EXPECT_EQ(form.installEnabled, c.installEnabled);
        EXPECT_EQ(form.optimizeEnabled, c.optimizeEnabled);
        EXPECT_EQ(form.showsOpenManager, c.showsOpenManager);
        EXPECT_EQ(form.scriptBusy, c.busy);
        EXPECT_EQ(form.manualReloadNote.has_value(), c.manualNote);
    }
}

// Each row shows how an absent or unknown field is displayed, and the script, catalog, menu map
// and accessibility parts of the CubaseTabForm are checked as well.
TEST(CubaseTabTest, SectionsShowTheEnginesView) {
    GeneralTabsRig rig;
    EngineStatus status = installedScriptStatus();
    CubaseStatus cubase = runningCubase();
    // Without an exact version, the Version row falls back to the major version, 14.
    cubase.installation.version.reset();
    cubase.language.reset();
    cubase.architecture = CubaseArchitecture::unknown;
    // An unsupported language with accessibility revoked turns the language warning on.
    cubase.isLanguageSupported = false;
    status.cubase = cubase;
    // Three bind errors give the plural note. The protocol stays at its default, so the
    // loaded-script row shows protocol 0.
    status.script.loaded = ScriptHello{.scriptRev = 3, .bindErrors = {1, 2, 3}};
    status.ports = PortsStatus::failed("ENOMEM");
    status.documents = DocumentsAccess::denied;
    status.catalog = {.state = CatalogStatus::State::ok(), .plugins = CatalogStatus::PluginsState::noCache,
                      .commandCount = 12345, .pluginCount = 7};
    status.accessibility = AccessibilityStatus::revoked;
    rig.preview->setStatus(status);
    rig.make();
    const auto form = CubaseTabForm::of(*rig.model, englishLocale);
    using Row = CubaseTabForm::Row;
    // The Preferences and Scripts rows also carry the directory itself as their third element; the
    // other rows leave it empty.
    EXPECT_EQ(form.cubaseRows,
              (std::vector<Row>{{"Product", "Nuendo", {}},
                                {"Version", "14", {}},
                                {"Architecture", "unknown", {}},
                                {"Preferences", cubase.preferencesDirectory.string(), cubase.preferencesDirectory},
                                {"Scripts", cubase.scriptDirectory.string(), cubase.scriptDirectory},
                                {"Cubase language", "Unknown", {}}}));
    EXPECT_TRUE(form.languageWarning);
    EXPECT_EQ(form.scriptRows,
              (std::vector<Row>{
                  {"State", SettingsText::connection(ConnectionState::connected), {}},
                  {"Loaded script", "Protocol 0 · revision 3", {}},
                  {"Documents folder",
                   "Vexmoor cannot write to the Documents folder. Check that the folder is yours and writable.",
                   {}},
                  {"MIDI ports", "The MIDI ports could not be created.", {}}}));
    EXPECT_EQ(form.bindErrorsNote, "Cubase refused 3 commands of the script.");
    // One bind error must give the singular wording. The model reads status only when it is made,
    // so make is called again.
    status.script.loaded->bindErrors = {301};
    rig.preview->setStatus(status);
    rig.make();
    EXPECT_EQ(CubaseTabForm::of(*rig.model, englishLocale).bindErrorsNote, "Cubase refused 1 command of the script.");
    // This check uses the form built before the status changed, which is still valid because the
    // catalog was not touched.
    EXPECT_EQ(form.catalogRows,
              (std::vector<Row>{{"State", SettingsText::catalog(CatalogStatus::State::ok()), {}},
                                {"Commands", "12,345", {}},
                                {"Plug-ins", "7", {}},
                                {"Plug-in source", "No plug-in cache was found: plug-ins come from the script.", {}},
                                {"Fingerprint", "—", {}}}));
    // With a running installation and no menu map yet, the build button is enabled and titled for
    // a first build.
    EXPECT_EQ(form.noMenuMapText, "No menu map yet.");
    EXPECT_EQ(form.buildTitle, "Build Menu Map");
    EXPECT_TRUE(form.buildEnabled);
    EXPECT_TRUE(form.showsRequestAccess);
    EXPECT_TRUE(form.revokedNote);
}

// A menu map from an earlier run still shows its rows while no installation is running, but a new
// map cannot be built.
TEST(CubaseTabTest, WithoutCubaseOnlyTheConnectionTextAndNoMenuMapBuild) {
    GeneralTabsRig rig;
    EngineStatus status;  // no Cubase, but a map from an earlier run
    status.menuMap = MenuMapStatus{.mappedCommands = 1, .totalCommands = 8, .builtAt = test::secondsAfter1970(0)};
    status.catalog.builtAt = test::secondsAfter1970(0);
    status.catalog.fingerprint = "abc123";
    status.accessibility = AccessibilityStatus::granted;
    rig.preview->setStatus(status);
    rig.make();
    const auto form = CubaseTabForm::of(*rig.model, englishLocale);
    // With no installation in the status, the section shows the not-running connection text in
    // place of any rows.
    EXPECT_EQ(form.cubaseAbsentText, SettingsText::connection(ConnectionState::cubaseNotRunning));
    EXPECT_TRUE(form.cubaseRows.empty());
    EXPECT_FALSE(form.languageWarning);
    EXPECT_FALSE(form.buildEnabled);
    // The "Rebuild" title comes from the map that already exists, even though the button is
    // disabled.
    EXPECT_EQ(form.buildTitle, "Rebuild Menu Map");
    ASSERT_EQ(form.menuMapRows.size(), 2u);
    // 1 of 8 is 12.5%, which rounds up to 13%.
    EXPECT_EQ(form.menuMapRows[0].value, "Menu paths for 1 of 8 commands (13%).");
    EXPECT_EQ(form.catalogRows.back().label, "Read");
    // Once a fingerprint is present, it fills the fifth catalog row, and the build date gives a
    // last row labelled "Read".
    EXPECT_EQ(form.catalogRows[4].value, "abc123");
    EXPECT_FALSE(form.showsRequestAccess);
    EXPECT_FALSE(form.revokedNote);
}

// Unsupported accessibility replaces the menu map and accessibility sections with one explanation
// each, shows no access buttons, and turns off the language warning.
TEST(CubaseTabTest, WithoutAccessibilityItsRowsSaySoInOneLineWithoutButtons) {
    GeneralTabsRig rig;
    EngineStatus status = installedScriptStatus();
    status.cubase = runningCubase();
    // Nothing is read from Cubase there, in English or not: no warning.
    status.cubase->isLanguageSupported = false;
    status.accessibility = AccessibilityStatus::unsupported;
    rig.preview->setStatus(status);
    rig.make();
    const auto form = CubaseTabForm::of(*rig.model, englishLocale);
    EXPECT_FALSE(form.languageWarning);
    EXPECT_FALSE(form.offersAccessibility);
    EXPECT_EQ(form.noMenuMapText, "Linux offers no Accessibility access to Cubase's menus, so no menu map can be "
                                  "built. Every command still runs.");
    EXPECT_EQ(form.accessibilityText, "Linux offers no Accessibility access to Cubase, so the selection and the "
                                      "window in front stay unknown. Every command still runs.");
    EXPECT_FALSE(form.showsRequestAccess);
    EXPECT_FALSE(form.revokedNote);
}

TEST(CubaseTabTest, DatesAreAbbreviatedWithoutSeconds) {
    // The instant is built from local time and is formatted in local time again, so the expected
    // texts hold in any time zone. The 42 seconds must not appear.
    const QDateTime local(QDate(2026, 6, 1), QTime(21, 5, 42));
    const Date builtAt = test::secondsAfter1970(static_cast<double>(local.toSecsSinceEpoch()));
    struct Case {
        QLocale locale;
        const char* text;
    };
    // One locale with a 12-hour clock, one with its own word order, and the C locale; all drop the
    // seconds.
    const Case cases[] = {
        {englishLocale, "Jun 1, 2026, 9:05 PM"},
        {QLocale(QLocale::Spanish, QLocale::Spain), "1 de jun de 2026, 21:05"},
        {QLocale::c(), "1 Jun 2026, 21:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        GeneralTabsRig rig;
        EngineStatus status;
        status.catalog.builtAt = builtAt;
        status.menuMap = MenuMapStatus{.mappedCommands = 1, .totalCommands = 8, .builtAt = builtAt};
        rig.preview->setStatus(status);
        rig.make();
        const auto form = CubaseTabForm::of(*rig.model, c.locale);
        // The catalog's last row and the menu map's last row both show the build date, in the same
        // format.
        EXPECT_EQ(form.catalogRows.back().value, c.text);
        EXPECT_EQ(form.menuMapRows.back().value, c.text);
    }
}

TEST(CubaseTabTest, MenuMapCoverageThroughTheModel) {
    struct Case {
        std::int64_t mapped, total;
        const char* text;
    };
    // Coverage is rounded to the nearest whole percent: 2/3 gives 67, 1/200 is 0.5 and gives 1,
    // 1999/2000 is 99.95 and gives 100, and 0 of 0 gives 0% with no division error.
    const Case cases[] = {{0, 0, "Menu paths for 0 of 0 commands (0%)."},
                          {1, 3, "Menu paths for 1 of 3 commands (33%)."},
                          {2, 3, "Menu paths for 2 of 3 commands (67%)."},
                          {1, 8, "Menu paths for 1 of 8 commands (13%)."},
                          {1, 200, "Menu paths for 1 of 200 commands (1%)."},
                          // The share times 100 is 57.49999…, not 57.5.
                          {23, 40, "Menu paths for 23 of 40 commands (57%)."},
                          {1999, 2000, "Menu paths for 1999 of 2000 commands (100%)."}};
    for (const Case& c : cases)
        EXPECT_EQ(SettingsModel::menuMapCoverage({.mappedCommands = c.mapped, .totalCommands = c.total}), c.text);
}

// --- Cubase tab jobs ------------------------------------------------------

TEST(CubaseTabJobsTest, InstallWithoutAScriptOpensTheGuideInsteadOfAJob) {
    // With no script installed, the install button opens the help guide instead of calling the
    // engine, and no job or status change is announced.
    GeneralTabsRig rig;
    rig.make();
    rig.run(CubaseTabJobs::installScript(rig.model));
    EXPECT_EQ(rig.preview->performedActions(), std::vector<AppAction>{AppAction::showHelp});
    EXPECT_EQ(rig.engine->calls["installScript"], 0);
    EXPECT_TRUE(rig.announced.empty());
}

TEST(CubaseTabJobsTest, ReinstallPressedTwiceRunsOnceThenBannerJobEndAndRefreshInOrder) {
    GeneralTabsRig rig;
    rig.preview->setStatus(installedScriptStatus());
    rig.make();
    // The first press stays suspended on the held installScript call.
    rig.preview->hold(PreviewEngine::Call::installScript);
    rig.run(CubaseTabJobs::installScript(rig.model));
    EngineStatus reloaded = installedScriptStatus();
    reloaded.script.needsReload = true;
    rig.preview->setStatus(reloaded);
    // The second press finds the job still running; it starts nothing and only reads the status
    // again, which changed, so the single "status" entry comes from it.
    rig.run(CubaseTabJobs::installScript(rig.model));  // still running: only the refresh
    EXPECT_EQ(rig.engine->calls["installScript"], 1);
    EXPECT_EQ(rig.announced, (std::vector<std::string>{"runningJobs", "status"}));

    rig.announced.clear();
    reloaded.script.needsReload = false;
    rig.preview->setStatus(reloaded);
    // release returns true only if a held call was waiting; draining then lets the suspended job
    // finish.
    ASSERT_TRUE(rig.preview->release(PreviewEngine::Call::installScript));
    rig.executor.runUntilIdle();
    // When the job ends, the order is banner, then the end of the job, then the refreshed status.
    EXPECT_EQ(rig.announced,
              (std::vector<std::string>{"banner The script was reinstalled.", "runningJobs", "status"}));
}

TEST(CubaseTabJobsTest, AFailedOptimizeShowsTheFailureAndStillRefreshes) {
    GeneralTabsRig rig;
    rig.preview->setStatus(installedScriptStatus());
    rig.make();
    // Every optimize call now throws a timeout error, which the banner shows as its text.
    rig.engine->failures["optimizeHotCommands"] = std::make_exception_ptr(PaletteError(PaletteErrorCode::timeout));
    // The status changes before the job, so the refresh that follows the failure has a change to
    // announce.
    rig.preview->setStatus(installedScriptStatus(ConnectionState::notResponding));
    rig.run(CubaseTabJobs::optimizeHotCommands(rig.model));
    // Start, failure banner, end, then the refresh: the status is read again even though the job
    // failed.
    EXPECT_EQ(rig.announced, (std::vector<std::string>{"runningJobs", "banner Cubase did not answer in time.",
                                                       "runningJobs", "status"}));
    ASSERT_TRUE(rig.model->banner());
    EXPECT_EQ(rig.model->banner()->kind, BannerKind::failure);
}

// A reinstall or an optimize that wrote the script while parts of its work
// failed shows those parts as a failure, not the success.
TEST(CubaseTabJobsTest, PartsThatFailedReplaceTheSuccessBanner) {
    // Two failed parts, which the banner joins with a single space in their given order.
    const PreviewEngine::FailedParts failed = {
        "Vexmoor could not save the catalog cache of Cubase 14: the disk is full.",
        "Vexmoor could not save the record of a generated script: the disk is full."};
    const std::string said = failed[0] + " " + failed[1];
    for (const bool install : {true, false}) {
        SCOPED_TRACE(install ? "reinstall" : "optimize");
        GeneralTabsRig rig;
        rig.preview->setStatus(installedScriptStatus());
        rig.make();
        rig.preview->setFailedParts(failed);
        rig.run(install ? CubaseTabJobs::installScript(rig.model) : CubaseTabJobs::optimizeHotCommands(rig.model));
        // No status entry follows, because the preview's status did not change during the run.
        EXPECT_EQ(rig.announced, (std::vector<std::string>{"runningJobs", "banner " + said, "runningJobs"}));
        ASSERT_TRUE(rig.model->banner());
        EXPECT_EQ(rig.model->banner()->kind, BannerKind::failure);

        // The next run that does all of it shows its success again.
        rig.preview->setFailedParts({});
        // With no failed parts, the success banner returns, so a failure banner from an earlier
        // run does not remain.
        rig.run(install ? CubaseTabJobs::installScript(rig.model) : CubaseTabJobs::optimizeHotCommands(rig.model));
        ASSERT_TRUE(rig.model->banner());
        EXPECT_EQ(rig.model->banner()->kind, BannerKind::success);
    }
}

// A menu map built successfully announces the new status before its banner, so the tab already
// shows the map when the banner appears.
TEST(CubaseTabJobsTest, MenuMapBannerComesAfterTheTabShowsTheNewMap) {
    GeneralTabsRig rig;
    EngineStatus status = installedScriptStatus();
    status.cubase = runningCubase();
    rig.preview->setStatus(status);
    rig.make();
    // The engine reports the new map with its status.
    status.menuMap = MenuMapStatus{.mappedCommands = 0, .totalCommands = 0};
    rig.preview->setStatus(status);
    rig.run(CubaseTabJobs::buildMenuMap(rig.model));
    // Start and end of the job, then the status with its map, then the coverage banner, in that
    // order.
    EXPECT_EQ(rig.announced, (std::vector<std::string>{"runningJobs", "runningJobs", "status map 0",
                                                       "banner Menu paths for 0 of 0 commands (0%)."}));

    rig.announced.clear();
    // This failure is set on the preview itself, not on the engine's failures map, so the error
    // comes from the preview's buildMenuMap.
    rig.preview->setFailure(PreviewEngine::Call::buildMenuMap,
                            std::make_exception_ptr(EngineError::transportRunning()));
    rig.run(CubaseTabJobs::buildMenuMap(rig.model));
    // On failure the banner comes before the end of the job, and no status is announced.
    EXPECT_EQ(rig.announced, (std::vector<std::string>{"runningJobs",
                                                       "banner Stop the transport in Cubase to build the menu map.",
                                                       "runningJobs"}));
}

// The only announcements are the job starting and ending: no banner and no status change.
TEST(CubaseTabJobsTest, OpeningTheManagerChangesNothingInTheWindow) {
    GeneralTabsRig rig;
    rig.make();
    rig.run(CubaseTabJobs::openMIDIRemoteManager(rig.model));
    EXPECT_EQ(rig.engine->calls["openMIDIRemoteManager"], 1);
    EXPECT_EQ(rig.announced, (std::vector<std::string>{"runningJobs", "runningJobs"}));
}

// The job is suspended on a held call when the window's model is dropped; draining afterwards must
// not reach the model.
TEST(CubaseTabJobsTest, AJobOutlivingItsWindowTouchesNothing) {
    GeneralTabsRig rig;
    EngineStatus status = installedScriptStatus();
    status.cubase = runningCubase();
    rig.preview->setStatus(status);
    rig.make();
    rig.preview->hold(PreviewEngine::Call::buildMenuMap);
    rig.run(CubaseTabJobs::buildMenuMap(rig.model));
    // Observers are detached first, so they release their hold on the model before it is reset.
    rig.subscriptions.clear();
    std::weak_ptr<SettingsModel> weak = rig.model;
    rig.model.reset();
    // The weak pointer expires, which shows that the suspended job does not keep the model alive.
    EXPECT_TRUE(weak.expired());
    ASSERT_TRUE(rig.preview->release(PreviewEngine::Call::buildMenuMap));
    // The resumed job finishes with its model gone; the test passes if this drain completes
    // without touching it.
    rig.executor.runUntilIdle();
}

// --- Advanced tab ---------------------------------------------------------

TEST(AdvancedTabTest, PercentilesAreNearestRank) {
    // Builds the values n, n−1, …, 1, so a percentile read from unsorted input would come out
    // wrong.
    const auto series = [](int n) {
        std::vector<double> values;
        for (int i = n; i >= 1; --i) values.push_back(i);  // descending: the model sorts a copy
        return values;
    };
    struct Case {
        std::vector<double> values;
        std::optional<double> median, p95;
    };
    // Nearest rank takes the ⌈p·n⌉-th smallest value: for 20 values, p95 is ⌈19⌉, so 19; for 3
    // values, the median is ⌈1.5⌉ = 2 and p95 is ⌈2.85⌉ = 3; for {4,1,3,2}, p95 is ⌈3.8⌉ = 4. An
    // empty list gives no value.
    const Case cases[] = {
        {{}, std::nullopt, std::nullopt}, {{7}, 7, 7},         {series(3), 2, 3},
        {series(10), 5, 10},              {series(20), 10, 19}, {series(200), 100, 190},
        {{4, 1, 3, 2}, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.size());
        EXPECT_EQ(AdvancedTabModel::percentile(c.values, 0.5), c.median);
        EXPECT_EQ(AdvancedTabModel::percentile(c.values, 0.95), c.p95);
    }
}

TEST(AdvancedTabTest, TimingRowsAndMemoryTexts) {
    GeneralTabsRig rig;
    EngineStats stats;
    stats.hotkeyToKeyWindow = {1, 2, 3, 4};
    stats.keystrokeToResults = {0.04};
    stats.contextSnapshot = {12.345};
    rig.preview->setStats(stats);
    rig.make();
    using Row = AdvancedTabModel::TimingRow;
    // For {1,2,3,4}, the median is the 2nd value and p95 is the ⌈3.8⌉-th, 4. A series with no
    // samples shows no figures, and each row also carries its target text.
    EXPECT_EQ(AdvancedTabModel::of(*rig.model).timings(),
              (std::vector<Row>{{"Shortcut to keyboard in the palette", 2.0, 4.0, "< 10 ms"},
                                {"Shortcut to results", std::nullopt, std::nullopt, "< 50 ms"},
                                {"Key to results", 0.04, 0.04, "< 8 ms"},
                                {"Accessibility snapshot", 12.345, 12.345, "< 15 ms"}}));
    // Without Accessibility the snapshot row says why instead of figures.
    rig.preview->setStatus(EngineStatus{.accessibility = AccessibilityStatus::unsupported});
    rig.model->engineDidChange(EngineChange::status());
    const auto unsupported = AdvancedTabModel::of(*rig.model).timings();
    ASSERT_EQ(unsupported.size(), 4u);
    EXPECT_EQ(unsupported[3].unavailable, "Linux offers no Accessibility access to Cubase.");
    // Only the snapshot row is marked unavailable; the three other rows keep their figures.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(unsupported[i].unavailable, std::nullopt) << unsupported[i].title;
    struct Case {
        std::optional<double> ms;
        const char* text;
    };
    // Figures are given to one decimal place, so 0.04 shows as "0.0 ms"; no value shows a dash.
    for (const Case& c : {Case{std::nullopt, "—"}, Case{0.04, "0.0 ms"}, Case{12.345, "12.3 ms"}, Case{2.0, "2.0 ms"}})
        EXPECT_EQ(AdvancedTabModel::milliseconds(c.ms), c.text);
    // Byte counts are divided by 1048576: 1572864 is 1.5 × 1048576.
    EXPECT_EQ(AdvancedTabModel::megabytes(1048576), "1.0 MB");
    EXPECT_EQ(AdvancedTabModel::megabytes(1572864), "1.5 MB");
}

TEST(AdvancedTabTest, MostUsedListsTheFifteenStrongestInTheLearningModelsOrder) {
    GeneralTabsRig rig;
    std::vector<UsageEvent> events;
    std::int64_t seq = 0;
    // Item i runs i + 1 times, so C19 has 20 runs and C0 has one; that is 210 events, each with
    // its own sequence number.
    for (int item = 0; item < 20; ++item)
        for (int run = 0; run <= item; ++run) events.push_back(test::usage(++seq, test::cmd("C" + std::to_string(item))));
    const LearningModel learning(events);
    rig.preview->setLearning(learning);
    rig.make();
    const auto rows = AdvancedTabModel::of(*rig.model).mostUsed();
    // The rows must follow the learning model's own order and count, not an order computed by the
    // tab.
    const auto refs = learning.mostUsed(15);
    ASSERT_EQ(rows.size(), 15u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].ref, refs[i]);
        EXPECT_EQ(rows[i].title, rig.model->directory().title(refs[i]));  // also for items that no longer exist
        EXPECT_EQ(rows[i].runs, learning.executions(refs[i], UsageContext::globalBucket));
    }
    EXPECT_GT(rows.front().runs, 0);
}

// AdvancedTabModel::of returns the same state object for a model every time, so a flag set before
// a tab switch is still there afterwards.
TEST(AdvancedTabTest, TheTabModelSurvivesTabSwitchesAndStartsFreshPerWindow) {
    GeneralTabsRig rig;
    rig.make();
    auto& state = AdvancedTabModel::of(*rig.model);
    int changes = 0;
    // The observer counts notifications for the confirm-clear flag only.
    auto subscription = state.observe(AdvancedTabModel::Field::isConfirmingClear, [&] { ++changes; });
    state.setConfirmingClear(true);
    state.setConfirmingClear(true);
    EXPECT_EQ(changes, 1);  // the same value is not announced
    EXPECT_EQ(&AdvancedTabModel::of(*rig.model), &state);
    EXPECT_FALSE(state.includesUsageInExport());
}

// A failed clear closes the confirmation, shows the failure and keeps the list; a successful clear
// empties the list and shows a success banner.
TEST(AdvancedTabTest, ClearLearningEmptiesTheListOrShowsTheFailure) {
    GeneralTabsRig rig;
    rig.preview->setLearning(LearningModel(std::vector<UsageEvent>{test::usage(1, test::cmd("Cut"))}));
    rig.make();
    // start is called before the learning list is read.
    rig.model->start();
    auto& state = AdvancedTabModel::of(*rig.model);

    rig.engine->failures["clearLearning"] =
        std::make_exception_ptr(PersistenceError::readOnly("/home/u/.local/share/Vexmoor/usage-events.jsonl"));
    state.setConfirmingClear(true);
    // clearLearning runs to the end here without the executor being drained.
    state.clearLearning();
    EXPECT_FALSE(state.isConfirmingClear());
    EXPECT_EQ(rig.bannerText(), "Vexmoor cannot change what the palette learned: its file comes from a newer version "
                                "of Vexmoor or cannot be read.");
    // After the failure the single learned command is still listed.
    EXPECT_EQ(state.mostUsed().size(), 1u);

    rig.engine->failures.clear();
    state.clearLearning();
    EXPECT_TRUE(state.mostUsed().empty());
    EXPECT_EQ(rig.bannerText(), "What the palette learned was cleared.");
    ASSERT_TRUE(rig.model->banner());
    EXPECT_EQ(rig.model->banner()->kind, BannerKind::success);
}

TEST(AdvancedTabTest, ExportAndImportBannersNameOnlyTheFile) {
    GeneralTabsRig rig;
    std::optional<bool> confirmingWhenPanelOpened;
    rig.make([&](SettingsSystem& hooks) {
        // Wraps the kit's import panel so the test can record whether the import confirmation was
        // still showing when the panel opened.
        hooks.chooseImportSource = [&, open = hooks.chooseImportSource](SettingsSystem::FileChoice done) {
            confirmingWhenPanelOpened = AdvancedTabModel::of(*rig.model).isConfirmingImport();
            open(std::move(done));
        };
    });
    auto& state = AdvancedTabModel::of(*rig.model);
    // The kit's panels return this file; the banners name only its last path part.
    rig.system.chosenFile = "/home/u/backups/backup.json";

    state.chooseAndExport();
    EXPECT_EQ(rig.bannerText(), "The profile was exported to backup.json.");
    state.setIncludesUsageInExport(true);
    state.chooseAndExport();
    // The engine records the usage flag of each export call, in order.
    EXPECT_EQ(rig.engine->exportsWithUsage, (std::vector<bool>{false, true}));

    // The panel opens only once the confirmation has gone.
    state.setConfirmingImport(true);
    Settings imported;
    imported.palette.rows = 12;
    rig.preview->setSettings(imported);  // what the profile brings
    state.chooseAndImport();
    EXPECT_EQ(confirmingWhenPanelOpened, false);
    EXPECT_EQ(rig.bannerText(), "The profile backup.json was imported.");
    // A successful import reads every mirrored value again, so the model takes up the 12 rows the
    // profile brought.
    EXPECT_EQ(rig.model->settings().palette.rows, 12);  // every mirror read again

    rig.engine->failures["importProfile"] =
        std::make_exception_ptr(DecodingError(DecodingError::Kind::dataCorrupted, "Not a profile"));
    imported.palette.rows = 5;
    rig.preview->setSettings(imported);
    state.importProfile("notes.txt");
    ASSERT_TRUE(rig.model->banner());
    EXPECT_EQ(rig.model->banner()->kind, BannerKind::failure);
    EXPECT_EQ(rig.bannerText(), "“notes.txt” is not a Vexmoor profile.");
    // After a failed import nothing is read again, so the model keeps 12 even though the preview
    // now holds 5.
    EXPECT_EQ(rig.model->settings().palette.rows, 12);  // nothing refreshed

    // A cancelled panel is no failure and shows nothing new.
    const auto before = rig.model->banner();
    // With no file chosen, both panels report a cancellation.
    rig.system.chosenFile.reset();
    state.chooseAndExport();
    state.chooseAndImport();
    EXPECT_EQ(rig.model->banner(), before);
    // Only the two earlier exports reached the engine; the cancelled panel made no call.
    EXPECT_EQ(rig.engine->calls["exportProfile"], 2);
}

}  // namespace
}  // namespace vexmoor
