#pragma once

#include "PaletteCore/Async/Executor.hpp"
#include "PaletteCore/Async/Task.hpp"
#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Engine/PaletteRequest.hpp"
#include "PaletteCore/Presentation/PalettePresenting.hpp"
#include "PaletteCore/Ranking/Ranker.hpp"
#include "PaletteCore/Search/QueryParser.hpp"
#include "PaletteCore/Session/CatalogLookup.hpp"
#include "PaletteCore/Session/RowBehavior.hpp"
#include "PaletteCore/Session/SessionFacts.hpp"
#include "PaletteCore/Session/SessionMode.hpp"
#include "PaletteCore/Session/SessionRows.hpp"
#include "PaletteCore/Support/ISODate.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vexmoor {

// The palette's interaction logic without any window: requests to open,
// toggle or close and the window's input come in; a PaletteViewState for
// the window and calls on the engine go out. The app makes one for the
// life of the process and stops it at shutdown.
//
// Main thread only, not thread safe. Owned by a shared_ptr: the background
// work it starts (availability and slot questions, runs) belongs to the
// executor and holds the session weakly, so an answer that arrives after
// the session is gone does nothing. Every answer also carries the number of
// the opening it was asked for and is dropped once the palette has closed
// or opened again since.
//
// The class is split by concern over several sources: the core (opening,
// closing, engine changes, background work), selection, the mode stack and
// row building, the search and slash-command sections, and rendering.
class PaletteSession final : public PaletteControlling, public std::enable_shared_from_this<PaletteSession> {
public:
    using Clock = std::function<Date()>;

    // Registers the session's engine observer. `executor` runs the main
    // thread and must outlive the session and the work it starts. With a
    // `preparer` (a worker), the rankers' tables that a change makes stale
    // are made again there while the palette is closed; `preparer` must
    // not outlive `executor`.
    static std::shared_ptr<PaletteSession> make(std::shared_ptr<PaletteEngineAPI> engine,
                                                std::weak_ptr<PalettePresenting> presenter, Clock now,
                                                Executor& executor, Executor* preparer = nullptr);
    // Removes the engine observer when stop() has not: at once on the main
    // thread, otherwise through a task posted to it.
    ~PaletteSession() override;
    PaletteSession(const PaletteSession&) = delete;
    PaletteSession& operator=(const PaletteSession&) = delete;

    // From the engine's palette request handler.
    void handle(const PaletteRequest& request);
    // Every input of the window, in order.
    void handle(const PaletteInput& input) override;
    // At shutdown: closes the palette and ignores everything afterwards.
    void stop();

    // The last state handed to the presenter.
    const PaletteViewState& state() const { return state_; }
    bool isOpen() const { return isOpen_; }

    // A ranking asks for at most this many results.
    static constexpr std::size_t rankLimit = 50;
    // An availability question names at most this many commands.
    static constexpr std::size_t maxAvailabilityKeys = 40;
    // A row whose learning and query-memory points reach this is learned.
    static constexpr double learnedThreshold = 5.0;
    // The empty palette's recent items.
    static constexpr std::size_t maxRecents = 20;

    static PaletteRow::Icon icon(const SearchItem::Kind& kind, bool isFamily);
    // Vendor, category and format of a plug-in, joined by " · ".
    static std::string pluginDetail(const Plugin& plugin);

private:
    friend struct PaletteSessionInspector;  // the tests' view of the internals

    PaletteSession(std::shared_ptr<PaletteEngineAPI> engine, std::weak_ptr<PalettePresenting> presenter, Clock now,
                   Executor& executor, Executor* preparer);

    // --- Core --------------------------------------------------------------

