#pragma once

#include "PaletteCore/Async/Executor.hpp"
#include "PaletteCore/Async/Task.hpp"
#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Engine/EngineChange.hpp"
#include "PaletteCore/Engine/EngineFix.hpp"
#include "PaletteCore/Engine/EngineStats.hpp"
#include "PaletteCore/Engine/EngineStatus.hpp"
#include "PaletteCore/Engine/ExecutionOutcome.hpp"
#include "PaletteCore/Engine/ExecutionRequest.hpp"
#include "PaletteCore/Engine/PaletteRequest.hpp"
#include "PaletteCore/Learning/LearningModel.hpp"
#include "PaletteCore/Model/ContextSnapshot.hpp"
#include "PaletteCore/Model/KeyCombo.hpp"
#include "PaletteCore/Model/PluginChain.hpp"
#include "PaletteCore/Model/UserMacro.hpp"
#include "PaletteCore/Persistence/Library.hpp"
#include "PaletteCore/Persistence/Settings.hpp"
#include "PaletteCore/Presentation/ScreenRect.hpp"
#include "PaletteCore/Protocol/ScriptMessage.hpp"
#include "PaletteCore/Protocol/ScriptRequest.hpp"
#include "PaletteCore/Ranking/Ranker.hpp"
#include "PaletteCore/Search/SearchIndex.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteCore/Shortcuts/HotkeyValidator.hpp"
#include "PaletteCore/Shortcuts/ShortcutIndex.hpp"
#include "PaletteCore/Support/UUID.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexmoor {

// The one way the palette, the windows and the control socket reach the
// engine. Two classes implement it: the app's engine and the in-memory
// preview engine. Callers share one instance through a shared_ptr.
//
// Main thread only: every member is called there, asynchronous members
// resume their callers there, and every handler is called there,
// synchronously from the engine's own work; a handler may call back in
// (read `status`, remove itself). Across a `co_await` the engine's state may
// have changed.
//
// Errors: link and connection failures throw PaletteError with their code;
// the engine's own failures throw EngineError; document saves throw
// PersistenceError. Members that edit a user document apply the edit in
// memory and notify it even when saving fails, then throw the save error:
// callers keep the new state and report the error.
//
// Members are declared in the interface's fixed order; implementations list
// them the same way.
class PaletteEngineAPI {
public:
    using ChangeHandler = std::function<void(EngineChange)>;
    using ScriptMessageHandler = std::function<void(const ScriptMessage&)>;
    // Empty means absent.
    using PaletteRequestHandler = std::function<void(const PaletteRequest&)>;
    using MenuPaths = SearchIndexFactory::MenuPaths;
    using Duration = Executor::Duration;
    // The parts of a job that failed while the rest of it was done (a cache
    // or a record not saved), one sentence each in the user's words, each
    // once; empty when all of it was done.
    using FailedParts = std::vector<std::string>;

    // Insert slots per track before any hello, and whenever the hello
    // reports none or fewer than 1.
    static constexpr std::int64_t defaultInsertSlotCount = 16;
    // The highest slot a request can address. A hello reporting more is
    // taken as this many: a larger count would have the palette build
    // millions of slot rows.
    static constexpr std::int64_t maxInsertSlotCount = 127;
    // `availability(of:)` examines at most this many commands.
    static constexpr std::size_t maxAvailabilityCommands = 40;
    // Reading the context pings a script that has been silent this long.
    static constexpr std::chrono::seconds quietScriptInterval{30};
    // `status` checks the Accessibility trust again after this long.
    static constexpr std::chrono::seconds accessibilityRecheckInterval{1};
    // `exportProfile` carries at most this many of the last usage events.
    static constexpr std::size_t maxExportedUsageEvents = 20000;
    // A script request waits at least this long, plus the second figure for
    // each request queued before it.
    static constexpr std::chrono::milliseconds requestBaseTimeout{1500};
    static constexpr std::chrono::milliseconds requestTimeoutPerQueued{400};

    // The insert-slot count for the value a hello reports.
    static std::int64_t effectiveInsertSlotCount(std::optional<std::int64_t> reported);
    // How long a script request may take: the longer of the caller's
    // time-out and the queue's allowance.
    static Duration requestTimeout(Duration requested, std::size_t queuedBefore);

    virtual ~PaletteEngineAPI() = default;

    // --- Observers ---------------------------------------------------------

