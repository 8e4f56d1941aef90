// The setup window as widgets over an in-memory engine: the step list, the
// footer, the Shortcut page's recorder and the window controller, plus a
// review image of every page in its main state.
#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "PaletteCore/Shortcuts/EvdevKeyCodes.hpp"
#include "Vexmoor/Controls/RegularAppWindows.hpp"
#include "Vexmoor/Controls/widgets/BusyIndicator.hpp"
#include "Vexmoor/Controls/widgets/HotkeyRecorderView.hpp"
#include "Vexmoor/Onboarding/AccessibilityWatching.hpp"
#include "Vexmoor/Onboarding/OnboardingModel.hpp"
#include "Vexmoor/Onboarding/widgets/OnboardingStepContent.hpp"
#include "Vexmoor/Onboarding/widgets/OnboardingStepLabel.hpp"
#include "Vexmoor/Onboarding/widgets/OnboardingView.hpp"
#include "Vexmoor/Onboarding/widgets/OnboardingWindowController.hpp"
#include "Vexmoor/Settings/SettingsReviewImages.hpp"
#include "Vexmoor/Support/QtExecutor.hpp"
#include "support/ReviewImages.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

#include <memory>

namespace vexmoor {
namespace {

using Step = OnboardingStep;

// Runs four rounds of processEvents, so work that a handled event posts through the QtExecutor,
// such as an engine change passed on to the model and then to the view, also runs before the test
// checks anything.
void onboardingSettle() {
    for (int n = 0; n < 4; ++n) QApplication::processEvents();
}

// A watcher that never watches: start drops its callback, so Accessibility only changes through
// the engine status a test sets.
class OnboardingViewWatcher final : public AccessibilityWatching {
public:
    void start(std::function<void()>) override {}
    void stop() override {}
};

// Names only key codes 35 and 47, as "p" and "."; every other code gets no name. 35 is the palette
// combination the rig stores, and 47 is the one the recorder test finds taken.
KeyComboFormatter onboardingViewFormatter() {
    return {[](std::uint16_t keyCode) -> std::optional<std::string> {
        switch (keyCode) {
            case 35:
                return "p";
            case 47:
                return ".";
            default:
                return std::nullopt;
        }
    }};
}

// A detected Cubase installation with fixed values; placing it in the status is enough to mark the
// cubase step done, as the second test shows.
CubaseStatus onboardingViewCubase() {
    CubaseStatus cubase;
    cubase.installation.product = CubaseProduct::cubase;
    cubase.installation.majorVersion = 14;
    cubase.installation.version = "14.0.20";
    cubase.isLanguageSupported = false;
    cubase.preferencesDirectory = "/home/user/Library/Preferences/Cubase 14";
    cubase.scriptDirectory = "/home/user/Documents/Steinberg/Cubase/MIDI Remote/Driver Scripts/Local/Vexmoor/Vexmoor";
    return cubase;
}

// What the engine reports on Linux, where Accessibility is never offered: the
// review images show only states a user can meet.
EngineStatus onLinux(EngineStatus status) {
    status.accessibility = AccessibilityStatus::unsupported;
    return status;
}

// Status and settings go into the engine before the model is made and started, and the view is
// built on the started model. The stored hotkey is key 35 with command and shift, which the
// recorder test later expects to find unchanged.
struct OnboardingViewRig {
    explicit OnboardingViewRig(EngineStatus status = {}) {
        engine->setStatus(std::move(status));
        Settings settings = Settings::defaults(AppVariant::release);
        settings.hotkey = {35, KeyModifiers::command() | KeyModifiers::shift()};
        engine->setSettings(settings);
        model = OnboardingModel::make(engine, std::make_shared<OnboardingViewWatcher>(), onboardingViewFormatter(),
                                      [] { return false; });
        // The callback captures this, so the counter belongs to this rig object and the rig must
        // not be moved while the model is alive.
        model->onFinish = [this] { ++finishes; };
        model->start();
        view = std::make_unique<OnboardingView>(model, executor);
        view->show();
        onboardingSettle();
    }
    // Sends only a button release at (5, 5), with no press before it. The step labels and buttons
    // clicked this way react to the release alone.
    void click(QWidget& widget) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &release);
        onboardingSettle();
    }
    void save(const std::string& name) {
        // Settles first so that layout and repaints from the last change are done before the
        // widget is grabbed.
        onboardingSettle();
        test::saveReviewImage(*view, name);
    }

