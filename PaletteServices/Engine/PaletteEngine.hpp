#pragma once

#include "PaletteCore/Async/CompletionSource.hpp"
#include "PaletteCore/Async/SharedTask.hpp"
#include "PaletteCore/Async/Task.hpp"
#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Catalog/CommandManifest.hpp"
#include "PaletteCore/Engine/EngineChange.hpp"
#include "PaletteCore/Engine/EngineFix.hpp"
#include "PaletteCore/Engine/EngineObservers.hpp"
#include "PaletteCore/Engine/EngineStats.hpp"
#include "PaletteCore/Engine/EngineStatus.hpp"
#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Engine/PaletteRequest.hpp"
#include "PaletteCore/Learning/LearningModel.hpp"
#include "PaletteCore/Model/ContextSnapshot.hpp"
#include "PaletteCore/Model/KeyCombo.hpp"
#include "PaletteCore/Model/PaletteErrorCode.hpp"
#include "PaletteCore/Persistence/DocumentStore.hpp"
#include "PaletteCore/Persistence/Library.hpp"
#include "PaletteCore/Persistence/Settings.hpp"
#include "PaletteCore/Persistence/UserDocuments.hpp"
#include "PaletteCore/Ranking/Ranker.hpp"
#include "PaletteCore/Presentation/PalettePresenting.hpp"
#include "PaletteCore/Presentation/ScreenRect.hpp"
#include "PaletteCore/Protocol/ContextAccumulator.hpp"
#include "PaletteCore/Protocol/ScriptProtocol.hpp"
#include "PaletteCore/Search/SearchIndex.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteCore/Shortcuts/HotkeyValidator.hpp"
#include "PaletteCore/Shortcuts/ShortcutIndex.hpp"
#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteServices/Accessibility/AccessibilitySnapshot.hpp"
#include "PaletteServices/Engine/CatalogBuild.hpp"
#include "PaletteServices/Engine/CatalogTarget.hpp"
#include "PaletteServices/Engine/EngineDependencies.hpp"
#include "PaletteServices/Engine/EngineMessages.hpp"
#include "PaletteServices/Engine/EngineStateDocument.hpp"
#include "PaletteServices/Engine/EngineTiming.hpp"
#include "PaletteServices/Engine/ExecutionPlan.hpp"
#include "PaletteServices/Engine/InstalledScript.hpp"
#include "PaletteServices/Engine/ScriptLink.hpp"
#include "PaletteServices/Engine/SequenceRun.hpp"
#include "PaletteServices/Engine/TimingBuffer.hpp"
#include "PaletteServices/Engine/UsageStore.hpp"
#include "PaletteServices/HotKeys/HotKeyID.hpp"
#include "PaletteServices/System/Log.hpp"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vexmoor {

// The one object behind the palette, the settings window and the control
// socket: it owns the catalog and its indexes, the learning model, the link
// to the script, the user's documents, the status and its observers, and
// the global hot keys. It reaches the system only through the services it
// is built from, and touches nothing outside its process before start().
//
// Main thread only. Owned by a shared_ptr: its tasks, timers and the
// callbacks it hands to its services hold it weakly, and do nothing once it
// is gone. Split by concern over PaletteEngine*.cpp.
class PaletteEngine final : public PaletteEngineAPI, public std::enable_shared_from_this<PaletteEngine> {
    struct MakeKey {};

public:
    using ChangeHandler = EngineObservers::ChangeHandler;
    using ScriptMessageHandler = EngineObservers::ScriptMessageHandler;
    // Empty means absent.
    using PaletteRequestHandler = std::function<void(const PaletteRequest&)>;
    using MenuPaths = SearchIndexFactory::MenuPaths;

    // What the app offers the engine's fixes; an empty callback does nothing.
    struct AppHooks {
        // Opens the settings window, at the tab when one is given.
        std::function<void(std::optional<std::string> tab)> openSettings;
        std::function<void()> openOnboarding;
        std::function<void(const ItemRef&)> openSettingsEditor;
        std::function<void()> openHelp;
        std::function<void()> openDiagnostics;
        // A quit has begun: the process ends within `quitDeadline` from
        // now, whatever its stop still waits on.
        std::function<void()> quitting;
        // Ends the application once the engine has stopped.
        std::function<void()> terminate;
    };

