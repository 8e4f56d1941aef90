/*
 * Tests the settings model against a preview engine wrapped in a failing engine, with every field
 * announcement recorded by name. The cases cover several areas: which fields each engine change
 * kind refreshes, writing a setting and reading it back after a failure, turning errors into
 * banners, and jobs that run once per kind at a time. The rest covers the model's lifetime against
 * the engine, tab models, the close and quit guard with its sheet answers, preferences, and banner
 * dismissal timing. Each case builds a fresh ModelRig, whose ManualExecutor moves spawned tasks
 * forward only when the test runs it, so held engine calls wait until they are released.
 */
#include "Vexmoor/Settings/BannerDismissal.hpp"
#include "Vexmoor/Settings/PluginsTabModel.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Settings/SettingsText.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Learning/UsageEvent.hpp"
#include "PaletteCore/Model/PaletteErrorCode.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "Vexmoor/Settings/SettingsTestKit.hpp"
#include "Vexmoor/Support/AppUpdater.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using Field = SettingsModel::Field;
using Job = SettingsModel::Job;
using Kind = SettingsModel::Banner::Kind;
using settingskit::FailingEngine;
using settingskit::KitSystem;

// Every Field the rig subscribes to; a field left out here would never appear in `announced`, and
// the expected lists in the change-kind cases could not catch it.
const Field allModelFields[] = {
    Field::selectedTab,    Field::banner,        Field::status,           Field::settings,
    Field::library,        Field::macros,        Field::chains,           Field::learning,
    Field::recordingSteps, Field::hasSelectedTrack, Field::insertSlotCount, Field::stats,
    Field::directory,      Field::indexRevision, Field::runningJobs,      Field::language,
    Field::isMenuBarIconVisible, Field::checksForUpdatesAutomatically,
};

// Maps a field to the name the expected announcement lists use.
std::string fieldName(Field field) {
    // The names are indexed by the enum's integer value, so they must stay in the enum's
    // declaration order; a field added to the enum needs its name at the same position, or the
    // lookup returns the wrong name or reads past the array.
    constexpr const char* names[] = {"selectedTab", "banner", "status", "settings", "library", "macros",
                                     "chains", "learning", "recordingSteps", "hasSelectedTrack",
                                     "insertSlotCount", "stats", "directory", "indexRevision", "runningJobs",
                                     "language", "isMenuBarIconVisible", "checksForUpdatesAutomatically"};
    return names[static_cast<int>(field)];
}

// A model over a failing engine around the preview engine, recording
// every field announcement by name.
struct ModelRig {
    // Tasks spawned on this executor only advance inside runUntilIdle or advance, which lets a
    // test leave a job suspended on a held call and check the model meanwhile.
    ManualExecutor executor;
    // Holds the engine state the model mirrors; tests change it directly and then tell the model
    // through engineDidChange or notify.
    std::shared_ptr<PreviewEngine> preview = std::make_shared<PreviewEngine>();
    // Counts each call by name in `calls` and throws any exception stored under that name in
    // `failures`; a refused call is still counted, as the settings and failed-job tests show.
    std::shared_ptr<FailingEngine> engine = std::make_shared<FailingEngine>(preview);
    // Records hook calls by name in `calls`, keeps stored defaults in `defaults.stored`, and
    // throws `relaunchError` from the relaunch hook when it is set.
    KitSystem system;
    std::shared_ptr<SettingsModel> model;
    // Field names in the order the model announced them, duplicates kept, so a test can check both
    // order and count.
    std::vector<std::string> announced;
    // The observer lambdas capture `this`, so the rig must not be copied or moved once built, and
    // it must outlive every announcement.
    std::vector<SettingsModel::Subscription> subscriptions;

    // With no updater, automatic update checks read false and setting them announces nothing, as
    // the preferences test shows.
    explicit ModelRig(std::shared_ptr<AppUpdater> updater = nullptr) {
        SettingsSystem hooks = system.make();
        hooks.updater = std::move(updater);
        // The model talks to the failing engine, so every engine call it makes goes through the
        // call counts and injected failures.
        model = SettingsModel::make(engine, std::move(hooks), KeyComboFormatter{});
        // Subscribing only after make means nothing announced while the model is built shows up in
        // `announced`.
        for (Field field : allModelFields)
            subscriptions.push_back(model->observe(field, [this, field] { announced.push_back(fieldName(field)); }));
    }

    // Spawns the task and drains the executor; a task still waiting on a held engine call stays
    // suspended after this returns.
    void run(Task<void> work) {
        spawn(executor, std::move(work));
        executor.runUntilIdle();
    }
    // The default success text becomes a success banner when the job ends; passing nullopt asks
    // for no success banner. The lambda copies the engine pointer, so it does not depend on the
    // rig's model.
    Task<void> install(std::optional<std::string> success = "The script was reinstalled.") {
        return model->perform(Job::installScript, std::move(success), [e = engine] { return e->installScript(); });
    }
};