    // Members are destroyed in reverse order: the view goes first, then the model and the engine,
    // and the executor last, after everything that posts to it.
    QtExecutor executor;
    std::shared_ptr<PreviewEngine> engine = std::make_shared<PreviewEngine>();
    std::shared_ptr<OnboardingModel> model;
    std::unique_ptr<OnboardingView> view;
    int finishes = 0;
};

TEST(OnboardingViewTest, TheStepListAndTheFooterMoveThroughTheSteps) {
    OnboardingViewRig rig;
    // On the first step there is no back button, and the forward button reads "Next".
    EXPECT_TRUE(rig.view->backButton().isHidden());
    EXPECT_EQ(rig.view->forwardButton().text(), "Next");
    EXPECT_TRUE(rig.view->stepLabel(Step::cubase).isCurrent());

    // Any step can be reached from the list, done or not.
    rig.click(rig.view->stepLabel(Step::accessibility));
    EXPECT_EQ(rig.model->step(), Step::accessibility);
    EXPECT_EQ(rig.view->content().step(), Step::accessibility);
    EXPECT_FALSE(rig.view->stepLabel(Step::cubase).isCurrent());
    EXPECT_TRUE(rig.view->stepLabel(Step::accessibility).isCurrent());
    EXPECT_FALSE(rig.view->backButton().isHidden());
    // Reached from the list, the accessibility step shows a back button, and its forward button
    // reads "Skip".
    EXPECT_EQ(rig.view->forwardButton().text(), "Skip");

    // Return presses the forward button.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return sent to the focused forward button advances the model from accessibility to hotkey.
    QApplication::sendEvent(&rig.view->forwardButton(), &enter);
    onboardingSettle();
    EXPECT_EQ(rig.model->step(), Step::hotkey);
    rig.view->forwardButton().click();
    onboardingSettle();
    // The step after hotkey is the last one, so its forward button reads "Done".
    EXPECT_EQ(rig.view->forwardButton().text(), "Done");
    rig.view->backButton().click();
    onboardingSettle();
    EXPECT_EQ(rig.model->step(), Step::hotkey);
    rig.view->forwardButton().click();
    onboardingSettle();
    // There is no settle before the check, so onFinish is already called during the click on Done,
    // once.
    rig.view->forwardButton().click();
    EXPECT_EQ(rig.finishes, 1);
}

TEST(OnboardingViewTest, AStepDoneInTheEngineShowsAtOnceInTheList) {
    OnboardingViewRig rig;
    EXPECT_FALSE(rig.view->stepLabel(Step::cubase).isComplete());
    EXPECT_FALSE(rig.view->content().showsCheckmark());
    EngineStatus status = rig.engine->status();
    status.cubase = onboardingViewCubase();
    // The new status alone is not checked; notify is sent and a settle follows so the posted
    // update reaches both the label and the page.
    rig.engine->setStatus(status);
    rig.engine->notify(EngineChange::status());
    onboardingSettle();
    EXPECT_TRUE(rig.view->stepLabel(Step::cubase).isComplete());
    EXPECT_TRUE(rig.view->content().showsCheckmark());
}

// Steps this desktop cannot do are marked so in the list, never ticked as
// done; where Accessibility exists they are optional steps to do.
TEST(OnboardingViewTest, StepsThatNeedAccessibilityShowAsNotAvailableWithoutIt) {
    // With Accessibility offered the two steps read "Optional"; with it unsupported they read "Not
    // available". In both cases the cubase step stays done and available.
    for (const bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "Accessibility offered" : "no Accessibility");
        EngineStatus status{.cubase = onboardingViewCubase()};
        OnboardingViewRig rig(offered ? status : onLinux(status));
        for (const Step step : {Step::accessibility, Step::menuMap}) {
            SCOPED_TRACE(toString(step));
            rig.model->go(step);
            onboardingSettle();
            const OnboardingStepLabel& label = rig.view->stepLabel(step);
            EXPECT_FALSE(label.isComplete());
            EXPECT_EQ(label.isAvailable(), offered);
            EXPECT_EQ(label.caption(), offered ? "Optional" : "Not available");
            EXPECT_FALSE(rig.view->content().showsCheckmark());
        }
        EXPECT_TRUE(rig.view->stepLabel(Step::cubase).isComplete());
        EXPECT_TRUE(rig.view->stepLabel(Step::cubase).isAvailable());
    }
}

