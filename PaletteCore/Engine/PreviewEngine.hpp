#pragma once

#include "PaletteCore/Async/CompletionSource.hpp"
#include "PaletteCore/Engine/EngineObservers.hpp"
#include "PaletteCore/Engine/PaletteEngineAPI.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace vexmoor {

// The engine interface in memory, without Cubase, ports, files or hot keys,
// for previews and for driving the palette session and the windows in
// isolation. Every value it reports is a preset its user sets (setting one
// notifies nobody: call notify() for that); every action is recorded or
// answered at once from a preset. No program of the product creates one.
//
// Where it differs from the engine: notify() also delivers an empty change
// set; edits always notify, whether or not they changed anything; deleting
// an unknown macro or chain is no error; a recorded macro keeps its name as
// given; buildMenuMap() changes nothing; only scriptRequest() and
// sendRawSysEx() fail (notConnected), unless a save error or a failure is
// preset.
// Notifications follow the engine's rule: tokens from one counter, the
// observers present when a notification starts, in ascending token order.
//
// For tests of callers that wait: a held asynchronous requirement answers
// only when released, and a preset save error makes every save fail as the
// engine's saves do. Main thread only; not thread safe.
class PreviewEngine final : public PaletteEngineAPI {
public:
    // The asynchronous requirements, each of which can be held.
    enum class Call {
        availability,
        refreshSlots,
        run,
        runAgain,
        saveInsertsAsChain,
        installScript,
        regenerate,
        optimizeHotCommands,
        buildMenuMap,
        openMIDIRemoteManager,
        ping,
        scriptRequest,
    };

    PreviewEngine();

    // --- Presets (read through the interface) ------------------------------

    void setStatus(EngineStatus status) { status_ = std::move(status); }
    void setContext(ContextSnapshot context) { context_ = std::move(context); }
    // These five rebuild the indexes.
    void setCatalog(Catalog catalog);
    void setMenuPaths(MenuPaths paths);
    void setLibrary(Library library);
    void setMacros(std::vector<UserMacro> macros);
    void setChains(std::vector<PluginChain> chains);
    void setLearning(LearningModel learning) { learning_ = std::make_shared<const LearningModel>(std::move(learning)); }
    void setSettings(Settings settings) { settings_ = std::move(settings); }
    // Taken as given, not capped as a hello's count would be.
    void setInsertSlotCount(std::int64_t count) { insertSlotCount_ = count; }
    void setLastRun(std::optional<LastRun> run) { lastRun_ = std::move(run); }
    void setSequence(std::optional<SequenceProgress> sequence) { sequence_ = std::move(sequence); }
    void setRecordingSteps(std::optional<std::vector<MacroStep>> steps) { recordingSteps_ = std::move(steps); }
    void setStats(EngineStats stats) { stats_ = std::move(stats); }
    void setCubaseScreenFrame(std::optional<ScreenRect> frame) { cubaseScreenFrame_ = frame; }
    // What availability(of:) answers, whatever it is asked.
    const Availability& availabilityResult() const { return availabilityResult_; }
    void setAvailabilityResult(Availability result) { availabilityResult_ = std::move(result); }
    // What every run answers.
    const ExecutionOutcome& runOutcome() const { return runOutcome_; }
    void setRunOutcome(ExecutionOutcome outcome) { runOutcome_ = std::move(outcome); }
    // What every script write (install, regenerate, optimize) answers as
    // the parts of its work that failed.
    void setFailedParts(FailedParts failed) { failedParts_ = std::move(failed); }
    // Every operation that would write a user document throws this, as the
    // engine's saves do, leaving the document unchanged and notifying
    // nothing; so does clearing the learning, after it cleared and
    // notified. Null lets saves succeed.
    void setSaveError(std::exception_ptr error) { saveError_ = std::move(error); }

    // --- What was asked of it, in order ------------------------------------

