/*
 * Runs the core of the palette session: opening and closing, routing requests and window input,
 * reacting to engine changes, and starting background work. Each background task is wrapped by
 * answer or thenFinish, so it holds the session only weakly and reports back just while the
 * session lives. The callbacks then drop results that arrive while closed or whose opening number
 * no longer equals openingID_. spawn keeps each task's id in tasks_ until it finishes. open resets
 * the per-opening state, presents the query at once, then builds rows, renders, and asks for
 * availability and slots.
 */
#include "PaletteCore/Session/PaletteSession.hpp"

#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Support/Overloaded.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>
#include <utility>

namespace vexmoor {
namespace {

// Awaits `work` while keeping the engine that runs it alive, then hands the
// result to the session if it still exists.
template <class T, class Deliver>
Task<void> answer([[maybe_unused]] std::shared_ptr<PaletteEngineAPI> engine, Task<T> work, std::weak_ptr<PaletteSession> session,
                  Deliver deliver) {
    // The unused engine parameter holds a reference for the coroutine's whole life, so the engine
    // outlives work even after the session is gone.
    T result = co_await std::move(work);
    if (auto alive = session.lock()) deliver(*alive, std::move(result));
}

// Awaits `work`, whatever it throws, then calls `finish` on the session if
// it still exists.
template <class Finish>
Task<void> thenFinish(Task<void> work, std::weak_ptr<PaletteSession> session, Finish finish) {
    // Exceptions are swallowed so that finish still runs; for example, spawn's tasks_ entry is
    // erased even when a run throws.
    try {
        co_await std::move(work);
    } catch (...) {
    }
    if (auto alive = session.lock()) finish(*alive);
}

Task<void> runIgnoringOutcome(std::shared_ptr<PaletteEngineAPI> engine, ExecutionRequest request) {
    co_await engine->run(std::move(request));
}

Task<void> runAgainTask(std::shared_ptr<PaletteEngineAPI> engine, LastRun lastRun) {
    // When the engine still holds this very run, its own runAgain replays it; otherwise a copy of
    // the saved request is run, marked with the runAgain origin.
    if (engine->lastRun() == lastRun) {
        co_await engine->runAgain();
        co_return;
    }
    ExecutionRequest request = lastRun.request;
    request.origin = ExecutionRequest::Origin::runAgain();
    co_await engine->run(std::move(request));
}

// Runs of plug-ins, chains and slot actions change the slots, unless a
// plug-in only processed the selected audio.
bool affectsSlots(const ExecutionRequest& request) {
    // Example: a plug-in run with processAudio set returns false, so a pinned run of it does not
    // refresh the slots.
    const ItemRef::Kind kind = request.ref.kind();
    return (kind == ItemRef::Kind::plugin || kind == ItemRef::Kind::chain || kind == ItemRef::Kind::slot) &&
           !request.processAudio;
}

}  // namespace

std::shared_ptr<PaletteSession> PaletteSession::make(std::shared_ptr<PaletteEngineAPI> engine,
                                                     std::weak_ptr<PalettePresenting> presenter, Clock now,
                                                     Executor& executor, Executor* preparer) {
    // Plain new, because make_shared cannot reach the private constructor.
    std::shared_ptr<PaletteSession> session(
        new PaletteSession(std::move(engine), std::move(presenter), std::move(now), executor, preparer));
    std::weak_ptr<PaletteSession> weak = session;
    // The observer captures the session weakly, so the engine's observer list does not keep the
    // session alive.
    const ObserverToken token = session->engine_->addObserver([weak](EngineChange change) {
        if (auto alive = weak.lock()) alive->engineDidChange(change);
    });
    // Holds its own engine reference and the token; run by stop() or the destructor.
    session->removeObserver_ = [engine = session->engine_, token] { engine->removeObserver(token); };
    // Whatever the engine holds already is ready before the first opening.
    session->prepareOpeningSoon();
    return session;
}

PaletteSession::PaletteSession(std::shared_ptr<PaletteEngineAPI> engine, std::weak_ptr<PalettePresenting> presenter,
                               Clock now, Executor& executor, Executor* preparer)
    : engine_(std::move(engine)),
      presenter_(std::move(presenter)),
      now_(std::move(now)),
      executor_(executor),
      preparer_(preparer) {}

PaletteSession::~PaletteSession() {
    // Empty once stop() has run, because stop() exchanges it for nullptr.
    if (!removeObserver_) return;
    if (executor_.isCurrent())
        removeObserver_();
    else
        executor_.post(std::move(removeObserver_));
}

void PaletteSession::handle(const PaletteRequest& request) {
    // After stop() every request is ignored.
    if (isStopped_) return;
    switch (request.kind) {
        case PaletteRequest::Kind::close:
            close();
            return;
        case PaletteRequest::Kind::toggle:
            if (isOpen_)
                close();
            else
                open("");
            return;
        case PaletteRequest::Kind::open:
            break;
    }
    // An open request while closed opens with its text; while open, it falls through below.
    if (!isOpen_) {
        open(request.text);
        return;
    }
    // Already open: the same opening shows the new text at the root.
    returnToRoot();
    query_ = request.text;
    ++queryRevision_;
    queryDidChange();
    state_ = makeState();
    // present rather than update, so the window is shown again with the current screen frame.
    if (auto presenter = presenter_.lock()) presenter->present(state_, engine_->cubaseScreenFrame());
}

void PaletteSession::handle(const PaletteInput& input) {
    if (!isOpen_ || isStopped_) return;
    std::visit(Overloaded{
                   [&](const PaletteInput::TextChanged& c) {
                       // Identical text is ignored, so no query change or render happens.
                       if (c.text == query_) return;
                       query_ = c.text;
                       queryDidChange();
                       render();
                   },
                   [&](const PaletteInput::Key& c) {
                       handleKey(c.key);
                       render();
                   },
                   [&](const PaletteInput::RowClicked& c) {
                       select(c.id);
                       render();
                   },
                   [&](const PaletteInput::RowDoubleClicked& c) {
                       // Activates only a row that select found, with no modifiers.
                       if (!select(c.id)) return;
                       activate({});
                       render();
                   },
                   // Toast buttons belong to the engine.
                   [&](const PaletteInput::ToastAction&) {},
                   [&](const PaletteInput::ResignedKey&) {
                       // Losing key focus closes unless a pinned run is keeping the palette up;
                       // render() does nothing once closed.
                       if (!isPinned_) close();
                       render();
                   },
               },
               input.value());
}

void PaletteSession::stop() {
    close();
    // Cleared by exchange so the destructor will not remove the observer a second time.
    if (removeObserver_) std::exchange(removeObserver_, nullptr)();
    isStopped_ = true;
}

void PaletteSession::open(const std::string& text) {
    // A new opening number makes answers to earlier openings be dropped.
    ++openingID_;
    const ContextSnapshot snapshot = engine_->captureContext();
    openSnapshot_ = snapshot;
    // openSnapshot_ stays as captured here, while liveContext_ follows later engine context
    // changes.
    liveContext_ = snapshot;
    availabilityRequested_.clear();
    availabilityDisabled_.clear();
    availabilityReliable_ = false;
    slotsRequested_ = false;
    digitBuffer_.reset();
    isPinned_ = false;
    stack_.clear();
    mode_ = SessionMode::search(QueryFlavor::plain());
    selectedRowID_.reset();
    query_ = text;
    ++queryRevision_;
    isOpen_ = true;
    lastRanker_.reset();
    sections_.clear();
    shownWarning_.reset();
    // The window shows the query at once; the rows follow in an update.
    state_ = makeState();
    if (auto presenter = presenter_.lock()) presenter->present(state_, engine_->cubaseScreenFrame());
    rebuildRows();
    render();
    // Called after rows are built, so the visible command keys and slot rows already exist.
    requestAvailability(openAvailabilityCandidates());
    requestSlotsIfShown();
}

void PaletteSession::close() {
    // openingID_ is left as is; late answers are dropped by their isOpen_ check instead.
    if (!isOpen_) return;
    isOpen_ = false;
    isPinned_ = false;
    if (auto presenter = presenter_.lock()) presenter->dismiss();
    mode_ = SessionMode::search(QueryFlavor::plain());
    stack_.clear();
    sections_.clear();
    selectedRowID_.reset();
    digitBuffer_.reset();
    query_.clear();
    lastRanker_.reset();
}

void PaletteSession::render() {
    if (!isOpen_) return;
    state_ = makeState();
    if (auto presenter = presenter_.lock()) presenter->update(state_);
}

void PaletteSession::engineDidChange(EngineChange change) {
    const EngineChange rankingInputs{EngineChange::catalog(), EngineChange::settings(), EngineChange::library(),
                                     EngineChange::content(), EngineChange::learning()};
    // A change to any ranking input drops lastRanker_, and stale caches are prepared even while
    // the palette is closed.
    if (!change.isDisjoint(rankingInputs)) {
        lastRanker_.reset();
        if (!isRankerCacheCurrent() || !isLookupCurrent()) prepareOpeningSoon();
    }
    if (!isOpen_) return;
    if (change.contains(EngineChange::context())) {
        const bool wasFrontmost = liveContext_.isCubaseFrontmost;
        liveContext_ = engine_->context();
        // The palette closes as soon as Cubase stops being frontmost.
        if (wasFrontmost && !liveContext_.isCubaseFrontmost) {
            close();
            return;
        }
    }
    state_ = makeState();
    if (auto presenter = presenter_.lock()) presenter->update(state_);
}

void PaletteSession::spawn(Task<void> operation) {
    // Ids only increase, so a finished task erases exactly its own entry.
    const std::int64_t id = nextTaskID_++;
    tasks_.insert(id);
    vexmoor::spawn(executor_, thenFinish(std::move(operation), weak_from_this(),
                                         [id](PaletteSession& session) { session.tasks_.erase(id); }));
}

std::vector<CommandKey> PaletteSession::visibleCommandKeys() const {
    std::vector<CommandKey> keys;
    // Reads sections_, so the connection warning row is never included.
    for (const SectionModel& section : sections_)
        for (const RowModel& row : section.rows)
            if (const ItemRow* item = row.kind.itemRow())
                if (const CommandKey* key = item->ref.commandKey()) keys.push_back(*key);
    return keys;
}

std::vector<CommandKey> PaletteSession::openAvailabilityCandidates() const {
    std::vector<CommandKey> keys = visibleCommandKeys();
    // With Cubase not frontmost or no ranking yet, only the visible keys are asked about.
    if (!openSnapshot_.isCubaseFrontmost || !lastRanker_) return keys;
    const Ranker& ranker = *lastRanker_;
    const auto& refIndex = ranker.index().refIndex();
    const LearningScores& learning = ranker.learning();
    struct Candidate {
        const CommandKey* key;
        double score;
    };
    std::vector<Candidate> candidates;
    // Each command with a menu path that the ranker's index knows is scored as the sum of its
    // contextual, sequence, recency, context and prior scores.
    for (const auto& [key, path] : engine_->menuPaths()) {
        const auto found = refIndex.find(ItemRef::command(key));
        if (found == refIndex.end()) continue;
        const auto i = static_cast<std::size_t>(found->second);
        double score = learning.contextual[i];
        score += learning.sequence[i];
        score += learning.recency[i];
        score += ranker.contextScores()[i];
        score += ranker.priorScores()[i];
        // The pointer refers into engine_->menuPaths() and is only used before this function
        // returns.
        candidates.push_back({&key, score});
    }
    // Highest score first; ties go by category, then name, through unicode::compare.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        if (const int c = unicode::compare(a.key->category, b.key->category)) return c < 0;
        return unicode::compare(a.key->name, b.key->name) < 0;
    });
    // Appended after the visible keys; repeats are removed later by requestAvailability.
    for (const Candidate& candidate : candidates) keys.push_back(*candidate.key);
    return keys;
}