TEST(OnboardingViewTest, TheShortcutPageRefusesAnotherPurposesKeyAndKeepsItsOwn) {
    // onLinux({}) gives a status with nothing detected; only the stored hotkey matters here.
    OnboardingViewRig rig(onLinux({}));
    rig.model->go(Step::hotkey);
    onboardingSettle();
    HotkeyRecorderView* recorder = rig.view->content().recorder();
    ASSERT_NE(recorder, nullptr);
    // The stored command and shift combination is shown as "Ctrl+Shift+P" on this platform.
    EXPECT_EQ(recorder->recordButton().text(), "Ctrl+Shift+P");

    auto press = [&](std::uint16_t macKey, Qt::KeyboardModifiers modifiers) {
        // The Qt key is left unknown, so the recorder can only read the native scan code: the
        // evdev code for the key plus the X keycode offset. A key with no evdev code sends the
        // bare offset.
        QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, modifiers,
                        EvdevKeyCodes::evdevCode(macKey).value_or(0) + EvdevKeyCodes::xKeycodeOffset, 0, 0);
        QApplication::sendEvent(&recorder->recordButton(), &event);
        onboardingSettle();
    };
    // The stop hot key's combination is taken.
    recorder->recordButton().click();
    // Key 47 with Ctrl collides with the stop hot key. Recording goes on, a message is shown, and
    // the settings keep the old combination.
    press(47, Qt::ControlModifier);
    EXPECT_TRUE(recorder->model().isRecording());
    EXPECT_EQ(recorder->messageText(), "Already used to stop a running sequence.");
    EXPECT_EQ(rig.engine->settings().hotkey, (KeyCombo{35, KeyModifiers::command() | KeyModifiers::shift()}));

    // The palette's own combination is not; the recorder stays the same one.
    press(35, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(recorder->model().isRecording());
    EXPECT_EQ(rig.view->content().recorder(), recorder);
    recorder->recordButton().click();
    // Meta plus Alt is stored as control plus option and shown as "Alt+Super+P", so Qt's Meta maps
    // to control and Alt to option.
    press(35, Qt::MetaModifier | Qt::AltModifier);
    EXPECT_EQ(rig.engine->settings().hotkey, (KeyCombo{35, KeyModifiers::control() | KeyModifiers::option()}));
    EXPECT_EQ(recorder->recordButton().text(), "Alt+Super+P");
    rig.save("onboarding-hotkey-recorded.png");
}

// Light keeps the plain names; dark adds "-dark".
TEST(OnboardingViewTest, EveryPageInItsMainStateInBothAppearances) {
    struct Case {
        Step step;
        EngineStatus status;
        const char* file;
    } cases[] = {
        {Step::cubase, {.cubase = onboardingViewCubase()}, "onboarding-cubase.png"},
        {Step::script, {.cubase = onboardingViewCubase()}, "onboarding-script.png"},
        {Step::connect,
         {.connection = ConnectionState::waitingForScript, .cubase = onboardingViewCubase()},
         "onboarding-connect.png"},
        // Linux has no Accessibility: both of its steps are one line, not
        // available.
        {Step::accessibility, {.accessibility = AccessibilityStatus::unsupported}, "onboarding-accessibility.png"},
        {Step::hotkey,
         {.hotkeys = {{HotkeyStatus::Purpose::palette(),
                       {35, KeyModifiers::command() | KeyModifiers::shift()},
                       false,
                       -9878}}},
         "onboarding-hotkey.png"},
        {Step::menuMap,
         {.cubase = onboardingViewCubase(), .accessibility = AccessibilityStatus::unsupported},
         "onboarding-menumap.png"},
    };
    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        for (const auto& c : cases) {
            // Declared before the rig, the appearance outlives it, so every widget in this
            // iteration is built and grabbed under it.
            const settingskit::ReviewAppearance shown(appearance);
            std::string file = c.file;
            // Inserts the suffix before the last four characters, ".png": "onboarding-cubase.png"
            // becomes "onboarding-cubase-dark.png".
            if (appearance == Appearance::dark) file.insert(file.size() - 4, "-dark");
            // onLinux is applied to every case, so each image shows Accessibility as unsupported,
            // whatever the case table says.
            OnboardingViewRig rig(onLinux(c.status));
            if (c.step == Step::script) {
                // With installScript set to fail with documentsDenied, the script page is captured
                // in its error state after the job ends.
                rig.engine->setFailure(PreviewEngine::Call::installScript,
                                       std::make_exception_ptr(PaletteError(PaletteErrorCode::documentsDenied)));
                rig.model->go(Step::script);
                auto job = rig.model->installScript();
                spawn(rig.executor, std::move(job));
            }
            // A connection check is started so the connect page shows its checking state over a
            // waitingForScript connection.
            if (c.step == Step::connect) spawn(rig.executor, rig.model->checkConnection());
            rig.model->go(c.step);
            // Waits at most 20 settle rounds for the running jobs to end, so a job that never ends
            // cannot hang the test; the image is taken either way.
            for (int n = 0; n < 20 && !rig.model->runningJobs().empty(); ++n) onboardingSettle();
            rig.save(file);
            EXPECT_EQ(rig.view->content().step(), c.step);
        }
}