    void open(const std::string& text);
    void close();
    void render();
    void engineDidChange(EngineChange change);
    // Runs `operation` on the main thread as a task of the executor.
    void spawn(Task<void> operation);
    std::vector<CommandKey> visibleCommandKeys() const;
    std::vector<CommandKey> openAvailabilityCandidates() const;
    void requestAvailability(const std::vector<CommandKey>& keys);
    void apply(const Availability& availability, const std::vector<CommandKey>& keys, std::int64_t opening);
    void requestSlotsIfShown();
    void refreshSlots();
    void didRefreshSlots(const std::optional<std::vector<SlotState>>& slots, std::int64_t opening);
    // The callers close the palette first.
    void runDetached(ExecutionRequest request);
    void runPinned(ExecutionRequest request);
    void runAgainPinned(const LastRun& lastRun);
    // Not started: the caller spawns it.
    Task<void> runAgainOperation(const LastRun& lastRun);
    void didFinishPinnedRun(bool affectingSlots, std::int64_t opening);
    // Built on first use after the catalog changed.
    const CatalogLookup& lookup();
    bool isLookupCurrent() const;
    // The cache of the rankers, brought up to date with the engine.
    RankerCache& rankerCache();
    // The engine's model while learning is on, else an empty one.
    std::shared_ptr<const LearningModel> rankedModel() const;
    // Whether the cache ranks over the engine's index and model.
    bool isRankerCacheCurrent() const;
    // Does the work of the next opening that does not wait for it, on a
    // later turn of the event loop: the rankers' cache brought up to date,
    // with the titles split and the tables of the current context made,
    // and the catalog lookup built.
    void prepareOpeningSoon();
    void prepareOpening();
    // The stale cache's successor, made on the preparer and handed back.
    void prepareRankerCacheAside();
    // Takes a cache made aside unless the engine has replaced what it was
    // made from, or the main thread made a current one meanwhile.
    void adoptRankerCache(std::shared_ptr<RankerCache> cache);

    // --- Row behaviours ----------------------------------------------------

    SessionFacts makeFacts();
    RowBehavior behavior(const RowModel& row, const SessionFacts& facts);
    std::vector<PanelAction> panelActions(const RowModel& row, const SessionFacts& facts);
    std::string categoryCompletion(std::string_view name) const;

    // --- Selection ---------------------------------------------------------

    // The stored sections, after the connection warning while it shows.
    std::vector<SectionModel> displayedSections() const;
    std::vector<RowModel> displayedRows() const;
    std::optional<RowModel> selectedRow() const;
    // False, leaving the selection, when no displayed row has the id.
    bool select(std::string_view id);
    void moveSelection(std::int64_t delta, bool wraps);

    // --- Key handling ------------------------------------------------------

    void handleKey(const PaletteKey& key);
    // Runs a key behaviour of the selected row; command alone keeps the
    // palette open.
    void activate(KeyModifiers modifiers);
    void runRow(std::int64_t number);
    void typeDigit(std::int64_t digit);
    bool separatesTypedDigit() const;
    void complete();
    void escape();
    void openActions();
    void toggleFavorite();
    void copyRow();
    void commandBackspace();
    void runSlotKey(SlotAction action);
    // The panel's row in the actions panel, the selected row otherwise.
    std::optional<RowModel> targetRow() const;
    void beep();
    // A change of the query by the session itself, echoed to the window.
    void changeQuery(std::string text);
    void toast(std::string_view id, Toast::Kind kind, std::string text);

    // --- Row operations and panel actions ----------------------------------

    void perform(const RowOperation& operation, bool keepsOpen);
    void saveMacro(const std::string& name);
    void runFix(WarningFix fix);
    void performPanelAction(PanelAction action);
    void submitInput(const InputPurpose& purpose);
    void unfold(const RowModel& row);
    void removeRows(const std::function<bool(const RowModel&)>& matches);
    void runSlotAction(SlotAction action, std::int64_t slot);
    // Edits the library through the engine; a failed save becomes a toast
    // and false (the engine's library is then as its file holds it).
    bool updateLibrary(const std::function<void(Library&)>& edit);
    std::string copyText(const RowModel& row) const;

    // --- Mode stack and row building ---------------------------------------

    void push(SessionMode mode, std::string query, std::optional<ModeFrame> restoring);
    void popFrame();
    void returnToRoot();
    void enterSlotPicker(PickerTarget target);
    void enterSlotManager(const std::string& filter);
    QueryParser parser() const;
    void queryDidChange();
    void selectTypedSlot(std::string_view text);
    void rebuildRows();
    std::optional<std::string> defaultSelectedRowID() const;
    Ranker& currentRanker();
    std::vector<RowModel> rank(std::string_view text, const SearchScope& scope, QueryFlavor flavor,
                               std::optional<std::string> learningQuery);
    // The row of one ranked result, as a ranking and a filtered list make it.
    RowModel rankedRow(const Ranker& ranker, const RankedResult& result, QueryFlavor flavor,
                       std::optional<std::string> learningQuery) const;