void PaletteSession::requestAvailability(const std::vector<CommandKey>& keys) {
    if (!openSnapshot_.isCubaseFrontmost) return;
    const auto& menuPaths = engine_->menuPaths();
    std::vector<CommandKey> collected;
    for (const CommandKey& key : keys) {
        // Stops after maxAvailabilityKeys keys. Example: visible A, B and ranked B, C give A, B,
        // C, and a second call skips all three as already requested.
        if (collected.size() >= maxAvailabilityKeys || menuPaths.empty()) break;
        if (!menuPaths.contains(key)) continue;
        if (availabilityRequested_.insert(key).second) collected.push_back(key);
    }
    if (collected.empty()) return;
    // Captured so apply() can tell answers to an older opening.
    const std::int64_t opening = openingID_;
    auto work = engine_->availability(collected);
    spawn(answer(engine_, std::move(work), weak_from_this(),
                 [keys = std::move(collected), opening](PaletteSession& session, Availability availability) {
                     session.apply(availability, keys, opening);
                 }));
}

void PaletteSession::apply(const Availability& availability, const std::vector<CommandKey>& keys,
                           std::int64_t opening) {
    // Answers arriving while closed or for an older opening are dropped.
    if (!isOpen_ || opening != openingID_) return;
    availabilityReliable_ = availability.isReliable;
    // An unreliable answer only updates the flag and leaves the disabled set as it was; a reliable
    // one sets or clears each asked key, so a command that became enabled leaves the set.
    if (availability.isReliable)
        for (const CommandKey& key : keys) {
            ItemRef ref = ItemRef::command(key);
            if (availability.disabled.contains(ref))
                availabilityDisabled_.insert(std::move(ref));
            else
                availabilityDisabled_.erase(ref);
        }
    // The ranker in use is replaced by one that sees the updated availability.
    if (lastRanker_)
        lastRanker_ = lastRanker_->with(Availability{.disabled = availabilityDisabled_,
                                                     .isReliable = availabilityReliable_});
    render();
}