    // Registers for every later change notification. Tokens of both kinds
    // come from one counter (1, 2, 3, ...); a notification goes to the
    // tokens registered when it starts, in ascending order, skipping those
    // removed meanwhile and not calling those added meanwhile; an empty
    // change set is never delivered.
    virtual ObserverToken addObserver(ChangeHandler handler) = 0;
    // Takes the token out of both tables; an unknown token is ignored.
    virtual void removeObserver(ObserverToken token) = 0;

    // Set once by the app to the palette side. The engine hands it `toggle`
    // on each press of the palette hot key; while absent those are dropped.
    virtual const PaletteRequestHandler& paletteRequestHandler() const = 0;
    virtual void setPaletteRequestHandler(PaletteRequestHandler handler) = 0;

    // --- State (references stay valid until the engine next changes) -------

    // Re-checks the Accessibility trust when the last check is at least
    // `accessibilityRecheckInterval` old; a change shows in the value at
    // once and is announced later, never from inside this call.
    virtual const EngineStatus& status() = 0;
    virtual const ContextSnapshot& context() const = 0;
    // Empty until the first load completes.
    virtual const Catalog& catalog() const = 0;
    // Rebuilt whenever the catalog, macros, chains or library change.
    virtual const SearchIndex& searchIndex() const = 0;
    virtual const ShortcutIndex& shortcutIndex() const = 0;
    // Menu titles from the menu bar down, per mapped command; empty without
    // a menu map.
    virtual const MenuPaths& menuPaths() const = 0;
    virtual const LearningModel& learning() const = 0;
    // The catalog, the indexes and the learning model as shared values, for
    // work that reads them off the main thread or keeps them: the engine
    // replaces such a value on a change and never alters one it handed out,
    // so a holder may read it on any thread, and an unchanged pointer means
    // an unchanged value. Each is the value its reference member gives.
    virtual std::shared_ptr<const Catalog> sharedCatalog() const = 0;
    virtual std::shared_ptr<const SearchIndex> sharedSearchIndex() const = 0;
    virtual std::shared_ptr<const ShortcutIndex> sharedShortcutIndex() const = 0;
    virtual std::shared_ptr<const LearningModel> sharedLearning() const = 0;
    virtual const Settings& settings() const = 0;
    virtual const Library& library() const = 0;
    virtual const std::vector<UserMacro>& macros() const = 0;
    virtual const std::vector<PluginChain>& chains() const = 0;
    // `effectiveInsertSlotCount` of the last hello; a change is notified
    // as `context`.
    virtual std::int64_t insertSlotCount() const = 0;
    // The last successful run that can be repeated.
    virtual const std::optional<LastRun>& lastRun() const = 0;
    // The most recently started sequence that still runs.
    virtual std::optional<SequenceProgress> sequence() const = 0;
    // Absent while not recording; empty right after recording starts.
    virtual const std::optional<std::vector<MacroStep>>& recordingSteps() const = 0;
    virtual EngineStats stats() const = 0;
    // Where the palette opens: the frame of the Cubase main window it opens
    // over, absent when there is none.
    virtual std::optional<ScreenRect> cubaseScreenFrame() const = 0;

    // --- Context -----------------------------------------------------------

    // Refreshes the window information, takes a fresh snapshot, pings a
    // quiet script without waiting, notifies `context`, and keeps the
    // snapshot as the one the palette opened under. Called when it opens.
    virtual ContextSnapshot captureContext() = 0;
    // As captureContext(), without the window refresh and without replacing
    // the palette's opening context.
    virtual ContextSnapshot readContext() = 0;
    // Which of the commands Cubase's menus show disabled now: at most
    // `maxAvailabilityCommands` distinct ones with a menu path, in the given
    // order. Availability::unknown() unless exactly one Cubase runs in
    // front, Accessibility is trusted, its language is known and one of the
    // commands has a menu path.
    virtual Task<Availability> availability(std::vector<CommandKey> commands) = 0;
    // The context's slots after the script answered; absent when not
    // connected or when the request failed.
    virtual Task<std::optional<std::vector<SlotState>>> refreshSlots() = 0;

    // --- Running -----------------------------------------------------------

    // Runs `request.clampedTimes()` times. Never throws, cancellation
    // included: every failure is an outcome, and the engine shows the
    // result notice itself.
    virtual Task<ExecutionOutcome> run(ExecutionRequest request) = 0;
    // Absent, running nothing, without a last run, when it replaced a given
    // slot's plug-in, or when its item can no longer run again.
    virtual Task<std::optional<ExecutionOutcome>> runAgain() = 0;
    // Every running sequence ends `cancelled`; nothing when none runs.
    virtual void cancelSequence() = 0;