// Every engine value differs from what a new preview engine holds.
void changeEverything(PreviewEngine& engine) {
    EngineStatus status;
    status.connection = ConnectionState::connected;
    engine.setStatus(status);
    engine.setInsertSlotCount(8);
    Settings settings;
    settings.palette.rows = 12;
    engine.setSettings(settings);
    Library library;
    library.favorites.push_back(ItemRef::app(AppAction::quit));
    engine.setLibrary(library);
    engine.setMacros({UserMacro{.id = UUID::random(), .name = "Bounce"}});
    engine.setChains({PluginChain{.id = UUID::random(), .name = "Vocal"}});
    LearningModel learning;
    learning.record(UsageEvent{.seq = 1, .item = ItemRef::app(AppAction::quit)});
    engine.setLearning(learning);
    // An empty step list rather than nullopt: a recording in progress, where a new preview engine
    // has none, so recordingSteps later reads has_value.
    engine.setRecordingSteps(std::vector<MacroStep>{});
    ContextSnapshot context;
    // A track in the context is what makes hasSelectedTrack true.
    context.track = TrackInfo{.name = "Bass"};
    engine.setContext(context);
    engine.setStats(EngineStats{.hotkeyToKeyWindow = {12.5}});
    Catalog catalog;
    // Gives the directory a command whose title the all-changes test reads back for Edit/Undo.
    catalog.commands.push_back(Command::make(1, {"Edit", "Undo"}, "Undo", {}));
    engine.setCatalog(catalog);
}

// Each case lists the announcements in order and the index revision after one change. The revision
// starts at 0, and a change that rebuilds the directory raises it to 1. "status" also announces
// insertSlotCount because changeEverything set the slot count to 8, and catalog plus content
// together still raise the revision only once.
TEST(SettingsModelTest, EachChangeKindRefreshesOnlyItsFields) {
    struct Case {
        const char* name;
        EngineChange change;
        std::vector<std::string> announced;
        std::int64_t revision;
    } cases[] = {
        {"status", EngineChange::status(), {"status", "insertSlotCount"}, 0},
        {"settings", EngineChange::settings(), {"settings"}, 0},
        {"library raises the revision without a new directory", EngineChange::library(), {"library", "indexRevision"}, 1},
        {"content", EngineChange::content(), {"macros", "chains", "directory", "indexRevision"}, 1},
        {"learning", EngineChange::learning(), {"learning"}, 0},
        {"recording", EngineChange::recording(), {"recordingSteps"}, 0},
        {"context", EngineChange::context(), {"hasSelectedTrack"}, 0},
        {"execution", EngineChange::execution(), {"stats"}, 0},
        {"catalog", EngineChange::catalog(), {"directory", "indexRevision"}, 1},
        {"catalog and content raise the revision once", {EngineChange::catalog(), EngineChange::content()},
         {"macros", "chains", "directory", "indexRevision"}, 1},
        {"empty", EngineChange(), {}, 0},
    };
    // A fresh rig per case, so the revision and the announcements always start from zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        changeEverything(*rig.preview);
        // Called directly rather than through the engine observer, since the rig never calls
        // start.
        rig.model->engineDidChange(c.change);
        EXPECT_EQ(rig.announced, c.announced);
        EXPECT_EQ(rig.model->indexRevision(), c.revision);
    }
}

TEST(SettingsModelTest, AllChangesMirrorTheEngineAndEqualValuesAnnounceNothing) {
    ModelRig rig;
    rig.model->engineDidChange(EngineChange::all());
    // Nothing differed: only the two fields announced on every rebuild.
    EXPECT_EQ(rig.announced, (std::vector<std::string>{"directory", "indexRevision"}));

    // Both all-changes raise the revision once each, the first from 0 to 1 and this one from 1 to
    // 2, which is the value checked at the end.
    changeEverything(*rig.preview);
    rig.model->engineDidChange(EngineChange::all());
    const SettingsModel& model = *rig.model;
    EXPECT_EQ(model.status(), rig.preview->status());
    EXPECT_EQ(model.insertSlotCount(), 8);
    EXPECT_EQ(model.settings().palette.rows, 12);
    EXPECT_EQ(model.library(), rig.preview->library());
    EXPECT_EQ(model.macros(), rig.preview->macros());
    EXPECT_EQ(model.chains(), rig.preview->chains());
    EXPECT_EQ(model.learning(), rig.preview->learning());
    EXPECT_TRUE(model.recordingSteps().has_value());
    EXPECT_TRUE(model.hasSelectedTrack());
    EXPECT_EQ(model.stats(), rig.preview->stats());
    // Directory titles come both from catalog commands and from the engine's macros, as the next
    // check shows.
    EXPECT_EQ(model.directory().title(ItemRef::command("Edit", "Undo")), "Undo");
    EXPECT_EQ(model.directory().title(ItemRef::macro(rig.preview->macros()[0].id)), "Bounce");
    EXPECT_EQ(model.indexRevision(), 2);
}