    // The last registration of one hot key: no status when it succeeded.
    struct HotKeyAttempt {
        KeyCombo combo;
        std::optional<std::int32_t> status;
        friend bool operator==(const HotKeyAttempt&, const HotKeyAttempt&) = default;
    };

    // The hot-key ids: quick action n (from 0) takes quickActionBaseID + n.
    static constexpr HotKeyID paletteHotKeyID{1};
    static constexpr HotKeyID runAgainHotKeyID{2};
    static constexpr HotKeyID stopHotKeyID{3};
    static constexpr std::uint32_t quickActionBaseID = 100;

    // Intervals of the connection, on the boot-time clock.
    static constexpr std::chrono::seconds firstLaunchPingDelay{3};
    static constexpr std::chrono::seconds launchPingPeriod{5};
    static constexpr std::chrono::seconds launchPingWindow{120};
    static constexpr std::chrono::seconds quietScriptInterval{30};
    static constexpr std::chrono::seconds accessibilityRecheckInterval{1};
    static constexpr std::chrono::seconds snapshotSaveDelay{5};
    // How long stop() waits for the usage files: their writes take
    // milliseconds, so only a call that never returns, or the first read
    // of a very large log, reaches it.
    static constexpr std::chrono::seconds usageStopWait{2};
    // A quit ends the process within this of its start, on one deadline:
    // the stop's wait for the usage files ends `quitRestReserve` before
    // it, leaving that for the rest of the ordered stop (the control
    // socket, the windows), which takes milliseconds.
    static constexpr std::chrono::seconds quitDeadline{2};
    static constexpr std::chrono::milliseconds quitRestReserve{500};

    // Reads the five documents from the data folder (a missing one is
    // empty, a corrupt one moved aside, a newer one read-only); opens,
    // registers and starts nothing. Needs the executor and the clock.
    static std::shared_ptr<PaletteEngine> make(EngineDependencies dependencies);
    PaletteEngine(MakeKey, EngineDependencies dependencies);
    // Stops nothing: stop() is the way to release ports, hot keys and watchers.
    ~PaletteEngine();
    PaletteEngine(const PaletteEngine&) = delete;
    PaletteEngine& operator=(const PaletteEngine&) = delete;

    // --- Lifecycle (PaletteEngineLifecycle.cpp) ------------------------------

    // Wires the link and the monitor, loads learning and the catalog in the
    // background, opens the ports, registers the hot keys and publishes
    // the status. A document that was refused unread (not a regular file,
    // far too large, not readable) is logged and named in an error toast.
    // Nothing when started.
    void start();
    // Releases hot keys, timers, the watcher, the monitor and the ports,
    // writes a pending learning snapshot and waits for the usage files, at
    // most `usageStopWait`, or within a quit until its deadline less
    // `quitRestReserve` (logged when it gives up). Nothing when not
    // started.
    void stop();
    bool isStarted() const { return isStarted_; }
    // Runs `operation` as a main-thread task the engine keeps until it ends.
    SharedTask<void> track(Task<void> operation);
    std::size_t runningTaskCount() const { return background_.size(); }

    // --- Observers and state (PaletteEngineStatus.cpp) -----------------------

    ObserverToken addObserver(ChangeHandler handler) override;
    void removeObserver(ObserverToken token) override;
    ObserverToken addScriptMessageObserver(ScriptMessageHandler handler) override;
    const PaletteRequestHandler& paletteRequestHandler() const override { return paletteRequestHandler_; }
    void setPaletteRequestHandler(PaletteRequestHandler handler) override { paletteRequestHandler_ = std::move(handler); }
    void setPresenter(std::weak_ptr<PalettePresenting> presenter) { presenter_ = std::move(presenter); }
    void setAppHooks(AppHooks hooks) { hooks_ = std::move(hooks); }