    // --- Search and empty-palette sections ---------------------------------

    std::vector<SectionModel> searchSections(const ParsedQuery& parsed);
    std::vector<SectionModel> emptyPaletteSections();
    std::vector<SectionModel> listSections(const std::vector<ItemRef>& refs, const std::string& text,
                                           const std::string& empty);
    std::optional<RowModel> itemRow(const ItemRef& ref, const SearchIndex& index, bool acceptsLateAvailability) const;
    RowModel runAgainRow(const LastRun& run, const SearchIndex& index) const;
    RowModel appActionRow(AppAction action) const;

    // --- Slash-command, category, key-binding and slot sections ------------

    std::vector<SectionModel> commandSections(const SlashCommand& command, const std::string& argument);
    std::vector<SectionModel> categorySections(const std::string& argument);
    SectionModel categoryList(const std::vector<std::string>& names, const SearchIndex& index) const;
    std::vector<SectionModel> keyBindingSections(const std::string& text) const;
    std::vector<SectionModel> freeKeySections(const std::string& text) const;
    std::vector<RowModel> slotRows() const;
    std::vector<RowModel> managerRows() const;
    std::vector<RowModel> actionRows(const RowModel& row);
    RowModel slotCommandRow(SlotAction action, std::int64_t slot) const;

    // --- Rendering ---------------------------------------------------------

    PaletteViewState makeState();
    std::vector<FooterHint> footerHints(const RowModel& row, const RowBehavior& behavior, const SessionFacts& facts);
    PaletteRow render(const RowModel& row, const RowBehavior& behavior, const SessionFacts& facts,
                      const std::unordered_set<ItemRef>& favorites);
    PaletteMode paletteMode() const;
    std::string placeholder() const;
    std::string entryTitle() const;
    std::optional<std::string> progress() const;
    ContextBar contextBar() const;
    std::optional<std::string> subtitle(const ItemRow& item) const;
    std::optional<std::string> detail(const ItemRow& item);
    std::optional<std::string> shortcutText(const CommandKey& key);
    static std::optional<std::string> slotSubtitle(const SlotState& slot);

    // --- Stored state ------------------------------------------------------

    const std::shared_ptr<PaletteEngineAPI> engine_;
    const std::weak_ptr<PalettePresenting> presenter_;
    const Clock now_;
    Executor& executor_;
    Executor* const preparer_;

    PaletteViewState state_;
    bool isOpen_ = false;
    SessionMode mode_;
    std::vector<ModeFrame> stack_;
    std::string query_;
    std::int64_t queryRevision_ = 0;
    std::vector<SectionModel> sections_;  // without the warning row
    std::optional<std::string> selectedRowID_;
    bool isPinned_ = false;
    std::optional<ConnectionState> shownWarning_;
    ContextSnapshot openSnapshot_;
    ContextSnapshot liveContext_;
    std::int64_t openingID_ = 0;
    std::unordered_set<CommandKey> availabilityRequested_;
    std::unordered_set<ItemRef> availabilityDisabled_;
    bool availabilityReliable_ = false;
    bool slotsRequested_ = false;
    std::vector<ItemRef> previousSuggestions_;  // kept across openings
    struct TypedDigit {
        std::int64_t value = 0;
        Date date;
    };
    std::optional<TypedDigit> digitBuffer_;
    std::optional<Ranker> lastRanker_;
    std::string lastSearchText_;  // kept across openings

    std::optional<CatalogLookup> lookupCache_;  // kept across openings
    std::shared_ptr<const Catalog> lookupCatalog_;  // what the lookup was built from
    // The rankers' tables over the engine's shared index and learning
    // model, kept across openings until the engine holds another of them.
    std::shared_ptr<RankerCache> rankerCache_;
    // What is ranked with while learning is off: one value, so that the
    // cache sees no change from one ranking to the next.
    const std::shared_ptr<const LearningModel> noLearning_ = std::make_shared<const LearningModel>();
    bool openingPreparationPosted_ = false;
    std::function<void()> removeObserver_;
    // Spawned tasks that have not finished, by id.
    std::set<std::int64_t> tasks_;
    std::int64_t nextTaskID_ = 0;
    bool isStopped_ = false;
};

}  // namespace vexmoor
