/*
 * Checks OnboardingModel: when each setup step is complete or available, the hot key step, when
 * the accessibility watcher runs, and following engine changes until the setup finishes or closes.
 * It also covers back and next, the install, connection and menu map jobs with their errors, and
 * saving the hot key. OnboardingRig joins an in-memory PreviewEngine, whose calls can be held,
 * released or made to fail, with a counting fake watcher and a trust callback that reads
 * `trusted`. Jobs are Tasks driven on a ManualExecutor by run or spawnShared, and a
 * SystemAccessibilityWatcher is checked against that executor's clock.
 */
#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Async/RunUntilComplete.hpp"
#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "Vexmoor/Onboarding/AccessibilityWatching.hpp"
#include "Vexmoor/Onboarding/OnboardingModel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vexmoor {
namespace {

using Call = PreviewEngine::Call;
using Job = OnboardingModel::Job;
using Step = OnboardingStep;
using namespace std::chrono_literals;

// Counts what the model asks of its watcher; fire() plays one check.
class OnboardingFakeWatcher final : public AccessibilityWatching {
public:
    // A start while a callback is held is ignored, so starts counts only real starts and the first
    // callback stays.
    void start(std::function<void()> onCheck) override {
        if (onCheck_) return;
        ++starts;
        onCheck_ = std::move(onCheck);
    }
    void stop() override { onCheck_ = nullptr; }
    bool isWatching() const { return onCheck_ != nullptr; }
    void fire() {
        // The callback is copied before the call, so a check that stops the watcher and clears
        // onCheck_ does not destroy the function it is running in.
        const auto check = onCheck_;
        if (check) check();
    }
    int starts = 0;

private:
    std::function<void()> onCheck_;
};

// The case table treats a status built this way as completing the cubase step; the paths are only
// fixture text.
CubaseStatus onboardingCubase(CubaseProduct product = CubaseProduct::cubase,
                              std::optional<std::string> version = "14.0.20") {
    CubaseStatus cubase;
    cubase.installation.product = product;
    cubase.installation.majorVersion = 14;
    cubase.installation.version = std::move(version);
    cubase.isLanguageSupported = true;
    cubase.preferencesDirectory = "/home/u/Library/Preferences/Cubase 14";
    cubase.scriptDirectory = "/home/u/Documents/Steinberg/Cubase/MIDI Remote/Driver Scripts/Local/Vexmoor";
    return cubase;
}

const KeyCombo onboardingCommandP{35, KeyModifiers::command()};

// A model over an in-memory engine, a counting watcher and a trust answer
// the test sets, on a manual executor.
struct OnboardingRig {
    // The status and a hot key of onboardingCommandP are set before the model is made, so it sees
    // them from the start. The trust and finish lambdas capture this, so a rig must stay at its
    // address.
    explicit OnboardingRig(EngineStatus status = {}) {
        engine->setStatus(std::move(status));
        Settings settings = Settings::defaults(AppVariant::release);
        settings.hotkey = onboardingCommandP;
        engine->setSettings(settings);
        model = OnboardingModel::make(engine, watcher, KeyComboFormatter{[](std::uint16_t) { return std::nullopt; }},
                                      [this] { return trusted; });
        model->onFinish = [this] { ++finishes; };
    }
    // The engine's status changes and it says so.
    void engineStatus(const std::function<void(EngineStatus&)>& edit) {
        // Copy, edit, store, then notify: a started model sees the new status through this
        // notification.
        EngineStatus status = engine->status();
        edit(status);
        engine->setStatus(status);
        engine->notify(EngineChange::status());
    }
    // Runs the executor until the job's Task completes, so errors and results are settled when
    // this returns.
    void run(Task<void> job) { runUntilComplete(executor, std::move(job)); }