    // Checks the Accessibility trust first when the last check is a second
    // old; a change shows at once and is announced on a later turn.
    const EngineStatus& status() override;
    const ContextSnapshot& context() const override { return context_; }
    const Catalog& catalog() const override { return *catalog_; }
    const SearchIndex& searchIndex() const override { return *searchIndex_; }
    const ShortcutIndex& shortcutIndex() const override { return *shortcutIndex_; }
    const MenuPaths& menuPaths() const override { return menuPaths_; }
    const LearningModel& learning() const override { return *learning_; }
    std::shared_ptr<const Catalog> sharedCatalog() const override { return catalog_; }
    std::shared_ptr<const SearchIndex> sharedSearchIndex() const override { return searchIndex_; }
    std::shared_ptr<const ShortcutIndex> sharedShortcutIndex() const override { return shortcutIndex_; }
    std::shared_ptr<const LearningModel> sharedLearning() const override;
    const Settings& settings() const override { return settingsStore_.document(); }
    const Library& library() const override { return libraryStore_.document(); }
    const std::vector<UserMacro>& macros() const override { return macroStore_.document().macros; }
    const std::vector<PluginChain>& chains() const override { return chainStore_.document().chains; }
    std::int64_t insertSlotCount() const override { return insertSlotCount_; }
    EngineStats stats() const override;
    std::optional<ScreenRect> cubaseScreenFrame() const override;

    bool isPaletteVisible() const;
    void setPaletteVisible(bool visible);
    void recordTiming(EngineTiming timing, double milliseconds);
    // The Cubase the palette is placed for: the front-most, else the first.
    std::optional<CubaseInstance> placementInstance() const;

    // Recomputes the derived fields and announces `status` when the status
    // differs from the one announced last.
    void updateStatus();
    // Reads the trust now; whether the status's value changed. Announces
    // nothing.
    bool checkAccessibility();
    void notify(EngineChange change);
    ConnectionState connectionState() const;

    // --- Catalog (PaletteEngineCatalog.cpp) ----------------------------------

    // The front-most running Cubase, else the first running, else the
    // current target, else one discovered on disk.
    std::optional<CatalogTarget> resolveCatalogTarget() const;
    // One load; the pipeline's build (also when a newer load superseded
    // it), or nothing without a target. It ends once renamed macros are
    // carried into the library and usage, whose failures join the build's.
    Task<std::optional<CatalogBuild>> loadCatalog(bool forceParse);
    // Starts a tracked load and keeps it as catalogLoad(); `failed`, when
    // given, receives the parts of the load that failed once it is over.
    SharedTask<void> reloadCatalog(bool forceParse, std::shared_ptr<FailedParts> failed = nullptr);
    void reloadCatalogIfTargetChanged();
    // Rebuilds the search and shortcut indexes off the main thread; only
    // the latest build started is taken over.
    void rebuildIndexes();
    const std::optional<CatalogTarget>& catalogTarget() const { return catalogTarget_; }
    // The latest load started; await it for a settled catalog.
    const std::optional<SharedTask<void>>& catalogLoad() const { return catalogLoad_; }
    bool hasPluginCaches() const { return hasPluginCaches_; }
    const std::optional<InstalledScript>& installedScript() const { return installedScript_; }
    const Command* command(const CommandKey& key) const;
    // By uid in any letter case.
    const Plugin* plugin(std::string_view uid) const;

    // --- Script connection (PaletteEngineConnection.cpp) ---------------------

    // The manifest of the script generated for `hash`: the current
    // catalog's own, else the stored one. Nothing unless the hash is 8
    // hexadecimal digits, in any case.
    std::optional<CommandManifest> manifest(std::string_view hash) const;
    void openPorts();
    void received(const ScriptMessage& message);
    void refreshContext();
    void requestTimedOut(const ScriptLink::TicketPtr& ticket);
    void pingLost();
    // Nothing when requests can be sent, else why not; pings first when
    // the script may only be silent.
    Task<std::optional<PaletteErrorCode>> ensureConnected();
    void pingIfQuiet();
    void cubaseChanged(const CubaseMonitorChange& change);
    void prepareAccessibility(const CubaseInstance& instance);
    // The selected track's slots as the script lists them; throws
    // PaletteError.
    Task<std::vector<ScriptSlotList::Slot>> fetchSlots();
    // Runs Cubase's "MIDI Remote Manager" command; throws PaletteError.
    Task<void> openMIDIRemoteManager() override;
    const std::optional<CommandManifest>& loadedManifest() const { return loadedManifest_; }
    ScriptLink& link() { return *link_; }