    // --- User documents (apply, save, notify) --------------------------------
    // A save that fails leaves the document as its file holds it, notifies
    // nothing and throws the save error.

    // Notifies `settings` only when the edit changed something.
    virtual void updateSettings(const std::function<void(Settings&)>& edit) = 0;
    // Notifies `library` only when the edit changed something.
    virtual void updateLibrary(const std::function<void(Library&)>& edit) = 0;
    // Replaces the macro with the same id, or appends it; notifies `content`.
    virtual void saveMacro(UserMacro macro) = 0;
    // EngineError::notFound, notifying nothing, when no macro has the id.
    virtual void deleteMacro(UUID id) = 0;
    virtual void saveChain(PluginChain chain) = 0;
    virtual void deleteChain(UUID id) = 0;
    // The selected track's occupied slots, in slot order, saved as a new
    // chain. Throws the connection's or the request's code, or EngineError
    // pluginNotFound or noInserts.
    virtual Task<PluginChain> saveInsertsAsChain(std::string name) = 0;

    // --- Macro recording ---------------------------------------------------

    // Starts afresh with no steps; notifies `recording`.
    virtual void startMacroRecording() = 0;
    // Absent when not recording or when nothing was recorded; otherwise the
    // saved macro. A name that is only white space becomes "Macro %d".
    virtual std::optional<UserMacro> finishMacroRecording(std::string name) = 0;
    virtual void cancelMacroRecording() = 0;

    // --- Learning and profiles ---------------------------------------------

    // Resets the model and notifies `learning`, then clears the stored log
    // and snapshot, throwing that clearing's error.
    virtual void clearLearning() = 0;
    // Written atomically with mode 0600; with usage, up to
    // `maxExportedUsageEvents` of the last events.
    virtual void exportProfile(const std::filesystem::path& file, bool includeUsage) = 0;
    // Decoding errors are thrown before anything changes; then notifies
    // `settings`, `library` and `content` together.
    virtual void importProfile(const std::filesystem::path& file) = 0;

    // --- Hot keys ----------------------------------------------------------

    // No side effects.
    virtual HotkeyCheck checkHotkey(KeyCombo combo) = 0;
    virtual void setHotkeysSuspended(bool suspended) = 0;

    // --- Script ------------------------------------------------------------

    // Throws catalogMissing, documentsDenied or EngineError::scriptGeneration.
    // The script writers answer the parts of their work that failed.
    virtual Task<FailedParts> installScript() = 0;
    // Reparses Cubase's files past the cache; with `install`, first throws
    // EngineError::scriptNotInstalledYet when the script was never installed.
    virtual Task<FailedParts> regenerate(bool install) = 0;
    virtual Task<FailedParts> optimizeHotCommands() = 0;
    // Maps the catalog's commands to Cubase's menus; notifies `catalog`.
    virtual Task<MenuMapStatus> buildMenuMap() = 0;
    virtual Task<void> openMIDIRemoteManager() = 0;
    // Absent when no Cubase runs or no pong arrives in time.
    virtual Task<std::optional<ScriptHello>> ping() = 0;
    // The script's messages for one request, in arrival order. Times out
    // after `requestTimeout(timeout, queued)`. When the request fails after
    // an `error` reply, the replies are returned instead of an error.
    virtual Task<std::vector<ScriptMessage>> scriptRequest(ScriptRequest request, Duration timeout) = 0;
    // One raw frame; EngineError::invalidSysEx or tagInUse, a connection
    // code unless `force`.
    virtual void sendRawSysEx(std::span<const std::uint8_t> bytes, bool force) = 0;
    // Registers for every script message, after the engine applied it and
    // notified what it changed. Same counter and rules as addObserver().
    virtual ObserverToken addScriptMessageObserver(ScriptMessageHandler handler) = 0;

    // --- System ------------------------------------------------------------

    virtual void requestAccessibility() = 0;
    virtual void openAccessibilitySettings() = 0;
    // Stores the resulting state in the status; on failure stores the
    // system's state, republishes and throws.
    virtual void setLaunchAtLogin(bool enabled) = 0;
    virtual void openDataFolder() = 0;
    virtual void perform(AppAction action) = 0;
    // Nothing when the app has not offered an editor.
    virtual void openSettings(const ItemRef& editing) = 0;
    virtual void perform(const EngineFix& fix) = 0;
    // Stops the engine and ends the application; nothing may be called after.
    virtual void quit() = 0;
};

}  // namespace vexmoor