void PaletteSession::requestSlotsIfShown() {
    // At most one automatic slot request per opening; open() resets the flag.
    if (slotsRequested_) return;
    for (const SectionModel& section : sections_)
        for (const RowModel& row : section.rows) {
            const RowKind::Kind kind = row.kind.kind();
            bool showsSlots = kind == RowKind::Kind::slot || kind == RowKind::Kind::clearSlot ||
                              kind == RowKind::Kind::slotCommand;
            // For item rows the item kind alone decides, replacing the row-kind test.
            if (const ItemRow* item = row.kind.itemRow()) {
                const auto tag = item->kind.tag();
                showsSlots = tag == SearchItem::Kind::Case::plugin || tag == SearchItem::Kind::Case::chain;
            }
            if (showsSlots) {
                refreshSlots();
                return;
            }
        }
}

void PaletteSession::refreshSlots() {
    slotsRequested_ = true;
    const std::int64_t opening = openingID_;
    spawn(answer(engine_, engine_->refreshSlots(), weak_from_this(),
                 [opening](PaletteSession& session, std::optional<std::vector<SlotState>> slots) {
                     session.didRefreshSlots(slots, opening);
                 }));
}

void PaletteSession::didRefreshSlots(const std::optional<std::vector<SlotState>>& slots, std::int64_t opening) {
    if (!isOpen_ || opening != openingID_) return;
    // The context is read again; slots from the answer replace the engine's, and an empty answer
    // keeps the engine's.
    liveContext_ = engine_->context();
    if (slots) liveContext_.slots = *slots;
    render();
}