    // --- Context (PaletteEngineContext.cpp) ----------------------------------

    // Starts a window-bounds refresh, takes a snapshot, pings a quiet
    // script, notifies `context` and keeps the snapshot for the palette.
    ContextSnapshot captureContext() override;
    // As captureContext(), leaving the palette's context and the window alone.
    ContextSnapshot readContext() override;
    // Which of at most 40 distinct keys with a menu path Cubase shows
    // disabled; unknown unless one trusted Cubase with a known language is
    // in front, before and after the read.
    Task<Availability> availability(std::vector<CommandKey> keys) override;
    // The context's slots after the script answered; absent when not
    // connected or when the request failed.
    Task<std::optional<std::vector<SlotState>>> refreshSlots() override;
    // One reading: Accessibility within its budget, merged into the context.
    ContextSnapshot takeContextSnapshot();
    const std::optional<ContextSnapshot>& paletteContext() const { return paletteContext_; }
    const std::optional<AccessibilitySnapshot>& lastAccessibility() const { return lastAccessibility_; }
    // The code in the folder's "lang.cfg": a short token from a small
    // regular file, read without blocking; nothing otherwise.
    static std::optional<std::string> languageCode(const std::filesystem::path& preferencesDirectory);

    // --- User documents (PaletteEngineDocuments.cpp) -------------------------

    // Each edits in memory, saves, then makes the engine follow. A save that
    // fails undoes the edit in memory (the file keeps the old content) and
    // throws its error; nothing follows it.
    void updateSettings(const std::function<void(Settings&)>& edit) override;
    void updateLibrary(const std::function<void(Library&)>& edit) override;
    void saveMacro(UserMacro macro) override;
    // EngineError::notFound, changing nothing, for an unknown id.
    void deleteMacro(UUID id) override;
    void saveChain(PluginChain chain) override;
    void deleteChain(UUID id) override;
    Task<PluginChain> saveInsertsAsChain(std::string name) override;

    // --- Macro recording (PaletteEngineRecording.cpp) ------------------------

    void startMacroRecording() override;
    std::optional<UserMacro> finishMacroRecording(std::string name) override;
    void cancelMacroRecording() override;
    // Appends the step of a run that succeeded while a recording is on.
    void recordStep(MacroStep step);
    const std::optional<std::vector<MacroStep>>& recordingSteps() const override { return recordingSteps_; }

    // --- Script writing (PaletteEngineScript.cpp) ----------------------------

    Task<FailedParts> installScript() override;
    Task<FailedParts> regenerate(bool install) override;
    Task<FailedParts> optimizeHotCommands() override;
    // The one writer: one at a time, first come first served.
    Task<FailedParts> writeScript(bool userInitiated, bool onlyIfOutdated);
    // Starts a tracked rewrite when the installed script no longer matches.
    void regenerateInBackgroundIfNeeded();
    bool isScriptOutdated() const;
    bool installedWhileRunning() const { return installedWhileRunning_; }
    // Hands the slot to the oldest waiter, or frees it.
    void releaseScriptWrite();

    // --- Preference watching (PaletteEngineWatching.cpp) ---------------------

    // The names watched in every preferences folder, present or not.
    static const std::set<std::string>& watchedFileNames();
    bool isWatching() const { return watcher_ != nullptr; }

    // --- Menu map (PaletteEngineMenuMap.cpp) ---------------------------------

    // Between two top-level menus of the walk.
    static constexpr std::chrono::milliseconds menuWalkPause{150};

    // Walks Cubase's menus, matches them to the catalog and writes the map
    // of this product, version and language.
    Task<MenuMapStatus> buildMenuMap() override;
    // The map of the current target in `language`, else in the language of
    // its running Cubase, else of its folder; nothing without either.
    std::optional<std::filesystem::path> menuMapURL(std::optional<std::string> language);
    // Loads the map of the current location, or clears the loaded one.
    void loadMenuMap();
    // Loads only when the location changed since the last attempt.
    void reloadMenuMapIfNeeded();
    const std::optional<std::filesystem::path>& loadedMenuMapURL() const { return loadedMenuMapURL_; }

