/*
 * Keeps the setup window's state in step with the engine and runs the engine jobs its pages offer.
 * start registers an engine observer that holds the model only weakly, and stopFollowing removes
 * it again. Every field change goes through assign, which calls didChange only when the value
 * really differs. beginJob puts a job in runningJobs, and the job's coroutine then owns a JobRun
 * that takes it out again. That happens when the coroutine ends or when its task is destroyed
 * unrun. Results are written back only while the model still exists.
 */
#include "Vexmoor/Onboarding/OnboardingModel.hpp"

#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteServices/Engine/ErrorText.hpp"
#include "PaletteServices/System/Log.hpp"
#include "Vexmoor/Controls/HotkeyOwnership.hpp"
#include "Vexmoor/Onboarding/AccessibilityWatching.hpp"
#include "Vexmoor/Settings/SettingsText.hpp"

#include <utility>

namespace vexmoor {

// A job's place in `runningJobs`, held by the job's task: it is given back
// when the task ends, or when the task is dropped without running.
class OnboardingModel::JobRun {
public:
    JobRun(std::weak_ptr<OnboardingModel> model, Job job) : model_(std::move(model)), job_(job) {}
    // Moving marks the source as ended, so only the JobRun inside the coroutine frame gives the
    // job back, and it does so once.
    JobRun(JobRun&& other) noexcept
        : model_(std::move(other.model_)), job_(other.job_), ended_(std::exchange(other.ended_, true)) {}
    JobRun(const JobRun&) = delete;
    JobRun& operator=(const JobRun&) = delete;
    JobRun& operator=(JobRun&&) = delete;
    // Also ends the job when a task is dropped before it runs or finishes.
    ~JobRun() { end(); }