    const std::vector<ExecutionRequest>& runs() const { return runs_; }
    // App actions performed, quit() included.
    const std::vector<AppAction>& performedActions() const { return performedActions_; }
    const std::vector<ItemRef>& editedInSettings() const { return editedInSettings_; }
    const std::vector<EngineFix>& performedFixes() const { return performedFixes_; }
    std::int64_t cancelledSequences() const { return cancelledSequences_; }
    // The last value passed to setHotkeysSuspended().
    bool hotkeysSuspended() const { return hotkeysSuspended_; }

    // --- Driving the observers ---------------------------------------------

    // Calls every change observer once with `change`, an empty one too.
    void notify(EngineChange change);
    // Calls every script-message observer once with `message`.
    void emit(const ScriptMessage& message);

    // --- Held calls --------------------------------------------------------

    // Later calls of the requirement wait until released. A held call does
    // nothing before its release, except that a run is recorded in `runs`
    // at once; released, it answers from the presets of that moment. A call
    // still waiting when the engine goes away fails with BrokenPromise.
    void hold(Call call);
    // Later calls answer at once; those waiting go on waiting.
    void stopHolding(Call call);
    std::size_t waitingCalls(Call call) const;
    // Lets the oldest waiting call of the requirement go on, on a later turn
    // of its executor; false when none waits.
    bool release(Call call);
    // Stops every hold and lets every waiting call go on; a test's end
    // calls it so no waiting request keeps its caller alive.
    void releaseAll();
    // Later calls of the requirement throw `error` once they go on (after
    // any hold); null lets them answer again.
    void setFailure(Call call, std::exception_ptr error);

    // --- PaletteEngineAPI --------------------------------------------------

    ObserverToken addObserver(ChangeHandler handler) override;
    void removeObserver(ObserverToken token) override;
    const PaletteRequestHandler& paletteRequestHandler() const override { return paletteRequestHandler_; }
    void setPaletteRequestHandler(PaletteRequestHandler handler) override;

    const EngineStatus& status() override { return status_; }
    const ContextSnapshot& context() const override { return context_; }
    const Catalog& catalog() const override { return *catalog_; }
    const SearchIndex& searchIndex() const override { return *searchIndex_; }
    const ShortcutIndex& shortcutIndex() const override { return *shortcutIndex_; }
    const MenuPaths& menuPaths() const override { return menuPaths_; }
    const LearningModel& learning() const override { return *learning_; }
    std::shared_ptr<const Catalog> sharedCatalog() const override { return catalog_; }
    std::shared_ptr<const SearchIndex> sharedSearchIndex() const override { return searchIndex_; }
    std::shared_ptr<const ShortcutIndex> sharedShortcutIndex() const override { return shortcutIndex_; }
    std::shared_ptr<const LearningModel> sharedLearning() const override { return learning_; }
    const Settings& settings() const override { return settings_; }
    const Library& library() const override { return library_; }
    const std::vector<UserMacro>& macros() const override { return macros_; }
    const std::vector<PluginChain>& chains() const override { return chains_; }
    std::int64_t insertSlotCount() const override { return insertSlotCount_; }
    const std::optional<LastRun>& lastRun() const override { return lastRun_; }
    std::optional<SequenceProgress> sequence() const override { return sequence_; }
    const std::optional<std::vector<MacroStep>>& recordingSteps() const override { return recordingSteps_; }
    EngineStats stats() const override { return stats_; }
    std::optional<ScreenRect> cubaseScreenFrame() const override { return cubaseScreenFrame_; }

    ContextSnapshot captureContext() override { return context_; }
    ContextSnapshot readContext() override { return context_; }
    Task<Availability> availability(std::vector<CommandKey> commands) override;
    // The context's slots, never nothing.
    Task<std::optional<std::vector<SlotState>>> refreshSlots() override;

    Task<ExecutionOutcome> run(ExecutionRequest request) override;
    Task<std::optional<ExecutionOutcome>> runAgain() override;
    void cancelSequence() override { ++cancelledSequences_; }