    // --- App actions and the system (PaletteEngineActions.cpp) ---------------

    // Never throws: failures become toasts.
    void perform(AppAction action) override;
    void openSettings(const ItemRef& editing) override;
    Task<std::optional<ScriptHello>> ping() override;
    Task<std::vector<ScriptMessage>> scriptRequest(ScriptRequest request, Executor::Duration timeout) override;
    void sendRawSysEx(std::span<const std::uint8_t> bytes, bool force) override;
    void requestAccessibility() override;
    void openAccessibilitySettings() override;
    void setLaunchAtLogin(bool enabled) override;
    void openDataFolder() override;
    void quit() override;

    // --- Profiles and learning (PaletteEngineProfiles.cpp) -------------------

    // The usage events a profile carries at most.
    static constexpr std::int64_t maxProfileUsageEvents = 20000;
    // A profile file larger than this is refused unread.
    static constexpr std::size_t maxProfileBytes = 64 * 1024 * 1024;

    void exportProfile(const std::filesystem::path& file, bool includeUsage) override;
    void importProfile(const std::filesystem::path& file) override;
    void clearLearning() override;

    // --- Hot keys (PaletteEngineHotKeys.cpp) ---------------------------------

    // Registers what is wanted and active, probes what is wanted but not,
    // retries failures, and publishes one status per wanted hot key.
    void updateHotKeys();
    void setHotkeysSuspended(bool suspended) override;
    // The rejection, Cubase key stroke and Cubase commands of a combination;
    // registers nothing.
    HotkeyCheck checkHotkey(KeyCombo combo) override;
    void quickActionFired(std::int64_t index);
    const std::unordered_map<HotKeyID, KeyCombo>& registeredHotKeys() const { return registeredHotKeys_; }
    const std::unordered_map<HotKeyID, HotKeyAttempt>& hotKeyAttempts() const { return hotKeyAttempts_; }

    // --- Plans (PaletteEnginePlanning.cpp) -----------------------------------

    // What running the request means now; throws PlanFailure. `trackGuard`:
    // the uid of the track selected when the request was made.
    ExecutionPlan makePlan(const ExecutionRequest& request, const std::string& title,
                           const std::optional<std::string>& trackGuard) const;
    // The request that runs a command of the loaded script; throws PlanFailure.
    ScriptRequest runRequest(const CommandKey& key, const std::string& title, std::optional<std::int64_t> step) const;
    static PlanFailure refusedCommand(PaletteErrorCode code, const std::string& title,
                                      std::optional<std::int64_t> step);
    // Where an insertion goes: instruments into their slot, others as asked
    // or by the default target.
    PluginPlacement placement(std::string_view uid, std::optional<PluginPlacement> requested) const;
    // The "Process Plug-in" command named after the uid, if any.
    std::optional<CommandKey> processPluginKey(std::string_view uid) const;
    // A text saying how many insert slots are missing; none when there is
    // room or the slots cannot be read.
    Task<std::optional<std::string>> freeSlotShortage(std::int64_t count, PluginPlacement placement);
    static std::string slotTitle(SlotAction action, std::int64_t slot);

    // --- Running (PaletteEngineExecution.cpp) --------------------------------

    Task<ExecutionOutcome> run(ExecutionRequest request) override;
    Task<std::optional<ExecutionOutcome>> runAgain() override;
    const std::optional<LastRun>& lastRun() const override { return lastRun_; }
    std::string title(const ItemRef& ref) const;
    // The step a macro recording takes from a successful run, if any.
    std::optional<MacroStep> recordedStep(const ExecutionRequest& request) const;
    // Whether running the item again does what it did: no slot cleared,
    // no plug-in replaced, within the levels a macro may nest.
    bool isRepeatable(const ItemRef& ref) const;
    std::string mixConsoleUndoHint() const;

    // --- Sequences (PaletteEngineSequences.cpp) ------------------------------