// The slot count keeps the new engine's value here, so unlike the "status" change case above,
// insertSlotCount is not announced alongside the status.
TEST(SettingsModelTest, AStatusChangeWithTheSameSlotCountAnnouncesOnlyTheStatus) {
    ModelRig rig;
    EngineStatus status;
    status.accessibility = AccessibilityStatus::granted;
    rig.preview->setStatus(status);
    rig.model->engineDidChange(EngineChange::status());
    EXPECT_EQ(rig.announced, (std::vector<std::string>{"status"}));
}

// Each case starts from 7 rows and sets 20. When the write is stored, both the model and the
// engine show 20 with no banner. When the engine refuses, or when its save fails, both show 7 with
// a failure banner worded for that error.
TEST(SettingsModelTest, SettingWritesThroughTheEngineAndReadsBackAfterAFailure) {
    struct Case {
        const char* name;
        std::exception_ptr refused;  // thrown before the call reaches the engine
        std::exception_ptr saveError;  // the engine's save fails
        std::int64_t shown;
        std::optional<std::string> banner;
    } cases[] = {
        {"stored", nullptr, nullptr, 20, std::nullopt},
        {"refused: the control springs back",
         std::make_exception_ptr(PersistenceError::readOnly("settings.json")), nullptr, 7,
         "Vexmoor cannot change the settings: its file comes from a newer version of Vexmoor or cannot be read."},
        {"not saved: the stored value is shown", nullptr,
         std::make_exception_ptr(PaletteError(PaletteErrorCode::documentsDenied)), 7,
         SettingsText::error(PaletteErrorCode::documentsDenied)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        Settings start;
        start.palette.rows = 7;
        rig.preview->setSettings(start);
        // Loads the starting 7 rows into the model before any failure is armed.
        rig.model->engineDidChange(EngineChange::settings());
        // The key is the engine call's name; the refused call is still counted, so the call count
        // below is 1 in every case.
        if (c.refused) rig.engine->failures["updateSettings"] = c.refused;
        rig.preview->setSaveError(c.saveError);
        // The lens returns a reference into Settings, and `rows` gets and sets that one member
        // through the model.
        auto rows = rig.model->setting([](auto& s) -> auto& { return s.palette.rows; });
        // No executor run follows: the write, the read-back and any banner are all checked right
        // after set returns.
        rows.set(20);
        EXPECT_EQ(rig.engine->calls["updateSettings"], 1);
        EXPECT_EQ(rows.get(), c.shown);
        // Even when the save fails, the engine ends up with the stored 7, not the attempted 20.
        EXPECT_EQ(rig.preview->settings().palette.rows, c.shown);
        if (c.banner) {
            ASSERT_TRUE(rig.model->banner());
            EXPECT_EQ(rig.model->banner()->kind, Kind::failure);
            EXPECT_EQ(rig.model->banner()->text, *c.banner);
        } else {
            EXPECT_FALSE(rig.model->banner());
        }
    }
}

// Each report makes a new banner with its own id, even when the text repeats, so four reports
// announce the banner four times.
TEST(SettingsModelTest, ReportWordsEngineCodesAndReplacesTheBannerEvenWithTheSameText) {
    ModelRig rig;
    rig.model->report(PaletteError(PaletteErrorCode::unknownId));
    ASSERT_TRUE(rig.model->banner());
    EXPECT_EQ(rig.model->banner()->text, SettingsText::error(PaletteErrorCode::hashMismatch));
    const UUID first = rig.model->banner()->id;
    rig.model->report(PaletteError(PaletteErrorCode::unknownId));
    EXPECT_NE(rig.model->banner()->id, first);
    // The path in the error does not appear in the text; only the operation's subject and the
    // disk-full cause do.
    rig.model->report(PersistenceError::io("write", "/home/u/.local/share/Vexmoor/settings.json", ENOSPC));
    EXPECT_EQ(rig.model->banner()->text, "Vexmoor could not save the settings: the disk is full.");
    // An error of no known kind never shows its own text.
    rig.model->report(std::runtime_error("basic_string::_M_create"));
    EXPECT_EQ(rig.model->banner()->text, "Vexmoor ran into an unexpected problem. The details are in the system log.");
    EXPECT_EQ(std::count(rig.announced.begin(), rig.announced.end(), "banner"), 4);
}

// Holding the engine call keeps the first install suspended. The second install of the same job
// therefore reaches the engine not at all, and the call count stays at 1.
TEST(SettingsModelTest, AJobRunsAtMostOnceAtATimeAndShowsOneBanner) {
    ModelRig rig;
    rig.preview->hold(PreviewEngine::Call::installScript);
    rig.run(rig.install());
    rig.run(rig.install());
    EXPECT_EQ(rig.engine->calls["installScript"], 1);
    EXPECT_EQ(rig.model->runningJobs(), (std::set<Job>{Job::installScript}));
    // Another job may run meanwhile.
    rig.preview->hold(PreviewEngine::Call::optimizeHotCommands);
    // perform takes the job, an optional success text, and a callable that starts the engine call.
    rig.run(rig.model->perform(Job::optimizeHotCommands, "Done.", [e = rig.engine] { return e->optimizeHotCommands(); }));
    EXPECT_EQ(rig.model->runningJobs(), (std::set<Job>{Job::installScript, Job::optimizeHotCommands}));
    EXPECT_FALSE(rig.model->banner());

    // release reports whether a held call was waiting to be let go.
    ASSERT_TRUE(rig.preview->release(PreviewEngine::Call::installScript));
    rig.executor.runUntilIdle();
    EXPECT_EQ(rig.model->runningJobs(), (std::set<Job>{Job::optimizeHotCommands}));
    ASSERT_TRUE(rig.model->banner());
    EXPECT_EQ(rig.model->banner()->kind, Kind::success);
    EXPECT_EQ(rig.model->banner()->text, "The script was reinstalled.");
    // A single banner announcement over the whole test: the refused second install made none, and
    // the other job is still held.
    EXPECT_EQ(std::count(rig.announced.begin(), rig.announced.end(), "banner"), 1);

    ASSERT_TRUE(rig.preview->release(PreviewEngine::Call::optimizeHotCommands));
    rig.executor.runUntilIdle();
    EXPECT_TRUE(rig.model->runningJobs().empty());
}

// A failing job leaves runningJobs empty, so the same job is not blocked afterwards. Its engine
// call still counts, which makes the rerun the second call.
TEST(SettingsModelTest, AFailedJobShowsOnlyTheFailureAndEnds) {
    ModelRig rig;
    rig.engine->failures["installScript"] = std::make_exception_ptr(PaletteError(PaletteErrorCode::documentsDenied));
    rig.run(rig.install());
    ASSERT_TRUE(rig.model->banner());
    EXPECT_EQ(rig.model->banner()->kind, Kind::failure);
    EXPECT_EQ(rig.model->banner()->text, SettingsText::error(PaletteErrorCode::documentsDenied));
    EXPECT_TRUE(rig.model->runningJobs().empty());
    // The job can run again afterwards.
    rig.engine->failures.clear();
    rig.run(rig.install());
    EXPECT_EQ(rig.engine->calls["installScript"], 2);
    EXPECT_EQ(rig.model->banner()->kind, Kind::success);
}

// Comparing the whole optional, id included, shows that the earlier banner was neither replaced
// nor cleared.
TEST(SettingsModelTest, AJobWithoutSuccessTextKeepsTheEarlierBanner) {
    ModelRig rig;
    rig.model->report(std::runtime_error("earlier"));
    const auto earlier = rig.model->banner();
    rig.run(rig.model->perform(Job::openMIDIRemoteManager, std::nullopt,
                               [e = rig.engine] { return e->openMIDIRemoteManager(); }));
    EXPECT_EQ(rig.model->banner(), earlier);
    EXPECT_TRUE(rig.model->runningJobs().empty());
}

// The job is suspended when the model is dropped; releasing it then lets the task finish without a
// model to touch.
TEST(SettingsModelTest, AJobWhoseModelWentAwayEndsQuietly) {
    ModelRig rig;
    rig.preview->hold(PreviewEngine::Call::installScript);
    rig.run(rig.install());
    std::weak_ptr<SettingsModel> weak = rig.model;
    // The subscriptions are dropped before the model, so only the rig's pointer is left to reset
    // before the weak check.
    rig.subscriptions.clear();
    rig.model.reset();
    EXPECT_TRUE(weak.expired());
    // The answer arrives for a model that is gone: nothing is touched.
    ASSERT_TRUE(rig.preview->release(PreviewEngine::Call::installScript));
    // The test expects the executor to report work done, which shows the suspended task was
    // resumed and ran to its end.
    EXPECT_GT(rig.executor.runUntilIdle(), 0u);
    EXPECT_EQ(rig.preview->waitingCalls(PreviewEngine::Call::installScript), 0u);
}

// A second start registers no second observer. The registered observer carries notify to the
// model, and dropping the model unregisters it once, after which notify reaches no field.
TEST(SettingsModelTest, TheEngineObserverIsRegisteredOnceAndHoldsTheModelWeakly) {
    ModelRig rig;
    rig.model->start();
    rig.model->start();
    EXPECT_EQ(rig.engine->calls["addObserver"], 1);
    Settings settings;
    settings.palette.rows = 3;
    rig.preview->setSettings(settings);
    rig.preview->notify(EngineChange::settings());
    EXPECT_EQ(rig.model->settings().palette.rows, 3);

    std::weak_ptr<SettingsModel> weak = rig.model;
    rig.model.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(rig.engine->calls["removeObserver"], 1);
    rig.announced.clear();
    rig.preview->notify(EngineChange::all());
    EXPECT_TRUE(rig.announced.empty());
}

// A tab model that records what the frame asks of it.
class KitTabModel : public SettingsTabModel {
public:
    using SettingsTabModel::SettingsTabModel;
    // `unsaved` drives hasUnsavedWork, and `asked` records each question the model puts to the
    // tab, in order.
    bool unsaved = false;
    std::vector<std::string> asked;
    bool hasUnsavedWork() const override { return unsaved; }
    void askBeforeClosing(bool forQuit) override {
        asked.push_back(forQuit ? "askBeforeQuitting" : "askBeforeClosing");
    }
    void recordingEnded() override { asked.push_back("recordingEnded"); }
};
// A second tab model class, used only to show that asking for another type under the same key
// replaces the first.
class OtherKitTabModel : public SettingsTabModel {
public:
    using SettingsTabModel::SettingsTabModel;
};

// Recording events and close questions before any Macros tab model exists neither create one nor
// hold the close. Once made, the same instance comes back on each request, and its root is the
// owning model.
TEST(SettingsModelTest, TabModelsAreMadeOnceAndNotForQuestions) {
    ModelRig rig;
    // A recording ending and a close question make no Macros tab model.
    rig.preview->setRecordingSteps(std::vector<MacroStep>{});
    rig.model->engineDidChange(EngineChange::recording());
    rig.preview->setRecordingSteps(std::nullopt);
    rig.model->engineDidChange(EngineChange::recording());
    EXPECT_TRUE(rig.model->shouldClose());
    EXPECT_EQ(rig.model->existingTabModel(SettingsTab::macros), nullptr);

    KitTabModel& macros = rig.model->tabModel<KitTabModel>(SettingsTab::macros);
    EXPECT_EQ(&macros, &rig.model->tabModel<KitTabModel>(SettingsTab::macros));
    EXPECT_EQ(&macros.root(), rig.model.get());

    // Only the change from a recording to none reports recordingEnded; starting a recording
    // reports nothing.
    rig.preview->setRecordingSteps(std::vector<MacroStep>{});
    rig.model->engineDidChange(EngineChange::recording());
    EXPECT_TRUE(macros.asked.empty());
    rig.preview->setRecordingSteps(std::nullopt);
    rig.model->engineDidChange(EngineChange::recording());
    EXPECT_EQ(macros.asked, (std::vector<std::string>{"recordingEnded"}));

    // Another class under the same key replaces it.
    rig.model->tabModel<OtherKitTabModel>(SettingsTab::macros);
    // After the replacement, the tab holds an OtherKitTabModel, so the cast to the first class
    // yields null.
    EXPECT_EQ(dynamic_cast<KitTabModel*>(rig.model->existingTabModel(SettingsTab::macros)), nullptr);
}

// Unsaved macro work holds every close attempt, asks the tab each time, and selects the Macros tab
// even though another tab was selected.
TEST(SettingsModelTest, TheCloseGuardHoldsUnsavedMacroWorkEveryTime) {
    ModelRig rig;
    auto& macros = rig.model->tabModel<KitTabModel>(SettingsTab::macros);
    EXPECT_TRUE(rig.model->shouldClose());
    macros.unsaved = true;
    rig.model->setSelectedTab(SettingsTab::support);
    EXPECT_FALSE(rig.model->shouldClose());
    EXPECT_EQ(rig.model->selectedTab(), SettingsTab::macros);
    EXPECT_FALSE(rig.model->shouldClose());
    EXPECT_EQ(macros.asked, (std::vector<std::string>{"askBeforeClosing", "askBeforeClosing"}));
}

// An editor sheet is settled before the Macros tab asks: the close that
// the Macros tab confirms does not pass the guard again.
TEST(SettingsModelTest, TheCloseGuardSettlesAnEditorSheetBeforeAskingAboutMacros) {
    ModelRig rig;
    auto& macros = rig.model->tabModel<KitTabModel>(SettingsTab::macros);
    macros.unsaved = true;
    PluginsTabModel& plugins = rig.model->pluginsTab();
    plugins.setEditor(std::make_shared<ChainEditorModel>());
    plugins.editor()->setName("Drums");
    rig.model->setSelectedTab(SettingsTab::macros);

    // With a named chain editor open, the guard stops at the Plugins tab first and puts no
    // question to the Macros tab yet.
    EXPECT_FALSE(rig.model->shouldClose());
    EXPECT_EQ(rig.model->selectedTab(), SettingsTab::plugins);
    EXPECT_TRUE(macros.asked.empty());

    // Clearing the editor is the sheet's cancel; the next close attempt then moves on to the
    // Macros tab.
    plugins.setEditor(nullptr);  // Cancel
    EXPECT_FALSE(rig.model->shouldClose());
    EXPECT_EQ(rig.model->selectedTab(), SettingsTab::macros);
    EXPECT_EQ(macros.asked, (std::vector<std::string>{"askBeforeClosing"}));
}

// Unsaved macro work makes restart ask the tab and stop there. continueQuit, standing for its
// answer, carries the restart on. A failing relaunch is reported as a banner and the engine is
// told not to quit, while the close-window callback is never used.
TEST(SettingsModelTest, RestartAsksTheCloseGuardThenRelaunchesThenQuits) {
    struct Case {
        const char* name;
        bool unsaved;
        bool relaunchFails;
        bool answered;  // the Macros tab's Save or Discard carried the quit on
        std::vector<std::string> hooks;
        int quits;
        bool failureBanner;
    } cases[] = {
        {"restarts", false, false, false, {"prepareRelaunch"}, 1, false},
        {"unsaved macro work: the tab asks, nothing else yet", true, false, false, {}, 0, false},
        {"unsaved macro work, answered: restarts", true, false, true, {"prepareRelaunch"}, 1, false},
        {"relaunch fails: reported, the app keeps running", false, true, false, {"prepareRelaunch"}, 0, true},
        {"relaunch fails after the answer: reported", true, true, true, {"prepareRelaunch"}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        int closes = 0;
        // Counts how often the model asks to close the window.
        rig.model->setCloseWindow([&closes] { ++closes; });
        auto& macros = rig.model->tabModel<KitTabModel>(SettingsTab::macros);
        macros.unsaved = c.unsaved;
        // Makes the relaunch hook throw; the hook is still recorded in the system's calls.
        if (c.relaunchFails) rig.system.relaunchError = std::make_exception_ptr(std::runtime_error("no fork"));
        rig.model->restartApp();
        EXPECT_EQ(macros.asked, c.unsaved ? std::vector<std::string>{"askBeforeQuitting"} : std::vector<std::string>{});
        // The Macros tab's Save or Discard carrying the quit on, as the Case field says.
        if (c.answered) rig.model->continueQuit();
        EXPECT_EQ(rig.system.calls, c.hooks);
        EXPECT_EQ(rig.engine->calls["quit"], c.quits);
        EXPECT_EQ(rig.model->banner().has_value(), c.failureBanner);
        EXPECT_EQ(closes, 0) << "the quit closes the window, or it stays with the failure";
    }
}

// A quit asked and then called off is over: a later close of the window
// closes only the window.
TEST(SettingsModelTest, AQuitCalledOffLeavesALaterCloseAClose) {
    // A quit held by macro work, followed by a plain close, leaves only the close. The close asks
    // again before closing, and continueQuit then closes the window without calling the quit
    // callback.
    ModelRig rig;
    int closes = 0;
    int quits = 0;
    rig.model->setCloseWindow([&closes] { ++closes; });
    auto& macros = rig.model->tabModel<KitTabModel>(SettingsTab::macros);
    macros.unsaved = true;
    EXPECT_FALSE(rig.model->shouldCloseForQuit([&quits] { ++quits; }));
    EXPECT_FALSE(rig.model->shouldClose());
    EXPECT_EQ(macros.asked, (std::vector<std::string>{"askBeforeQuitting", "askBeforeClosing"}));
    rig.model->continueQuit();
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(closes, 1);

    macros.unsaved = false;
    // With nothing unsaved the guard returns true at once and never calls the callback, leaving
    // the quit to the caller.
    EXPECT_TRUE(rig.model->shouldCloseForQuit([&quits] { ++quits; }));
    EXPECT_EQ(quits, 0) << "nothing held it: the caller quits";
}

// A sheet's answer settles only the quit that sheet holds: its Save
// carries the quit on, or to the next tab holding unsaved work, whose
// answer carries it in turn; its Cancel calls it off. A quit left by a
// plain close, by another tab or by a question cancelled elsewhere never
// fires on a sheet's save.
TEST(SettingsModelTest, ASheetsAnswerSettlesOnlyTheQuitItHolds) {
    // save and cancel answer a tab's sheet, close is a plain window close, and macrosSave is the
    // Macros tab carrying the quit on through continueQuit.
    enum class Act { save, cancel, close, macrosSave };
    struct Step {
        Act act;
        // The default tab is used only by steps whose act ignores it.
        SettingsTab tab = SettingsTab::plugins;
    };
    const auto plugins = SettingsTab::plugins;
    const auto quick = SettingsTab::quickActions;
    const auto macros = SettingsTab::macros;
    // The cases can be traced through the tabs. With plugins, quick and macros all unsaved, the
    // plugins Save moves the quit to the quick tab, the quick Save moves it to Macros, which asks
    // before quitting, and continueQuit quits once. A Save from a tab that is not holding the
    // quit, or from any tab after a cancel or a plain close, never quits.
    struct Case {
        const char* name;
        std::vector<SettingsTab> unsaved;  // at the Quit
        std::vector<Step> steps;
        int quits;
        std::vector<std::string> macrosAsked;
        SettingsTab selected;
    } cases[] = {
        {"chain sheet, Save", {plugins}, {{Act::save, plugins}}, 1, {}, plugins},
        {"quick-action sheet, Save", {quick}, {{Act::save, quick}}, 1, {}, quick},
        {"Cancel, then a later Save", {plugins}, {{Act::cancel, plugins}, {Act::save, plugins}}, 0, {}, plugins},
        {"both sheets and macro work: each in turn",
         {plugins, quick, macros},
         {{Act::save, plugins}, {Act::save, quick}, {Act::macrosSave}},
         1,
         {"askBeforeQuitting"},
         macros},
        {"the second sheet's Cancel", {plugins, quick}, {{Act::save, plugins}, {Act::cancel, quick}}, 0, {}, quick},
        {"a sheet that holds nothing saves", {plugins, quick}, {{Act::save, quick}}, 0, {}, plugins},
        {"a plain close came between", {plugins}, {{Act::close}, {Act::save, plugins}}, 0, {}, plugins},
        {"the Macros question cancelled, then a chain saved",
         {macros},
         {{Act::save, plugins}},
         0,
         {"askBeforeQuitting"},
         macros},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        int closes = 0;
        int quits = 0;
        rig.model->setCloseWindow([&closes] { ++closes; });
        std::map<SettingsTab, KitTabModel*> tabs;
        // Every tab gets a recording tab model, so the guard can consult each and the cases can
        // flip their unsaved flags.
        for (const SettingsTab tab : {plugins, quick, macros}) tabs[tab] = &rig.model->tabModel<KitTabModel>(tab);
        for (const SettingsTab tab : c.unsaved) tabs[tab]->unsaved = true;
        // Each case has some unsaved tab, so the quit is always held when the steps begin.
        EXPECT_FALSE(rig.model->shouldCloseForQuit([&quits] { ++quits; }));
        for (const Step& step : c.steps) {
            switch (step.act) {
                case Act::save:
                case Act::cancel:
                    // Either way the sheet's edits are no longer unsaved.
                    tabs[step.tab]->unsaved = false;
                    rig.model->sheetAnswered(step.tab, step.act == Act::save);
                    break;
                case Act::close: EXPECT_FALSE(rig.model->shouldClose()); break;
                case Act::macrosSave:
                    tabs[macros]->unsaved = false;
                    rig.model->continueQuit();
                    break;
            }
        }
        EXPECT_EQ(quits, c.quits);
        // None of these paths uses the close-window callback; quits are counted only through the
        // callback given to shouldCloseForQuit.
        EXPECT_EQ(closes, 0);
        EXPECT_EQ(tabs[macros]->asked, c.macrosAsked);
        EXPECT_EQ(rig.model->selectedTab(), c.selected);
    }
}

// Reports a stored flag that starts on; with `refuses` set it ignores the setter, so a test can
// tell whether the model reads the flag back.
class KitUpdater final : public AppUpdater {
public:
    bool checks = true;
    bool refuses = false;  // keeps its flag whatever it is told
    bool canCheckForUpdates() const override { return true; }
    bool automaticallyChecksForUpdates() const override { return checks; }
    void setAutomaticallyChecksForUpdates(bool value) override {
        if (!refuses) checks = value;
    }
    void checkForUpdates() override {}
};

// The defaults shown are the system language, a visible menu bar icon, and no automatic checks
// without an updater. Hiding the icon stores false under showMenuBarIcon and calls the
// menuBarIconChanged hook. Choosing the system language removes the stored language key instead of
// writing one.
TEST(SettingsModelTest, PreferencesShowWhatTheStoreReadsBack) {
    ModelRig rig;
    EXPECT_EQ(rig.model->language(), AppLanguage::system);
    EXPECT_TRUE(rig.model->isMenuBarIconVisible());
    EXPECT_FALSE(rig.model->checksForUpdatesAutomatically());

    rig.model->setMenuBarIconVisible(false);
    EXPECT_FALSE(rig.model->isMenuBarIconVisible());
    EXPECT_EQ(rig.system.defaults.stored.at("showMenuBarIcon"), Json(false));
    EXPECT_EQ(rig.system.calls, (std::vector<std::string>{"menuBarIconChanged"}));

    rig.model->setLanguage(AppLanguage::spanish);
    EXPECT_EQ(rig.model->language(), AppLanguage::spanish);
    rig.model->setLanguage(AppLanguage::system);
    EXPECT_FALSE(rig.system.defaults.stored.contains("AppleLanguages"));
    EXPECT_EQ(rig.model->language(), AppLanguage::system);

    rig.announced.clear();
    rig.model->setChecksForUpdatesAutomatically(true);  // no updater: nothing
    EXPECT_FALSE(rig.model->checksForUpdatesAutomatically());
    EXPECT_TRUE(rig.announced.empty());

    auto updater = std::make_shared<KitUpdater>();
    ModelRig withUpdater(updater);
    EXPECT_TRUE(withUpdater.model->checksForUpdatesAutomatically());
    updater->refuses = true;
    // The updater keeps its flag, and the model shows the flag the updater reports, not the value
    // it asked for.
    withUpdater.model->setChecksForUpdatesAutomatically(false);
    EXPECT_TRUE(withUpdater.model->checksForUpdatesAutomatically());
    updater->refuses = false;
    withUpdater.model->setChecksForUpdatesAutomatically(false);
    EXPECT_FALSE(withUpdater.model->checksForUpdatesAutomatically());
}

// Awaiting approval counts as on alongside enabled. One rig serves every case, since setStatus
// replaces the whole status each time.
TEST(SettingsModelTest, LaunchAtLoginIsOnWhenEnabledOrAwaitingApproval) {
    const std::pair<LaunchAtLoginStatus, bool> cases[] = {
        {LaunchAtLoginStatus::enabled, true},
        {LaunchAtLoginStatus::requiresApproval, true},
        {LaunchAtLoginStatus::disabled, false},
        {LaunchAtLoginStatus::notInstalled, false},
    };
    ModelRig rig;
    for (const auto& [state, on] : cases) {
        EngineStatus status;
        status.launchAtLogin = state;
        rig.model->setStatus(status);
        EXPECT_EQ(rig.model->isLaunchAtLoginOn(), on) << toString(state);
    }
}

// The banner as the root view drives it: each banner change goes to the
// dismissal, which clears the model's banner when its time is up.
struct BannerRig {
    ModelRig rig;
    // When the timer expires, clearing the banner announces it again, which passes nullopt on to
    // the dismissal.
    BannerDismissal dismissal{rig.executor, [this] { rig.model->setBanner(std::nullopt); }};
    SettingsModel::Subscription shown = rig.model->observe(Field::banner, [this] { dismissal.show(rig.model->banner()); });

    // Each make is a new banner with its own id, even for a repeated text.
    void show(Kind kind, const char* text) { rig.model->setBanner(SettingsModel::Banner::make(kind, text)); }
    std::optional<std::string> text() const {
        return rig.model->banner() ? std::optional(rig.model->banner()->text) : std::nullopt;
    }
};

// The timer counts from the latest showing. The second banner is shown at 3 s, so it is still
// there at 6.9 s and gone at 7 s, which is 3 s plus 4 s.
TEST(BannerDismissalTest, SuccessGoesAfterFourSecondsFromItsOwnShowing) {
    BannerRig b;
    b.show(Kind::success, "first");
    b.rig.executor.advance(3s);
    EXPECT_EQ(b.text(), "first");
    b.show(Kind::success, "second");
    b.rig.executor.advance(3900ms);
    EXPECT_EQ(b.text(), "second");
    b.rig.executor.advance(100ms);
    EXPECT_EQ(b.text(), std::nullopt);
}

// A failure replacing a success ends the success's timer: it is still there an hour later, and
// after the dismiss no deadline is left pending.
TEST(BannerDismissalTest, FailureStaysUntilDismissedEvenWhenItReplacedASuccess) {
    BannerRig b;
    b.show(Kind::success, "saved");
    b.rig.executor.advance(2s);
    b.show(Kind::failure, "broken");
    b.rig.executor.advance(1h);
    EXPECT_EQ(b.text(), "broken");
    b.rig.model->setBanner(std::nullopt);  // the dismiss button
    EXPECT_EQ(b.text(), std::nullopt);
    EXPECT_FALSE(b.rig.executor.nextDeadline());
}

// The repeated text at 3 s starts its own four seconds, so at 6 s it is still shown and by 7 s it
// is gone.
TEST(BannerDismissalTest, TheSameTextAgainIsANewBannerWithItsOwnTime) {
    BannerRig b;
    b.show(Kind::success, "saved");
    b.rig.executor.advance(3s);
    b.show(Kind::success, "saved");
    b.rig.executor.advance(3s);
    EXPECT_EQ(b.text(), "saved");
    b.rig.executor.advance(1s);
    EXPECT_EQ(b.text(), std::nullopt);
}

}  // namespace
}  // namespace vexmoor
