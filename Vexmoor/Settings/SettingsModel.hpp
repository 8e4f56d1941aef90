#pragma once

#include "PaletteCore/Async/Task.hpp"
#include "PaletteCore/Engine/EngineChange.hpp"
#include "PaletteCore/Engine/EngineStats.hpp"
#include "PaletteCore/Engine/EngineStatus.hpp"
#include "PaletteCore/Learning/LearningModel.hpp"
#include "PaletteCore/Model/PluginChain.hpp"
#include "PaletteCore/Model/UserMacro.hpp"
#include "PaletteCore/Persistence/Library.hpp"
#include "PaletteCore/Persistence/Settings.hpp"
#include "PaletteCore/Support/UUID.hpp"
#include "Vexmoor/Controls/KeyComboFormatter.hpp"
#include "Vexmoor/Settings/CommandsBrowserModel.hpp"
#include "Vexmoor/Settings/FieldSignals.hpp"
#include "Vexmoor/Settings/ItemDirectory.hpp"
#include "Vexmoor/Settings/SettingsSystem.hpp"
#include "Vexmoor/Settings/SettingsTab.hpp"

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vexmoor {

class MacrosTabModel;
class PluginsTabModel;
class QuickActionsTabModel;
class PaletteEngineAPI;
class SettingsModel;

// The model of one settings tab that keeps state across tab switches; made
// by the settings model on first use and kept as long as it lives. The
// close guard asks the Plug-ins, Quick Actions and Macros tab models about
// unsaved work.
class SettingsTabModel {
public:
    explicit SettingsTabModel(SettingsModel& root) : root_(&root) {}
    virtual ~SettingsTabModel() = default;
    SettingsTabModel(const SettingsTabModel&) = delete;
    SettingsTabModel& operator=(const SettingsTabModel&) = delete;

    SettingsModel& root() const { return *root_; }

    // Work that closing the window would lose.
    virtual bool hasUnsavedWork() const { return false; }
    // The window was asked to close over that work: the tab asks the user,
    // and closes the window itself if the user discards it. With `forQuit`
    // the app's quit asked, and the user's answer carries it on.
    virtual void askBeforeClosing(bool forQuit) { static_cast<void>(forQuit); }
    // The engine's macro recording has ended.
    virtual void recordingEnded() {}
    // The window is closing for good.
    virtual void windowWillClose() {}

private:
    SettingsModel* root_;  // not owned: the settings model owns its tab models
};

// The one model behind the settings window: a mirror of the engine that
// the tabs read, the writes of the settings document, the outcome banner,
// the long jobs (each at most once at a time), the preferences kept outside
// the settings document, and the tab models. Every field announces itself
// only on a real change; `directory` on every rebuild and `indexRevision`
// on every raise. Always held by a shared_ptr: the engine observer and the
// jobs hold it weakly. Main thread only; not thread safe.
class SettingsModel : public std::enable_shared_from_this<SettingsModel>, public CommandsBrowserHost {
public:
    struct Banner {
        enum class Kind { success, failure };
        UUID id;
        Kind kind = Kind::success;
        std::string text;  // localized

        static Banner make(Kind kind, std::string text);
        friend bool operator==(const Banner&, const Banner&) = default;
    };

    enum class Job { installScript, optimizeHotCommands, buildMenuMap, openMIDIRemoteManager, saveInsertsAsChain, testMacro };

    // The observed fields, in declaration order.
    enum class Field {
        selectedTab,
        banner,
        status,
        settings,
        library,
        macros,
        chains,
        learning,
        recordingSteps,
        hasSelectedTrack,
        insertSlotCount,
        stats,
        directory,
        indexRevision,
        runningJobs,
        language,
        isMenuBarIconVisible,
        checksForUpdatesAutomatically,
    };
    using Subscription = FieldSignals<Field>::Subscription;

    // A control's two-way binding of one field of the settings document.
    template <class T>
    struct Binding {
        std::function<T()> get;
        std::function<void(const T&)> set;
    };

    // Reads everything from the engine and the system; announces nothing
    // and registers no observer.
    static std::shared_ptr<SettingsModel> make(std::shared_ptr<PaletteEngineAPI> engine, SettingsSystem system,
                                               KeyComboFormatter formatter);
    ~SettingsModel();

    [[nodiscard]] Subscription observe(Field field, std::function<void()> handler) {
        return signals_.observe(field, std::move(handler));
    }

    // Registers the engine observer once.
    void start();
    // Takes the registration back; the window controller calls it on close.
    void stop();
    bool isObserving() const { return observerToken_.has_value(); }

    // Refreshes the mirrored fields that the kinds of `change` concern.
    void engineDidChange(EngineChange change);

    // The binding of the settings field that `path` reaches, as in
    // `setting([](auto& s) -> auto& { return s.palette.rows; })`. Setting
    // writes through the engine, reports a failure, then reads the stored
    // settings back whether or not the write failed.
    template <class Path>
    auto setting(Path path) {
        using T = std::remove_cvref_t<decltype(path(std::declval<Settings&>()))>;
        return Binding<T>{
            [this, path] { return T(path(std::as_const(settings_))); },
            [this, path](const T& value) { writeSettings([&](Settings& s) { path(s) = value; }); },
        };
    }
    void writeSettings(const std::function<void(Settings&)>& edit);

    // Shows the error as a failure banner: the settings text of an engine
    // error code, otherwise the app's sentence for it (ErrorText); the log
    // gets the error's own form.
    void report(const std::exception& error);
    void report(std::exception_ptr error) override;
    // The same with the sentence the caller chose.
    void report(const std::exception& error, std::string text);

    // Runs one write the window makes of a document (the settings, the
    // library, macros, chains, a profile, the preferences, the login
    // entry). A failure goes to report(), with `words` for its sentence
    // when given. A success takes down the failure banner of an earlier
    // write that the disk refused: what it said holds no longer (a failure
    // banner otherwise stays until dismissed or replaced). Whether the
    // write went through.
    bool save(const std::function<void()>& write) override;
    bool save(const std::function<void()>& write, const std::function<std::string(const std::exception&)>& words);

    // Runs `body` as `job`, unless that job already runs (then the body is
    // not called and nothing is shown). On success shows `success` when
    // given; a failure goes to report(). The model is held weakly while the
    // body runs: a window closed meanwhile gets nothing.
    using JobBody = std::function<Task<void>()>;
    Task<void> perform(Job job, std::optional<std::string> success, JobBody body);
    // The same for a job that answers the parts of its work that failed,
    // as the engine's script writers do: when any did, they are the
    // failure banner instead of `success`.
    using PartialJobBody = std::function<Task<std::vector<std::string>>()>;
    Task<void> perform(Job job, std::optional<std::string> success, PartialJobBody body);

    void setMenuBarIconVisible(bool visible);
    void setLanguage(AppLanguage language);
    void setChecksForUpdatesAutomatically(bool checks);

    // "Menu paths for 812 of 1024 commands (79%).", as the setup guide says it.
    static std::string menuMapCoverage(const MenuMapStatus& status);

    // Whether the window may close now; otherwise the first tab holding
    // unsaved work is shown: an open chain or quick-action editor whose
    // content is not stored (its sheet shows again for Save or Cancel),
    // else the Macros tab, which asks the user.
    bool shouldClose();
    // The same guard before a quit of the app: true when nothing holds it
    // (the caller quits now). Otherwise the answer of the tab holding it
    // carries the quit: the Macros tab's Save (once stored) or Discard, or
    // the Save of a chain or quick-action sheet once stored, runs `quit`
    // when no other unsaved work holds it (else that tab asks in turn);
    // after Cancel or a Save that fails the app runs on, and a later close
    // of the window closes only the window.
    bool shouldCloseForQuit(std::function<void()> quit);
    // The Macros tab's answer let the quit that asked go on.
    void continueQuit();
    // The chain or quick-action sheet of `tab` was answered: Save with its
    // content `stored`, or Cancel (not stored). Settles the quit it holds.
    void sheetAnswered(SettingsTab tab, bool stored);
    // "Restart Now": the close guard first, then the relaunch; a relaunch
    // that cannot start is reported and the app keeps running.
    void restartApp();

    // The tab model stored under `tab`, made on first use (replacing one of
    // another class).
    template <class M>
    M& tabModel(SettingsTab tab) {
        auto& slot = tabModels_[tab];
        if (auto* existing = dynamic_cast<M*>(slot.get())) return *existing;
        auto made = std::make_unique<M>(*this);
        M& result = *made;
        slot = std::move(made);
        return result;
    }
    // The tab model stored under `tab`, without making one.
    SettingsTabModel* existingTabModel(SettingsTab tab) const {
        const auto found = tabModels_.find(tab);
        return found == tabModels_.end() ? nullptr : found->second.get();
    }

    // --- Tabs that edit items -----------------------------------------------

    // The Commands tab's browser, made on first use.
    CommandsBrowserModel& commandsBrowser();
    // The Macros tab's model, made on first use.
    MacrosTabModel& macrosTab();
    // The Plug-ins tab's model, made on first use.
    PluginsTabModel& pluginsTab();
    // The Quick Actions tab's model, made on first use.
    QuickActionsTabModel& quickActionsTab();
    // Shows the editor of the item, where the window has one: a macro opens
    // in the Macros tab, after the user settled unsaved edits of another; a
    // chain in the Plug-ins tab, unless a chain editor is open there.
    void edit(const ItemRef& ref);
    // The Commands tab's edits put the engine's library back here.
    void setLibrary(const Library& library) override;

    // --- Observed fields ---------------------------------------------------

    SettingsTab selectedTab() const { return selectedTab_; }
    void setSelectedTab(SettingsTab tab);
    const std::optional<Banner>& banner() const { return banner_; }
    void setBanner(std::optional<Banner> banner);
    const EngineStatus& status() const { return status_; }
    void setStatus(EngineStatus status);
    const Settings& settings() const { return settings_; }
    const Library& library() const override { return library_; }
    const std::vector<UserMacro>& macros() const { return macros_; }
    const std::vector<PluginChain>& chains() const { return chains_; }
    const LearningModel& learning() const { return learning_; }
    const std::optional<std::vector<MacroStep>>& recordingSteps() const { return recordingSteps_; }
    bool hasSelectedTrack() const { return hasSelectedTrack_; }
    std::int64_t insertSlotCount() const { return insertSlotCount_; }
    const EngineStats& stats() const { return stats_; }
    const ItemDirectory& directory() const override { return directory_; }
    std::int64_t indexRevision() const { return indexRevision_; }
    const std::set<Job>& runningJobs() const { return runningJobs_; }
    AppLanguage language() const { return language_; }
    bool isMenuBarIconVisible() const { return isMenuBarIconVisible_; }
    bool checksForUpdatesAutomatically() const { return checksForUpdatesAutomatically_; }
    // Observes `status`.
    bool isLaunchAtLoginOn() const;

    // --- Constants and the window's close action ---------------------------

    PaletteEngineAPI& engine() const { return *engine_; }
    PaletteEngineAPI& engine() override { return *engine_; }
    const std::shared_ptr<PaletteEngineAPI>& sharedEngine() const { return engine_; }
    const SettingsSystem& system() const { return system_; }
    const KeyComboFormatter& formatter() const { return formatter_; }
    // Closes the settings window; does nothing until the controller sets it.
    const std::function<void()>& closeWindow() const { return closeWindow_; }
    void setCloseWindow(std::function<void()> close) { closeWindow_ = std::move(close); }

    SettingsModel(std::shared_ptr<PaletteEngineAPI> engine, SettingsSystem system, KeyComboFormatter formatter);

private:
    template <class T>
    void assign(Field field, T& member, T value);
    void announce(Field field) const { signals_.announce(field); }
    void rebuildDirectory();
    // The tab that holds the close (it was shown and asked), if any.
    std::optional<SettingsTab> guardClosing(bool forQuit);
    void relaunch();
    static Task<void> runJob(std::weak_ptr<SettingsModel> weak, Job job, std::optional<std::string> success,
                             PartialJobBody body);

    const std::shared_ptr<PaletteEngineAPI> engine_;
    const SettingsSystem system_;
    const KeyComboFormatter formatter_;
    SettingsTab selectedTab_ = SettingsTab::general;
    std::optional<Banner> banner_;
    // The banner shown for a write the disk refused, while it is shown.
    std::optional<UUID> refusedSave_;
    EngineStatus status_;
    Settings settings_;
    Library library_;
    std::vector<UserMacro> macros_;
    std::vector<PluginChain> chains_;
    LearningModel learning_;
    std::optional<std::vector<MacroStep>> recordingSteps_;
    bool hasSelectedTrack_ = false;
    std::int64_t insertSlotCount_ = 0;
    EngineStats stats_;
    ItemDirectory directory_;
    std::int64_t indexRevision_ = 0;
    std::set<Job> runningJobs_;
    AppLanguage language_ = AppLanguage::system;
    bool isMenuBarIconVisible_ = true;
    bool checksForUpdatesAutomatically_ = false;
    std::optional<ObserverToken> observerToken_;
    std::map<SettingsTab, std::unique_ptr<SettingsTabModel>> tabModels_;
    std::function<void()> closeWindow_ = [] {};
    // The quit waiting on the user's answer in the tab that holds it.
    struct PendingQuit {
        SettingsTab heldBy;
        std::function<void()> run;
    };
    std::optional<PendingQuit> pendingQuit_;
    FieldSignals<Field> signals_;
};

}  // namespace vexmoor