    // Stops every running sequence as cancelled and asks the script to drop
    // its queue; nothing when none runs.
    void cancelSequence() override;
    std::optional<SequenceProgress> sequence() const override;
    const std::vector<std::shared_ptr<SequenceRun>>& sequences() const { return sequences_; }
    // Ends the process activity once no sequence runs.
    void endActivityIfIdle();

    // --- Results shown to the user (PaletteEngine.cpp) -----------------------

    // The "result" toast with its one fix.
    void showError(const std::string& text, const std::optional<EngineFix>& fix);
    // Only while success toasts are on.
    void showSuccess(const std::string& text);
    // The user message of a failure.
    static EngineMessage message(const std::exception& error);
    void perform(const EngineFix& fix) override;
    // The toast's button: performs and forgets the fix stored for it.
    void performToastAction(std::string_view id);
    void loadLearning();
    // Saves the learning snapshot once things are quiet for five seconds.
    void scheduleSnapshotSave();
    const std::optional<SharedTask<void>>& learningLoad() const { return learningLoad_; }
    UsageStore& usageStore() { return *usageStore_; }

private:
    struct WantedHotKey;

    // The documents refused unread, logged and named in one error toast
    // (PaletteEngineDocuments.cpp).
    void reportRefusedDocuments();

    struct Flattening;
    struct SequenceStop;
    struct Pending;
    // How the driver ended a plan: the failure exactly when the outcome failed.
    struct Executed {
        ExecutionOutcome outcome;
        std::optional<PlanFailure> failure;
    };
    std::string pluginStepName(const std::string& uid, std::int64_t number) const;
    void flatten(const UserMacro& macro, std::int64_t depth, std::vector<UUID> stack,
                 std::optional<std::int64_t> number, Flattening& into) const;
    void appendSlotStep(SlotAction action, std::int64_t slot, std::int64_t number, Flattening& into) const;
    void checkDialogSteps(const std::vector<ExecutionPlan::Step>& steps, const std::vector<std::int64_t>& numbers) const;
    bool isRepeatable(const ItemRef& ref, std::vector<UUID>& path, std::int64_t& budget) const;
    static Task<ExecutionOutcome> runHolding(std::weak_ptr<PaletteEngine> weak, ExecutionRequest request);
    void recordSuccess(const ExecutionRequest& request, const std::string& title);
    static Task<void> recordLearning(std::weak_ptr<PaletteEngine> weak, ExecutionRequest request,
                                     std::optional<UsageContext> hotkeyContext);
    std::string successText(const ExecutionPlan& plan, const ExecutionRequest& request,
                            std::optional<std::int64_t> slot, const ContextSnapshot& context) const;
    static Task<Executed> execute(std::weak_ptr<PaletteEngine> weak, ExecutionPlan plan);
    static Task<std::optional<SequenceStop>> runSteps(std::weak_ptr<PaletteEngine> weak, const ExecutionPlan& plan,
                                                      std::shared_ptr<SequenceRun> run);
    static Task<std::optional<SequenceStop>> settle(std::weak_ptr<PaletteEngine> weak, std::deque<Pending>& pending,
                                                    std::size_t limit, std::shared_ptr<SequenceRun> run);
    void dropQueued(const std::deque<Pending>& pending, PaletteErrorCode code);
    static Task<void> openEditor(std::weak_ptr<PaletteEngine> weak, std::int64_t slot, ScriptRequest after);
    void cancel(SequenceRun& run);
    void progressChanged(const SequenceRun& run);
    void endSequence(const std::shared_ptr<SequenceRun>& run);
    std::string stopKeyText() const;
    static Task<std::optional<CatalogBuild>> loadCatalogHolding(std::weak_ptr<PaletteEngine> weak, bool forceParse);
    static Task<std::optional<PaletteErrorCode>> ensureConnectedHolding(std::weak_ptr<PaletteEngine> weak);
    static Task<void> loadLearningHolding(std::weak_ptr<PaletteEngine> weak, SharedTask<LearningModel> loading,
                                          std::int64_t generation);
    using BuiltIndexes = std::pair<SearchIndex, ShortcutIndex>;
    static Task<void> rebuildIndexesHolding(std::weak_ptr<PaletteEngine> weak, std::int64_t generation,
                                            SharedTask<std::shared_ptr<BuiltIndexes>> building);
    Executor& worker() { return worker_ ? *worker_ : executor_; }
    void apply(const CatalogBuild& build, const CatalogTarget& target, bool checkedInstalledScript);
    // The model a run is recorded into: a copy of the current one once that
    // was handed out, whose holders must not see it change.
    LearningModel& learningToRecord();
    void replaceLearning(LearningModel model);
    static Task<Availability> availabilityHolding(std::weak_ptr<PaletteEngine> weak, std::vector<CommandKey> keys);
    const CubaseUITable* uiTable(const CubaseInstance& instance);
    void contentChanged();
    // Among the catalog's plug-ins of this name in any case, the first VST3,
    // else the first.
    const Plugin* pluginNamed(std::string_view name) const;
    static Task<FailedParts> writeScriptHolding(std::weak_ptr<PaletteEngine> weak, bool userInitiated,
                                                bool onlyIfOutdated);
    // One writer's place in the queue for the script file; `granted` once
    // the slot is handed to it.
    struct ScriptWriteTurn {
        CompletionSource<void> source;
        std::shared_ptr<bool> granted;
    };
    ScriptWriteTurn acquireScriptWrite();
    CommandIdMap visibleCommands() const;
    void startWatcher(const CatalogTarget& target, const CubasePreferenceFiles& files);
    // Moves the library's references and saves it, adding its failure to
    // `failed`; gives the move of the usage, which throws its own.
    SharedTask<std::optional<LearningModel>> applyMacroRenames(const std::vector<MacroRename>& renames,
                                                               FailedParts& failed);
    static Task<MenuMapStatus> buildMenuMapHolding(std::weak_ptr<PaletteEngine> weak);
    static Task<void> regenerateFromPalette(std::weak_ptr<PaletteEngine> weak);
    static Task<void> buildMenuMapFromPalette(std::weak_ptr<PaletteEngine> weak);
    SharedTask<std::optional<LearningModel>> moveUsage(const std::vector<MacroRename>& renames);
    std::optional<CommandManifest> ownManifest() const;
    EngineChange helloReceived(const ScriptHello& hello, bool isActivation);
    void byeReceived();
    void requestContextIfUnknown();
    bool hasTicketInFlight(ScriptProtocol::Op op) const;
    void startLaunchPings();
    void launchPingDue();
    void cubaseTerminated();
    std::vector<WantedHotKey> wantedHotKeys();
    bool isCubaseActive() const;
    void dueAccessibilityCheck();
    std::optional<CubaseStatus> currentCubaseStatus();
    // From "lang.cfg", lower-cased; read once per process.
    const std::optional<std::string>& cubaseLanguageCode(const CubaseInstance& instance);
    bool needsReload(const std::optional<ScriptHello>& loaded) const;
    Date wallNow() const;
    // "Build Menu Map" joins the index only where the desktop lets it work.
    SearchIndexFactory::MenuMapOffer menuMapOffer() const;
    BootClock::time_point monotonicNow() const { return clock_.monotonicNow(); }