    std::shared_ptr<OnboardingModel> model() const { return model_.lock(); }
    void end() {
        // The exchange makes a second end do nothing, such as the destructor running after a
        // coroutine's explicit end.
        if (std::exchange(ended_, true)) return;
        // A model that is already gone has no job set to update.
        if (auto model = model_.lock()) model->endJob(job_);
    }

private:
    std::weak_ptr<OnboardingModel> model_;
    Job job_;
    bool ended_ = false;
};

std::shared_ptr<OnboardingModel> OnboardingModel::make(std::shared_ptr<PaletteEngineAPI> engine,
                                                       std::shared_ptr<AccessibilityWatching> watcher,
                                                       KeyComboFormatter formatter, TrustCheck isTrusted) {
    // MakeKey is private, so every model is built in a shared_ptr, which weak_from_this in start
    // and in the jobs depends on.
    return std::make_shared<OnboardingModel>(MakeKey{}, std::move(engine), std::move(watcher), std::move(formatter),
                                             std::move(isTrusted));
}

OnboardingModel::OnboardingModel(MakeKey, std::shared_ptr<PaletteEngineAPI> engine,
                                 std::shared_ptr<AccessibilityWatching> watcher, KeyComboFormatter formatter,
                                 TrustCheck isTrusted)
    : engine_(std::move(engine)),
      watcher_(std::move(watcher)),
      formatter_(std::move(formatter)),
      isTrusted_(std::move(isTrusted)),
      status_(engine_->status()),
      settings_(engine_->settings()),
      isAccessibilityTrusted_(status_.accessibility == AccessibilityStatus::granted) {}

OnboardingModel::~OnboardingModel() {
    // Cleared first, so nothing during teardown reaches the window's observer.
    didChange = nullptr;
    stopFollowing();
}

void OnboardingModel::start() {
    // A second call is ignored while the observer is registered.
    if (observerToken_) return;
    const std::weak_ptr<OnboardingModel> weak = weak_from_this();
    // The callback holds the model weakly, so the engine's observer list never keeps it alive.
    observerToken_ = engine_->addObserver([weak](EngineChange change) {
        if (auto self = weak.lock()) self->engineDidChange(change);
    });
    // Arms or stops the watcher for the step shown when following begins.
    stepDidChange();
}

void OnboardingModel::engineDidChange(EngineChange change) {
    if (change.contains(EngineChange::status())) refreshStatus();
    if (change.contains(EngineChange::settings())) assign(settings_, engine_->settings());
}

void OnboardingModel::refreshStatus() {
    assign(status_, engine_->status());
    // A status that is not granted never takes the trust back: only the
    // trust check itself can.
    if (status_.accessibility == AccessibilityStatus::granted) {
        assign(isAccessibilityTrusted_, true);
        // Once the status reads granted, polling for trust is no longer needed.
        watcher_->stop();
    }
}

bool OnboardingModel::isComplete(OnboardingStep step) const {
    switch (step) {
        case OnboardingStep::cubase:
            return status_.cubase.has_value();
        case OnboardingStep::script:
            return status_.script.isInstalled;
        case OnboardingStep::connect:
            return status_.connection == ConnectionState::connected;
        case OnboardingStep::accessibility:
            // Either the polled trust or the engine's granted status completes the step.
            return isAvailable(step) &&
                   (isAccessibilityTrusted_ || status_.accessibility == AccessibilityStatus::granted);
        case OnboardingStep::hotkey:
            // The engine must accept the key, and no registration problem may be reported for the
            // palette purpose.
            return !engine_->checkHotkey(settings_.hotkey).rejection &&
                   !HotkeyOwnership::registrationProblem(HotkeyStatus::Purpose::palette(), status_);
        case OnboardingStep::menuMap:
            // A map built in this window counts even before the engine status shows one.
            return isAvailable(step) && (status_.menuMap.has_value() || menuMapResult_.has_value());
    }
    return false;
}

bool OnboardingModel::isAvailable(OnboardingStep step) const {
    const bool needsAccessibility = step == OnboardingStep::accessibility || step == OnboardingStep::menuMap;
    // Only the accessibility and menu map steps depend on Accessibility; every other step is
    // always available.
    return !needsAccessibility || status_.accessibility != AccessibilityStatus::unsupported;
}

void OnboardingModel::go(OnboardingStep step) {
    // Going to the step already shown does nothing, so the watcher is not restarted.
    if (step == step_) return;
    step_ = step;
    stepDidChange();
    changed();
}

void OnboardingModel::next() {
    if (const auto following = OnboardingSteps::after(step_))
        go(*following);
    else
        finish();
}

void OnboardingModel::back() {
    if (const auto previous = OnboardingSteps::before(step_)) go(*previous);
}

void OnboardingModel::finish() {
    stopFollowing();
    if (onFinish) {
        // Calls a copy, so onFinish can be reset while it runs without destroying the function
        // that is being called.
        const auto finished = onFinish;
        finished();
    }
}

void OnboardingModel::close() { stopFollowing(); }

void OnboardingModel::stopFollowing() {
    // The exchange clears the token before it is removed, so isFollowingEngine is already false.
    if (observerToken_) engine_->removeObserver(*std::exchange(observerToken_, std::nullopt));
    watcher_->stop();
}

void OnboardingModel::stepDidChange() {
    // Polls only while the accessibility page is shown, available and not yet done; every other
    // case stops the watcher.
    if (step_ == OnboardingStep::accessibility && isAvailable(step_) && !isComplete(step_)) {
        const std::weak_ptr<OnboardingModel> weak = weak_from_this();
        watcher_->start([weak] {
            if (auto self = weak.lock()) self->checkAccessibility();
        });
    } else {
        watcher_->stop();
    }
}

void OnboardingModel::checkAccessibility() {
    // Without a trust check the process counts as not trusted, which sets the polled flag back to
    // false.
    const bool trusted = isTrusted_ ? isTrusted_() : false;
    assign(isAccessibilityTrusted_, trusted);
    if (trusted) watcher_->stop();
}

bool OnboardingModel::beginJob(Job job) {
    // Refuses a job that is already running, so the caller gets nothing() instead of a second run.
    if (runningJobs_.contains(job)) return false;
    runningJobs_.insert(job);
    changed();
    return true;
}

void OnboardingModel::endJob(Job job) {
    // Ending a job that is not in the set calls no observer.
    if (runningJobs_.erase(job) > 0) changed();
}

// A coroutine with no work, returned when the job asked for is already running.
Task<void> OnboardingModel::nothing() { co_return; }

Task<void> OnboardingModel::installScript() {
    if (!beginJob(Job::installScript)) return nothing();
    assign(installError_, std::optional<std::string>());
    // The engine goes in by value, so the coroutine frame keeps it alive even if the model is
    // released during the job.
    return runInstall(JobRun(weak_from_this(), Job::installScript), engine_);
}

Task<void> OnboardingModel::checkConnection() {
    if (!beginJob(Job::ping)) return nothing();
    return runPing(JobRun(weak_from_this(), Job::ping), engine_);
}

Task<void> OnboardingModel::buildMenuMap() {
    if (!beginJob(Job::buildMenuMap)) return nothing();
    assign(menuMapError_, std::optional<std::string>());
    return runMenuMap(JobRun(weak_from_this(), Job::buildMenuMap), engine_);
}

Task<void> OnboardingModel::runInstall(JobRun run, std::shared_ptr<PaletteEngineAPI> engine) {
    std::exception_ptr failure;
    PaletteEngineAPI::FailedParts failed;
    try {
        // Failures are caught here, so the job's task itself never throws.
        failed = co_await engine->installScript();
    } catch (...) {
        failure = std::current_exception();
    }
    // The model is locked only after the await, so a model released during the job receives no
    // write.
    if (auto model = run.model()) {
        // A thrown failure is reported first; otherwise the failed parts are reported; a clean
        // install keeps the error that installScript cleared.
        if (failure)
            model->assign(model->installError_, std::optional<std::string>(errorText(failure)));
        else if (!failed.empty())
            // The script is installed; the step says what failed beside it.
            model->assign(model->installError_, std::optional<std::string>(ErrorText::failedParts(failed)));
        // Status is read again in every case, so the step shows what the engine now reports.
        model->refreshStatus();
    }
    // Ends the job while the model is still held, so runningJobs drops it now rather than when the
    // frame is destroyed.
    run.end();
}

Task<void> OnboardingModel::runPing(JobRun run, std::shared_ptr<PaletteEngineAPI> engine) {
    bool answered = false;
    try {
        // Counts as answered only when the engine returns a value; a throw counts as no answer.
        answered = (co_await engine->ping()).has_value();
    } catch (...) {
        answered = false;
    }
    if (auto model = run.model()) {
        // pingFailed describes only the latest check.
        model->assign(model->pingFailed_, !answered);
        model->refreshStatus();
    }
    run.end();
}

Task<void> OnboardingModel::runMenuMap(JobRun run, std::shared_ptr<PaletteEngineAPI> engine) {
    std::optional<MenuMapStatus> built;
    std::exception_ptr failure;
    try {
        built = co_await engine->buildMenuMap();
    } catch (...) {
        failure = std::current_exception();
    }
    if (auto model = run.model()) {
        // A failure keeps the result of an earlier build.
        if (built) model->assign(model->menuMapResult_, built);
        // The error was cleared when the job began; it is set only on a throw.
        if (failure) model->assign(model->menuMapError_, std::optional<std::string>(errorText(failure)));
        model->refreshStatus();
    }
    run.end();
}

void OnboardingModel::setHotkey(const KeyCombo& combo) {
    assign(hotkeyError_, std::optional<std::string>());
    try {
        engine_->updateSettings([&combo](Settings& settings) { settings.hotkey = combo; });
    } catch (...) {
        // The error holds the user text of the refused save.
        assign(hotkeyError_, std::optional<std::string>(errorText(std::current_exception())));
    }
    // A refused save leaves the engine with the key the file holds.
    assign(settings_, engine_->settings());
}

// Rethrowing recovers the failure's type: a std::exception is logged and given the settings
// wording, and anything else gets a generic description.
std::string OnboardingModel::errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& failure) {
        ErrorText::logShown(failure, Log("onboarding"));
        return SettingsText::failure(failure);
    } catch (...) {
        return ErrorText::describe(std::current_exception());
    }
}

void OnboardingModel::changed() {
    if (didChange) {
        // Calls a copy, so the observer may replace didChange while it runs.
        const auto observer = didChange;
        observer();
    }
}

}  // namespace vexmoor