    void updateSettings(const std::function<void(Settings&)>& edit) override;
    void updateLibrary(const std::function<void(Library&)>& edit) override;
    // Moves a macro with the same id to the end.
    void saveMacro(UserMacro macro) override;
    void deleteMacro(UUID id) override;
    void saveChain(PluginChain chain) override;
    void deleteChain(UUID id) override;
    // The uids of the context's insert slots that hold a named plug-in.
    Task<PluginChain> saveInsertsAsChain(std::string name) override;

    void startMacroRecording() override;
    // Notifies `content` (when a macro was made) before `recording`.
    std::optional<UserMacro> finishMacroRecording(std::string name) override;
    void cancelMacroRecording() override;

    void clearLearning() override;
    void exportProfile(const std::filesystem::path&, bool) override {}
    void importProfile(const std::filesystem::path&) override {}

    HotkeyCheck checkHotkey(KeyCombo combo) override;
    void setHotkeysSuspended(bool suspended) override { hotkeysSuspended_ = suspended; }

    Task<FailedParts> installScript() override;
    Task<FailedParts> regenerate(bool install) override;
    Task<FailedParts> optimizeHotCommands() override;
    // Counts the menu paths and the catalog's commands; the status keeps
    // whatever menu map it had.
    Task<MenuMapStatus> buildMenuMap() override;
    Task<void> openMIDIRemoteManager() override;
    // The status's loaded script.
    Task<std::optional<ScriptHello>> ping() override;
    Task<std::vector<ScriptMessage>> scriptRequest(ScriptRequest request, Duration timeout) override;
    void sendRawSysEx(std::span<const std::uint8_t> bytes, bool force) override;
    ObserverToken addScriptMessageObserver(ScriptMessageHandler handler) override;

    void requestAccessibility() override {}
    void openAccessibilitySettings() override {}
    void setLaunchAtLogin(bool enabled) override;
    void openDataFolder() override {}
    void perform(AppAction action) override { performedActions_.push_back(action); }
    void openSettings(const ItemRef& editing) override { editedInSettings_.push_back(editing); }
    void perform(const EngineFix& fix) override { performedFixes_.push_back(fix); }
    void quit() override { performedActions_.push_back(AppAction::quit); }

private:
    void rebuildIndexes();
    // The preset save error, before a user document changes.
    void throwSaveError() const;
    void storeMacro(UserMacro macro);
    void storeChain(PluginChain chain);
    // Returns at once unless the requirement is held.
    Task<void> waitIfHeld(Call call);

    PaletteRequestHandler paletteRequestHandler_;
    EngineStatus status_;
    ContextSnapshot context_;
    // Replaced, never altered: holders of the shared values keep theirs.
    std::shared_ptr<const Catalog> catalog_ = std::make_shared<const Catalog>();
    std::shared_ptr<const SearchIndex> searchIndex_;
    std::shared_ptr<const ShortcutIndex> shortcutIndex_;
    MenuPaths menuPaths_;
    std::shared_ptr<const LearningModel> learning_ = std::make_shared<const LearningModel>();
    Settings settings_;
    Library library_;
    std::vector<UserMacro> macros_;
    std::vector<PluginChain> chains_;
    std::int64_t insertSlotCount_ = defaultInsertSlotCount;
    std::optional<LastRun> lastRun_;
    std::optional<SequenceProgress> sequence_;
    std::optional<std::vector<MacroStep>> recordingSteps_;
    EngineStats stats_;
    std::optional<ScreenRect> cubaseScreenFrame_;
    Availability availabilityResult_;
    ExecutionOutcome runOutcome_ = ExecutionOutcome::done();
    FailedParts failedParts_;
    std::exception_ptr saveError_;

    std::vector<ExecutionRequest> runs_;
    std::vector<AppAction> performedActions_;
    std::vector<ItemRef> editedInSettings_;
    std::vector<EngineFix> performedFixes_;
    std::int64_t cancelledSequences_ = 0;
    bool hotkeysSuspended_ = false;

    EngineObservers observers_;
    std::set<Call> held_;
    std::map<Call, std::deque<CompletionSource<void>>> waiting_;
    std::map<Call, std::exception_ptr> failures_;
};

}  // namespace vexmoor