    // Installed by the app.
    PaletteRequestHandler paletteRequestHandler_;
    std::weak_ptr<PalettePresenting> presenter_;
    AppHooks hooks_;

    // The state the palette reads.
    ContextSnapshot context_ = ContextSnapshot::empty();
    // Replaced on a change, never altered: holders of the shared values
    // keep reading theirs on any thread.
    std::shared_ptr<const Catalog> catalog_ = std::make_shared<const Catalog>(Catalog::empty());
    std::shared_ptr<const SearchIndex> searchIndex_;
    std::shared_ptr<const ShortcutIndex> shortcutIndex_ = std::make_shared<const ShortcutIndex>();
    MenuPaths menuPaths_;
    // Altered in place by a run only until it is handed out (see
    // learningToRecord()); replaced by every other change.
    std::shared_ptr<LearningModel> learning_ = std::make_shared<LearningModel>();
    mutable bool isLearningShared_ = false;
    std::int64_t insertSlotCount_;

    // The services, as built.
    const AppVariant variant_;
    const AppPaths paths_;
    const std::filesystem::path home_;
    const std::shared_ptr<HotKeyRegistering> hotKeys_;
    const std::shared_ptr<AccessibilityReading> accessibility_;
    const std::shared_ptr<CubaseMonitoring> monitor_;
    const EngineDependencies::FileWatcherFactory makeFileWatcher_;
    const std::shared_ptr<EngineScheduler> scheduler_;
    const std::shared_ptr<SystemServices> system_;
    const EngineDependencies::TemplateLoader loadTemplate_;
    const EngineDependencies::FileWriter writeFile_;
    const std::shared_ptr<const DirectoryListing> listing_;
    Executor& executor_;
    const std::shared_ptr<Executor> worker_;
    const Clock& clock_;
    const std::shared_ptr<ScriptLink> link_;
    const std::unique_ptr<UsageStore> usageStore_;
    const Log logger_{"engine"};