void PaletteSession::runDetached(ExecutionRequest request) { spawn(runIgnoringOutcome(engine_, std::move(request))); }

void PaletteSession::runPinned(ExecutionRequest request) {
    // Pinned keeps the palette open when it loses key focus while the run goes on.
    isPinned_ = true;
    const bool affectingSlots = affectsSlots(request);
    const std::int64_t opening = openingID_;
    spawn(thenFinish(runIgnoringOutcome(engine_, std::move(request)), weak_from_this(),
                     [affectingSlots, opening](PaletteSession& session) {
                         session.didFinishPinnedRun(affectingSlots, opening);
                     }));
}

Task<void> PaletteSession::runAgainOperation(const LastRun& lastRun) { return runAgainTask(engine_, lastRun); }

void PaletteSession::runAgainPinned(const LastRun& lastRun) {
    isPinned_ = true;
    const bool affectingSlots = affectsSlots(lastRun.request);
    const std::int64_t opening = openingID_;
    spawn(thenFinish(runAgainOperation(lastRun), weak_from_this(), [affectingSlots, opening](PaletteSession& session) {
        session.didFinishPinnedRun(affectingSlots, opening);
    }));
}

void PaletteSession::didFinishPinnedRun(bool affectingSlots, std::int64_t opening) {
    // Only a run finished in the same, still open, opening refreshes state.
    if (!isOpen_ || opening != openingID_) return;
    const ContextSnapshot snapshot = engine_->captureContext();
    openSnapshot_ = snapshot;
    liveContext_ = snapshot;
    lastRanker_.reset();
    // Cleared so that every visible key is asked about again against the new context.
    availabilityRequested_.clear();
    requestAvailability(visibleCommandKeys());
    // refreshSlots ignores slotsRequested_, so slots are asked for again even if already requested
    // this opening.
    if (affectingSlots) refreshSlots();
    render();
}

bool PaletteSession::isLookupCurrent() const {
    // The shared catalog is compared by pointer, so only a different catalog object counts as a
    // change.
    return lookupCache_ && lookupCatalog_ == engine_->sharedCatalog();
}

const CatalogLookup& PaletteSession::lookup() {
    // The catalog notice also comes when only the index was built again:
    // the lookup is made again only for another catalog.
    if (!isLookupCurrent()) {
        lookupCatalog_ = engine_->sharedCatalog();
        // emplace destroys the old lookup before building the new one.
        lookupCache_.emplace(*lookupCatalog_);
    }
    return *lookupCache_;
}

}  // namespace vexmoor
