#pragma once

#include "PaletteCore/Async/Task.hpp"
#include "PaletteCore/Engine/EngineChange.hpp"
#include "PaletteCore/Engine/EngineStatus.hpp"
#include "PaletteCore/Persistence/Settings.hpp"
#include "Vexmoor/Controls/KeyComboFormatter.hpp"
#include "Vexmoor/Onboarding/OnboardingStep.hpp"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace vexmoor {

class AccessibilityWatching;
class PaletteEngineAPI;

// The state behind the setup window: copies of the engine's status and
// settings, the step shown, the three engine jobs the pages offer with
// their outcome, and the palette hot key's save. One per open window; made
// in a shared_ptr, which the jobs hold weakly. Main thread only.
class OnboardingModel : public std::enable_shared_from_this<OnboardingModel> {
    struct MakeKey {};

public:
    enum class Job { installScript, ping, buildMenuMap };

    // This process's Accessibility trust, asked without a prompt.
    using TrustCheck = std::function<bool()>;

    // Reads the engine's status and settings; registers nothing.
    static std::shared_ptr<OnboardingModel> make(std::shared_ptr<PaletteEngineAPI> engine,
                                                 std::shared_ptr<AccessibilityWatching> watcher,
                                                 KeyComboFormatter formatter, TrustCheck isTrusted);
    OnboardingModel(MakeKey, std::shared_ptr<PaletteEngineAPI> engine, std::shared_ptr<AccessibilityWatching> watcher,
                    KeyComboFormatter formatter, TrustCheck isTrusted);
    ~OnboardingModel();
    OnboardingModel(const OnboardingModel&) = delete;
    OnboardingModel& operator=(const OnboardingModel&) = delete;

    const std::shared_ptr<PaletteEngineAPI>& engine() const { return engine_; }
    const KeyComboFormatter& formatter() const { return formatter_; }

    // The window controller's: closes the window when the setup ends.
    std::function<void()> onFinish;
    // Called after an observed field took a different value.
    std::function<void()> didChange;

    OnboardingStep step() const { return step_; }
    const EngineStatus& status() const { return status_; }
    const Settings& settings() const { return settings_; }
    bool isAccessibilityTrusted() const { return isAccessibilityTrusted_; }
    const std::set<Job>& runningJobs() const { return runningJobs_; }
    bool isRunning(Job job) const { return runningJobs_.contains(job); }
    // What failed in the last install: the install itself, or parts of it
    // while the script was installed.
    const std::optional<std::string>& installError() const { return installError_; }
    const std::optional<std::string>& menuMapError() const { return menuMapError_; }
    const std::optional<MenuMapStatus>& menuMapResult() const { return menuMapResult_; }
    const std::optional<std::string>& hotkeyError() const { return hotkeyError_; }
    bool pingFailed() const { return pingFailed_; }
    bool isFollowingEngine() const { return observerToken_.has_value(); }

    // Follows the engine and sets the watcher for the step; once.
    void start();
    void engineDidChange(EngineChange change);
    // Computed afresh from the copies at every call.
    bool isComplete(OnboardingStep step) const;
    // Whether the step can be done on this desktop at all: one without
    // Accessibility can neither grant it nor read Cubase's menus. A step
    // that is not available is never complete.
    bool isAvailable(OnboardingStep step) const;
    void go(OnboardingStep step);
    // The following step, or finish() on the last.
    void next();
    // The step before; nothing on the first.
    void back();
    // Stops following the engine and the watcher, then calls onFinish.
    void finish();
    // The window closed without Done: as finish() without onFinish.
    void close();
    void checkAccessibility();

    // The jobs: a call while the same job runs gives a task that does
    // nothing. The job counts as running from the call; its task must be
    // run (dropping it unrun ends the job). They never throw.
    Task<void> installScript();
    Task<void> checkConnection();
    Task<void> buildMenuMap();

    // Saves the palette hot key. A failed save is rolled back, so the
    // page, the registered hot key and the settings file agree on the key
    // that is really saved.
    void setHotkey(const KeyCombo& combo);

    // The user text of a failure.
    static std::string errorText(std::exception_ptr error);

private:
    class JobRun;
    static Task<void> runInstall(JobRun run, std::shared_ptr<PaletteEngineAPI> engine);
    static Task<void> runPing(JobRun run, std::shared_ptr<PaletteEngineAPI> engine);
    static Task<void> runMenuMap(JobRun run, std::shared_ptr<PaletteEngineAPI> engine);
    static Task<void> nothing();

    void stepDidChange();
    void refreshStatus();
    void stopFollowing();
    bool beginJob(Job job);
    void endJob(Job job);
    void changed();

    template <class T>
    void assign(T& field, T value) {
        if (field == value) return;
        field = std::move(value);
        changed();
    }

    const std::shared_ptr<PaletteEngineAPI> engine_;
    const std::shared_ptr<AccessibilityWatching> watcher_;
    const KeyComboFormatter formatter_;
    const TrustCheck isTrusted_;
    OnboardingStep step_ = OnboardingStep::cubase;
    EngineStatus status_;
    Settings settings_;
    bool isAccessibilityTrusted_ = false;
    std::set<Job> runningJobs_;
    std::optional<std::string> installError_;
    std::optional<std::string> menuMapError_;
    std::optional<MenuMapStatus> menuMapResult_;
    std::optional<std::string> hotkeyError_;
    bool pingFailed_ = false;
    std::optional<ObserverToken> observerToken_;
};

}  // namespace vexmoor