    ManualExecutor executor;
    std::shared_ptr<PreviewEngine> engine = std::make_shared<PreviewEngine>();
    std::shared_ptr<OnboardingFakeWatcher> watcher = std::make_shared<OnboardingFakeWatcher>();
    bool trusted = false;
    int finishes = 0;
    std::shared_ptr<OnboardingModel> model;
};

TEST(OnboardingModelTest, StepsAreCompleteByTheirRules) {
    using Edit = std::function<void(EngineStatus&)>;
    // An unsupported accessibility status stands for a desktop without Accessibility, which turns
    // off both the accessibility and menu map steps.
    const auto onLinux = [](EngineStatus& s) { s.accessibility = AccessibilityStatus::unsupported; };
    struct Case {
        const char* name;
        Step step;
        Edit edit;
        bool complete;
        bool available = true;
    } cases[] = {
        {"no cubase", Step::cubase, [](EngineStatus&) {}, false},
        {"cubase", Step::cubase, [](EngineStatus& s) { s.cubase = onboardingCubase(); }, true},
        {"no script", Step::script, [](EngineStatus&) {}, false},
        {"script", Step::script, [](EngineStatus& s) { s.script.isInstalled = true; }, true},
        {"waiting", Step::connect, [](EngineStatus& s) { s.connection = ConnectionState::waitingForScript; }, false},
        {"connected", Step::connect, [](EngineStatus& s) { s.connection = ConnectionState::connected; }, true},
        {"not granted", Step::accessibility, [](EngineStatus&) {}, false},
        {"revoked", Step::accessibility, [](EngineStatus& s) { s.accessibility = AccessibilityStatus::revoked; },
         false},
        {"granted", Step::accessibility, [](EngineStatus& s) { s.accessibility = AccessibilityStatus::granted; },
         true},
        {"no menu map", Step::menuMap, [](EngineStatus&) {}, false},
        // Built elsewhere, before any build in this window.
        {"menu map in the status", Step::menuMap, [](EngineStatus& s) { s.menuMap = MenuMapStatus{1, 2, {}}; }, true},
        // Linux: nothing to grant and no menus to read. Neither step is
        // done, nor can be: they are not available, whatever the status.
        {"no Accessibility on this desktop", Step::accessibility, onLinux, false, false},
        {"no menu map on this desktop", Step::menuMap, onLinux, false, false},
        {"a menu map in the status of a desktop without Accessibility", Step::menuMap,
         [&](EngineStatus& s) {
             onLinux(s);
             s.menuMap = MenuMapStatus{1, 2, {}};
         },
         false, false},
        {"cubase on a desktop without Accessibility", Step::cubase,
         [&](EngineStatus& s) {
             onLinux(s);
             s.cubase = onboardingCubase();
         },
         true},
    };
    for (const auto& c : cases) {
        EngineStatus status;
        c.edit(status);
        // Each case gets a fresh rig whose model is never started, so the answers come from the
        // status given at construction.
        OnboardingRig rig(status);
        EXPECT_EQ(rig.model->isComplete(c.step), c.complete) << c.name;
        EXPECT_EQ(rig.model->isAvailable(c.step), c.available) << c.name;
        // Where Accessibility exists, trust matches completion of the step: revoked and not
        // granted count as untrusted.
        if (c.step == Step::accessibility && status.accessibility != AccessibilityStatus::unsupported) {
            EXPECT_EQ(rig.model->isAccessibilityTrusted(), c.complete) << c.name;
        }
    }
}

TEST(OnboardingModelTest, TheShortcutStepNeedsAnAcceptedKeyThatRegistered) {
    const auto palette = HotkeyStatus::Purpose::palette();
    // keyF5 is also bound to Save as "Command+F5" in the catalog below, so the last case is a
    // clash with a host command.
    constexpr std::uint16_t keyF5 = 96;
    struct Case {
        const char* name;
        KeyCombo hotkey;
        std::vector<HotkeyStatus> statuses;
        bool complete;
    } cases[] = {
        {"no modifier", {keyF5, {}}, {}, false},
        {"option alone", {keyF5, KeyModifiers::option()}, {}, false},
        {"option and shift alone", {keyF5, KeyModifiers::option() | KeyModifiers::shift()}, {}, false},
        {"taken by another app", onboardingCommandP, {{palette, onboardingCommandP, false, -9878}}, false},
        {"refused otherwise", onboardingCommandP, {{palette, onboardingCommandP, false, -50}}, false},
        {"registered", onboardingCommandP, {{palette, onboardingCommandP, true, std::nullopt}}, true},
        {"no status entry", onboardingCommandP, {}, true},
        // A Cubase clash only warns.
        {"clashes with Cubase", {keyF5, KeyModifiers::command()}, {}, true},
    };
    for (const auto& c : cases) {
        EngineStatus status;
        status.hotkeys = c.statuses;
        OnboardingRig rig(status);
        rig.engine->setCatalog(Catalog{.commands = {Command::make(1, {"File", "Save"}, "Save", {"Command+F5"})}});
        rig.model->start();
        // The hot key changes through the engine after start, so the model must pick it up from
        // the engine's settings.
        rig.engine->updateSettings([&](Settings& settings) { settings.hotkey = c.hotkey; });
        EXPECT_EQ(rig.model->isComplete(Step::hotkey), c.complete) << c.name;
    }
}

TEST(OnboardingModelTest, TheWatcherRunsOnlyOnTheAccessibilityPageWithoutTrust) {
    OnboardingRig rig;
    rig.model->start();
    EXPECT_FALSE(rig.watcher->isWatching());
    // Entering the accessibility page without trust starts the watcher; start alone does not.
    rig.model->go(Step::accessibility);
    EXPECT_TRUE(rig.watcher->isWatching());
    // The same step again does not restart it.
    rig.model->go(Step::accessibility);
    EXPECT_EQ(rig.watcher->starts, 1);

    // Checks without trust go on; the first trusted one stops the watching.
    rig.watcher->fire();
    EXPECT_TRUE(rig.watcher->isWatching());
    EXPECT_FALSE(rig.model->isComplete(Step::accessibility));
    // The trust callback now answers true, so the next check completes the step and ends the
    // watching.
    rig.trusted = true;
    rig.watcher->fire();
    EXPECT_FALSE(rig.watcher->isWatching());
    EXPECT_TRUE(rig.model->isComplete(Step::accessibility));
    // Complete, the page is shown without watching.
    rig.model->go(Step::hotkey);
    rig.model->go(Step::accessibility);
    EXPECT_FALSE(rig.watcher->isWatching());
    EXPECT_EQ(rig.watcher->starts, 1);

    // Leaving the page stops it without trust too.
    OnboardingRig other;
    other.model->start();
    other.model->go(Step::accessibility);
    // Next from accessibility leads to hotkey, and leaving the page stops the watcher although
    // trust never came.
    other.model->next();
    EXPECT_EQ(other.model->step(), Step::hotkey);
    EXPECT_FALSE(other.watcher->isWatching());

    // A desktop without Accessibility has no trust to wait for.
    OnboardingRig noAccess({.accessibility = AccessibilityStatus::unsupported});
    noAccess.model->start();
    noAccess.model->go(Step::accessibility);
    EXPECT_FALSE(noAccess.watcher->isWatching());
    // With Accessibility unsupported the watcher is never started, not even once.
    EXPECT_EQ(noAccess.watcher->starts, 0);
}

TEST(OnboardingModelTest, TrustSeenStaysUntilTheTrustCheckSaysOtherwise) {
    OnboardingRig rig;
    rig.model->start();
    rig.model->go(Step::accessibility);
    // A granted status counts as trust at once, and no watcher runs.
    rig.engineStatus([](EngineStatus& s) { s.accessibility = AccessibilityStatus::granted; });
    EXPECT_TRUE(rig.model->isAccessibilityTrusted());
    EXPECT_FALSE(rig.watcher->isWatching());
    rig.engineStatus([](EngineStatus& s) { s.accessibility = AccessibilityStatus::notGranted; });
    // A later notGranted status leaves the trust seen; only checkAccessibility, which asks the
    // trust callback, replaces it with that callback's answer.
    EXPECT_TRUE(rig.model->isAccessibilityTrusted());
    rig.model->checkAccessibility();
    EXPECT_FALSE(rig.model->isAccessibilityTrusted());
}

TEST(OnboardingModelTest, TheModelFollowsTheEngineUntilTheSetupEnds) {
    OnboardingRig rig;
    int notices = 0;
    rig.model->didChange = [&] { ++notices; };
    rig.model->start();
    // A second start must not subscribe twice: one status change gives exactly one notice.
    rig.model->start();  // once
    rig.engineStatus([](EngineStatus& s) { s.cubase = onboardingCubase(); });
    EXPECT_TRUE(rig.model->isComplete(Step::cubase));
    EXPECT_EQ(notices, 1);
    // An equal status notifies nobody.
    rig.engine->notify(EngineChange::status());
    EXPECT_EQ(notices, 1);

    // Each next moves one step in allCases order, and the next on the last step finishes once.
    for (auto step : OnboardingSteps::allCases) {
        EXPECT_EQ(rig.model->step(), step);
        rig.model->next();
    }
    EXPECT_EQ(rig.finishes, 1);
    // After finishing the model stops following and stops the watcher, so the later script change
    // stays unseen.
    EXPECT_FALSE(rig.model->isFollowingEngine());
    EXPECT_FALSE(rig.watcher->isWatching());
    rig.engineStatus([](EngineStatus& s) { s.script.isInstalled = true; });
    EXPECT_FALSE(rig.model->isComplete(Step::script));

    // Closing the window ends the following without finishing.
    OnboardingRig closed;
    closed.model->start();
    closed.model->go(Step::accessibility);
    // close ends the following as finishing does, but onFinish is not called.
    closed.model->close();
    EXPECT_EQ(closed.finishes, 0);
    EXPECT_FALSE(closed.model->isFollowingEngine());
    EXPECT_FALSE(closed.watcher->isWatching());
    closed.engineStatus([](EngineStatus& s) { s.cubase = onboardingCubase(); });
    EXPECT_FALSE(closed.model->isComplete(Step::cubase));
}

TEST(OnboardingModelTest, BackAndNextWalkTheSteps) {
    OnboardingRig rig;
    // Back on the first step stays there; back from menuMap goes to hotkey, and next returns to
    // menuMap without finishing.
    rig.model->back();
    EXPECT_EQ(rig.model->step(), Step::cubase);
    rig.model->go(Step::menuMap);
    rig.model->back();
    EXPECT_EQ(rig.model->step(), Step::hotkey);
    rig.model->next();
    EXPECT_EQ(rig.model->step(), Step::menuMap);
    EXPECT_EQ(rig.finishes, 0);
}

TEST(OnboardingModelTest, AJobRunsOnceAtATimeAndKeepsItsErrorUntilItsNextStart) {
    OnboardingRig rig({.cubase = onboardingCubase()});
    rig.model->start();
    // The catalogMissing error reaches installError as the sentence checked below.
    rig.engine->setFailure(Call::installScript, std::make_exception_ptr(PaletteError(PaletteErrorCode::catalogMissing)));
    rig.run(rig.model->installScript());
    const std::string missing = "Key Commands.xml does not exist yet: open and quit Cubase once to create it.";
    EXPECT_EQ(rig.model->installError(), missing);
    // A failed job still ends: nothing is left running.
    EXPECT_TRUE(rig.model->runningJobs().empty());

    // Another job's success leaves it.
    rig.run(rig.model->checkConnection());
    EXPECT_EQ(rig.model->installError(), missing);

    // The held call parks the install at the engine; starting the job clears the earlier error
    // while it waits.
    rig.engine->hold(Call::installScript);
    rig.engine->setFailure(Call::installScript, nullptr);
    const auto first = spawnShared(rig.executor, rig.model->installScript());
    EXPECT_TRUE(rig.model->isRunning(Job::installScript));
    EXPECT_EQ(rig.model->installError(), std::nullopt);
    rig.executor.runUntilIdle();

    // A second click while it runs neither waits nor starts another.
    rig.engine->setFailure(Call::installScript, std::make_exception_ptr(EngineError::scriptGeneration("disk")));
    // A second start while the first is held returns at once without calling the engine, so the
    // scriptGeneration failure is never used and one call still waits.
    rig.run(rig.model->installScript());
    EXPECT_EQ(rig.engine->waitingCalls(Call::installScript), 1u);
    EXPECT_TRUE(rig.model->isRunning(Job::installScript));

    // The engine installed meanwhile; the refreshed status shows it.
    EngineStatus installed = rig.engine->status();
    installed.script.isInstalled = true;
    // The status is marked installed and the failure cleared before the release, so the first job
    // ends without error and the status it then reads completes the script step.
    rig.engine->setStatus(installed);
    rig.engine->setFailure(Call::installScript, nullptr);
    rig.engine->release(Call::installScript);
    rig.executor.runUntilIdle();
    EXPECT_TRUE(first.isDone());
    EXPECT_FALSE(rig.model->isRunning(Job::installScript));
    EXPECT_EQ(rig.model->installError(), std::nullopt);
    EXPECT_TRUE(rig.model->isComplete(Step::script));
}

// An install that put the script in place while parts of its work failed
// completes the step and says those parts; the next install starts clean.
TEST(OnboardingModelTest, AnInstallWhosePartsFailedSaysThemAndCompletesTheStep) {
    OnboardingRig rig({.cubase = onboardingCubase()});
    rig.model->start();
    // Failed parts do not fail the install: they are joined with one space into installError while
    // the script counts as installed.
    rig.engine->setFailedParts({"Vexmoor could not save the catalog cache of Cubase 14: the disk is full.",
                                "Vexmoor could not save the record of a generated script: the disk is full."});
    EngineStatus installed = rig.engine->status();
    installed.script.isInstalled = true;
    rig.engine->setStatus(installed);
    rig.run(rig.model->installScript());
    EXPECT_EQ(rig.model->installError(),
              "Vexmoor could not save the catalog cache of Cubase 14: the disk is full. Vexmoor could not save the "
              "record of a generated script: the disk is full.");
    EXPECT_TRUE(rig.model->isComplete(Step::script));

    rig.engine->setFailedParts({});
    // With no failed parts, the next install clears the earlier message.
    rig.run(rig.model->installScript());
    EXPECT_EQ(rig.model->installError(), std::nullopt);
}

TEST(OnboardingModelTest, JobOutcomes) {
    // A connection check without Cubase comes back without answer.
    OnboardingRig rig;
    // The rig has no host installation, so the ping gets no answer; a status with script.loaded
    // set answers the next check.
    rig.run(rig.model->checkConnection());
    EXPECT_TRUE(rig.model->pingFailed());
    EngineStatus answering;
    answering.script.loaded = ScriptHello{};
    rig.engine->setStatus(answering);
    rig.run(rig.model->checkConnection());
    EXPECT_FALSE(rig.model->pingFailed());

    // A failed build keeps the earlier result: the step stays complete.
    rig.run(rig.model->buildMenuMap());
    ASSERT_TRUE(rig.model->menuMapResult().has_value());
    const auto built = *rig.model->menuMapResult();
    rig.engine->setFailure(Call::buildMenuMap, std::make_exception_ptr(EngineError::accessibilityNotGranted()));
    rig.run(rig.model->buildMenuMap());
    EXPECT_EQ(rig.model->menuMapResult(), built);
    // accessibilityNotGranted yields the sentence checked here, while the step stays complete on
    // the kept result.
    EXPECT_EQ(rig.model->menuMapError(), "This needs Accessibility access, which Linux does not offer.");
    EXPECT_TRUE(rig.model->isComplete(Step::menuMap));
    EXPECT_TRUE(rig.model->runningJobs().empty());
}

TEST(OnboardingModelTest, AJobThatIsDroppedUnrunOrOutlivesItsModelEndsCleanly) {
    OnboardingRig rig;
    { auto dropped = rig.model->buildMenuMap(); }
    EXPECT_FALSE(rig.model->isRunning(Job::buildMenuMap));

    rig.engine->hold(Call::installScript);
    const auto running = spawnShared(rig.executor, rig.model->installScript());
    rig.executor.runUntilIdle();
    // The model is destroyed while its install waits at the engine; the release afterwards must
    // still let the task end.
    rig.model.reset();
    rig.engine->release(Call::installScript);
    rig.executor.runUntilIdle();
    EXPECT_TRUE(running.isDone());
}

TEST(OnboardingModelTest, SavingTheHotKey) {
    OnboardingRig rig;
    rig.model->start();
    const KeyCombo controlSpace{49, KeyModifiers::control()};
    rig.model->setHotkey(controlSpace);
    EXPECT_EQ(rig.model->settings().hotkey, controlSpace);
    EXPECT_EQ(rig.model->hotkeyError(), std::nullopt);

    // A failed save shows its error and the key that is really saved, and
    // the engine does not keep the unsaved one.
    rig.engine->setSaveError(std::make_exception_ptr(PersistenceError::readOnly("settings.json")));
    rig.model->setHotkey(onboardingCommandP);
    ASSERT_TRUE(rig.model->hotkeyError().has_value());
    EXPECT_EQ(*rig.model->hotkeyError(),
              "Vexmoor cannot change the settings: its file comes from a newer version of Vexmoor or cannot be read.");
    EXPECT_EQ(rig.model->settings().hotkey, controlSpace);
    EXPECT_EQ(rig.engine->settings().hotkey, controlSpace);

    // The next attempt clears the error.
    rig.engine->setSaveError(nullptr);
    // With the save error gone, this attempt both saves the key and clears the earlier error.
    rig.model->setHotkey(onboardingCommandP);
    EXPECT_EQ(rig.model->hotkeyError(), std::nullopt);
    EXPECT_EQ(rig.model->settings().hotkey, onboardingCommandP);
}

TEST(SystemAccessibilityWatcherTest, ChecksEverySecondWhileWatching) {
    ManualExecutor executor;
    // The watcher checks on the executor's clock: the first check comes at 1s exactly, and the
    // second start while watching is ignored, so checks never gains 100.
    SystemAccessibilityWatcher watcher(executor);
    int checks = 0;
    watcher.start([&] { ++checks; });
    watcher.start([&] { checks += 100; });  // already watching
    executor.advance(999ms);
    EXPECT_EQ(checks, 0);
    executor.advance(1ms);
    EXPECT_EQ(checks, 1);
    executor.advance(2s);
    // Two more seconds give two more checks, at 2s and 3s, for 3 in all.
    EXPECT_EQ(checks, 3);
    watcher.stop();
    // A second stop does nothing, and no check comes while stopped.
    watcher.stop();
    executor.advance(5s);
    EXPECT_EQ(checks, 3);

    // A check may stop the watcher.
    watcher.start([&] {
        ++checks;
        watcher.stop();
    });
    // The check stops the watcher from inside, so five seconds bring exactly one more check, for
    // 4.
    executor.advance(5s);
    EXPECT_EQ(checks, 4);
    EXPECT_FALSE(watcher.isWatching());
}

}  // namespace
}  // namespace vexmoor