    // Status and observers.
    EngineStatus storedStatus_;
    EngineStatus publishedStatus_;
    EngineObservers observers_;

    // Documents.
    DocumentStore<Settings> settingsStore_;
    DocumentStore<Library> libraryStore_;
    DocumentStore<MacrosDocument> macroStore_;
    DocumentStore<ChainsDocument> chainStore_;
    DocumentStore<EngineStateDocument> engineState_;

    // Lifecycle.
    bool isStarted_ = false;
    // When the quit under way must be over, from its start.
    std::optional<BootClock::time_point> quitDeadline_;
    std::map<std::int64_t, SharedTask<void>> background_;
    std::int64_t nextBackgroundID_ = 0;

    // The script and the context.
    ContextAccumulator accumulator_;
    std::optional<AccessibilitySnapshot> lastAccessibility_;
    std::optional<ContextSnapshot> paletteContext_;
    std::optional<CommandManifest> loadedManifest_;
    bool isNotResponding_ = false;
    std::optional<BootClock::time_point> lastMessageTime_;
    std::optional<ScheduledAction> launchPingTimer_;
    std::optional<BootClock::time_point> launchPingDeadline_;
    // Cubase's interface language, read once per process.
    std::optional<std::pair<std::int32_t, std::optional<std::string>>> cubaseLanguage_;
    std::optional<BootClock::time_point> lastAccessibilityCheck_;
    TimerHandle accessibilityNotification_;
    bool installedWhileRunning_ = false;
    bool hasSeenScript_ = false;

    // The catalog.
    std::optional<CatalogTarget> catalogTarget_;
    std::int64_t catalogGeneration_ = 0;
    std::optional<SharedTask<void>> catalogLoad_;
    bool hasPluginCaches_ = true;
    std::optional<InstalledScript> installedScript_;
    std::int64_t indexGeneration_ = 0;
    std::unordered_map<CommandKey, Command> commandsByKey_;
    std::unordered_map<std::string, Plugin> pluginsByUID_;

    // The script file.
    bool isWritingScript_ = false;
    std::deque<ScriptWriteTurn> scriptWriteWaiters_;

    // Preference watching.
    std::unique_ptr<FileWatching> watcher_;
    std::optional<std::filesystem::path> watchedDirectory_;
    std::set<std::string> watchedNames_;

    // The menu map: where the last load looked, or the last build wrote.
    std::optional<std::filesystem::path> loadedMenuMapURL_;

    // Recording.
    std::optional<std::vector<MacroStep>> recordingSteps_;

    // Running.
    std::optional<LastRun> lastRun_;
    std::vector<std::shared_ptr<SequenceRun>> sequences_;
    std::optional<ProcessActivity> activity_;

    // Results and learning.
    std::map<std::string, EngineFix, std::less<>> toastFixes_;
    std::optional<SharedTask<void>> learningLoad_;
    std::int64_t learningGeneration_ = 0;
    std::optional<ScheduledAction> snapshotTimer_;

    // Hot keys.
    std::unordered_map<HotKeyID, KeyCombo> registeredHotKeys_;
    std::unordered_map<HotKeyID, HotKeyAttempt> hotKeyAttempts_;
    bool hotkeysSuspended_ = false;

    // Measurements.
    std::map<EngineTiming, TimingBuffer> timings_;
    TimingBuffer contextSnapshotTimings_;
};

}  // namespace vexmoor