// The script being installed (its button off, the indicator turning) and
// the first page while Cubase is not running, in both appearances.
TEST(OnboardingViewTest, AJobRunningAndCubaseNotRunningInBothAppearances) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const std::string suffix = appearance == Appearance::dark ? "dark" : "light";
        const settingskit::ReviewAppearance shown(appearance);
        {
            OnboardingViewRig rig(onLinux({.cubase = onboardingViewCubase()}));
            // hold keeps installScript from returning, so the job stays running while the image is
            // taken.
            rig.engine->hold(PreviewEngine::Call::installScript);
            rig.model->go(Step::script);
            spawn(rig.executor, rig.model->installScript());
            onboardingSettle();
            ASSERT_FALSE(rig.model->runningJobs().empty());
            BusyIndicator* busy = nullptr;
            // Searches every child widget; if there were several BusyIndicators, the last one
            // found would be checked.
            for (QWidget* widget : rig.view->findChildren<QWidget*>())
                if (auto* found = dynamic_cast<BusyIndicator*>(widget)) busy = found;
            ASSERT_NE(busy, nullptr);
            EXPECT_TRUE(busy->isTurning());
            rig.save("onboarding-script-running-" + suffix + ".png");
            // The held call is released and the jobs are drained before the block ends, so the job
            // finishes before the rig and its executor are destroyed.
            rig.engine->releaseAll();
            for (int n = 0; n < 20 && !rig.model->runningJobs().empty(); ++n) onboardingSettle();
        }
        // With no Cubase in the status, the first page shows its not-running state.
        OnboardingViewRig idle(onLinux({}));
        idle.model->go(Step::cubase);
        idle.save("onboarding-cubase-not-running-" + suffix + ".png");
    }
}

TEST(OnboardingWindowControllerTest, OneWindowAtATimeCountedAmongTheAppsWindows) {
    QtExecutor executor;
    auto engine = std::make_shared<PreviewEngine>();
    int policies = 0;
    // Counts calls to the activation policy callback; the second callback does nothing.
    RegularAppWindows windows([&](ActivationPolicy) { ++policies; }, [] {});
    OnboardingWindowController controller(engine, windows, executor, onboardingViewFormatter(), [] { return false; });

    // The settings window is open already: the app is regular once.
    windows.windowOpened();
    ASSERT_EQ(policies, 1);
    controller.show();
    // A second show opens no second window: the open count is 2, the settings window plus one
    // setup window.
    controller.show();
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_EQ(windows.openCount(), 2);
    EXPECT_EQ(policies, 1);
    EXPECT_EQ(controller.window()->windowTitle(), "Set up Vexmoor");
    EXPECT_EQ(controller.window()->size(), QSize(720, 460));
    const auto first = controller.model();
    first->go(Step::hotkey);
    // Showing again while open keeps the same model and the step it was on.
    controller.show();
    EXPECT_EQ(controller.model(), first);
    EXPECT_EQ(first->step(), Step::hotkey);

    // Closing by the window's button: no finish, nothing followed any more.
    int finishes = 0;
    first->onFinish = [&] { ++finishes; };
    controller.window()->close();
    onboardingSettle();
    // Closing by the window's button drops both the window and the model. The open count falls
    // back to 1, and the policy is not set again while a window stays open.
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_EQ(controller.model(), nullptr);
    EXPECT_EQ(windows.openCount(), 1);
    EXPECT_EQ(policies, 1);
    EXPECT_EQ(finishes, 0);
    EXPECT_FALSE(first->isFollowingEngine());

    // Opened again: a new model at the first step. Done closes it.
    controller.show();
    // After a close, show builds a new model, starting at the cubase step.
    ASSERT_NE(controller.model(), first);
    EXPECT_EQ(controller.model()->step(), Step::cubase);
    // finish closes the window as the window's button does, again leaving one open window.
    controller.model()->finish();
    onboardingSettle();
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_EQ(windows.openCount(), 1);
    windows.windowClosed();
    // Closing the last window, the settings one, sets the policy a second time.
    EXPECT_EQ(policies, 2);
}

}  // namespace
}  // namespace vexmoor
