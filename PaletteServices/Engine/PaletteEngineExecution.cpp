/*
 * Runs execution requests and records what follows a success. run hands a weak pointer to
 * runHolding, which resolves the title, performs app actions directly, makes sure of a connection,
 * builds a plan, checks free insert slots for chains, executes, and then shows an error or a
 * toast. It drops its strong reference around each await and answers cancelled when the engine is
 * gone. After a success, recordSuccess updates the run-again request and any macro being recorded,
 * and recordLearning appends a usage event to the learning model and the usage log. isRepeatable
 * walks macros with a cycle guard, a depth limit and a shared step budget to decide what runAgain
 * may repeat.
 */
#include "PaletteServices/Engine/PaletteEngine.hpp"

#include "PaletteCore/Search/RankingContext.hpp"
#include "PaletteCore/Shortcuts/ShortcutFormatter.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>

namespace vexmoor {
namespace {

// Beyond the levels a macro plan may nest nothing can run, and a budget
// keeps a wide tree of macros from being walked without end.
constexpr std::int64_t repeatableCheckBudget = ExecutionPlan::maxSteps;

}  // namespace

// --- Running a request -----------------------------------------------------------

Task<ExecutionOutcome> PaletteEngine::run(ExecutionRequest request) {
    return runHolding(weak_from_this(), std::move(request));
}

Task<ExecutionOutcome> PaletteEngine::runHolding(std::weak_ptr<PaletteEngine> weak, ExecutionRequest request) {
    // Every failure is an outcome, cancellation of the caller included.
    try {
        // Clamped first, so the plan, the recorded step and the learning all see the same count.
        request.times = request.clampedTimes();
        auto self = weak.lock();
        if (!self) co_return ExecutionOutcome::cancelled();
        const std::string title = self->title(request.ref);

        // App actions need no connection or plan, and they are learned without a hotkey context.
        if (const auto* app = request.ref.as<ItemRef::AppRef>()) {
            self->perform(app->action);
            self.reset();
            co_await recordLearning(weak, request, std::nullopt);
            co_return ExecutionOutcome::done();
        }

        std::optional<UsageContext> hotkeyContext;
        const auto origin = request.origin.kind();
        // Hotkey-driven origins take a fresh context now, before connecting, for learning; palette
        // requests bring their own context.
        if (origin == ExecutionRequest::Origin::Kind::runAgain || origin == ExecutionRequest::Origin::Kind::quickAction)
            hotkeyContext = UsageContext::from(RankingContext::from(self->takeContextSnapshot()));
        self.reset();

        const auto refusal = co_await ensureConnectedHolding(weak);
        self = weak.lock();
        if (!self) co_return ExecutionOutcome::cancelled();
        if (refusal) {
            EngineMessage reason;
            // Busy ports take precedence; next, a status that reads connected lets the refusal
            // code explain; otherwise the connection state does.
            if (self->storedStatus_.ports.kind == PortsStatus::Kind::busy)
                reason.text = L("Another process uses the Vexmoor MIDI ports.");
            else if (self->storedStatus_.connection == ConnectionState::connected)
                // Connected again by the time the answer came: the code says why.
                reason = EngineMessages::describe(*refusal);
            else
                reason = EngineMessages::describe(self->storedStatus_.connection);
            self->showError(L("Could not run %@: %@", title, reason.text), reason.fix);
            co_return ExecutionOutcome::failed(*refusal);
        }

        // Palette requests plan against the context captured when the palette opened, and all
        // other requests against the current context_.
        const ContextSnapshot planningContext =
            origin == ExecutionRequest::Origin::Kind::palette && self->paletteContext_ ? *self->paletteContext_
                                                                                       : self->context_;
        std::optional<std::string> trackGuard;
        // The selected track's uid goes to makePlan as a guard.
        if (planningContext.track) trackGuard = planningContext.track->uid;

        std::optional<ExecutionPlan> planned;
        try {
            planned = self->makePlan(request, title, trackGuard);
        } catch (const PlanFailure& failure) {
            self->showError(failure.text(), failure.fix());
            co_return ExecutionOutcome::failed(failure.code());
        }
        const ExecutionPlan plan = std::move(*planned);

        if (plan.kind == ExecutionPlan::Kind::chain) {
            // A placement naming a slot is kept; anything else places the chain after the last
            // slot.
            const PluginPlacement base =
                request.placement && request.placement->slot() ? *request.placement : PluginPlacement::afterLast();
            // The check asks for as many free slots as the plan has steps.
            auto checking = self->freeSlotShortage(static_cast<std::int64_t>(plan.steps.size()), base);
            self.reset();
            const auto shortage = co_await std::move(checking);
            self = weak.lock();
            if (!self) co_return ExecutionOutcome::cancelled();
            if (shortage) {
                self->showError(L("Could not run %@: %@", plan.title, *shortage), std::nullopt);
                co_return ExecutionOutcome::failed(PaletteErrorCode::noFreeSlot);
            }
        }

        // A stop requested before execution returns cancelled without running anything.
        if ((co_await currentStopToken()).stop_requested()) co_return ExecutionOutcome::cancelled();
        self.reset();
        Executed executed = co_await execute(weak, plan);
        self = weak.lock();
        // If the engine is gone after execution, the outcome is returned with no toast and no
        // learning.
        if (!self) co_return executed.outcome;

        switch (executed.outcome.kind()) {
            case ExecutionOutcome::Kind::failed:
                if (executed.failure) self->showError(executed.failure->text(), executed.failure->fix());
                co_return executed.outcome;
            case ExecutionOutcome::Kind::cancelled:
                // Shown whatever the success-toast setting says.
                self->toastFixes_.erase(std::string(Toast::resultID));
                if (auto presenter = self->presenter_.lock())
                    presenter->show(Toast{.id = std::string(Toast::resultID),
                                          .kind = Toast::Kind::success,
                                          .text = L("%@ stopped", plan.title),
                                          .actionTitle = std::nullopt});
                co_return executed.outcome;
            case ExecutionOutcome::Kind::done:
                break;
        }
        // Only a done outcome reaches this point.
        self->recordSuccess(request, title);
        self.reset();
        co_await recordLearning(weak, request, hotkeyContext);
        self = weak.lock();
        if (!self) co_return executed.outcome;
        self->showSuccess(
            self->successText(plan, request, executed.outcome.as<ExecutionOutcome::Done>()->slot, planningContext));
        co_return executed.outcome;
    } catch (const TaskCancelled&) {
    }
    co_return ExecutionOutcome::cancelled();
}

Task<std::optional<ExecutionOutcome>> PaletteEngine::runAgain() {
    auto again = [](std::weak_ptr<PaletteEngine> weak) -> Task<std::optional<ExecutionOutcome>> {
        std::optional<ExecutionRequest> request;
        // Nothing runs again without a last run, when that run replaced a plug-in, or when its
        // item is not repeatable as the macros stand now.
        if (auto self = weak.lock(); self && self->lastRun_) {
            const ExecutionRequest& last = self->lastRun_->request;
            const bool replaced = last.placement && last.placement->kind == PluginPlacement::Kind::replace;
            if (!replaced && self->isRepeatable(last.ref)) {
                request = last;
                // The runAgain origin makes recordSuccess refresh only the date, not replace
                // lastRun_.
                request->origin = ExecutionRequest::Origin::runAgain();
            }
        }
        if (!request) co_return std::nullopt;
        co_return co_await runHolding(weak, std::move(*request));
    };
    return again(weak_from_this());
}

// --- Names -----------------------------------------------------------------------

std::string PaletteEngine::title(const ItemRef& ref) const {
    switch (ref.kind()) {
        case ItemRef::Kind::command: {
            const CommandKey& key = ref.as<ItemRef::CommandRef>()->key;
            const Command* known = command(key);
            // An unknown command falls back to its key name, and an unknown plug-in to its uid.
            return known ? known->title : key.name;
        }
        case ItemRef::Kind::plugin: {
            const std::string& uid = ref.as<ItemRef::PluginRef>()->uid;
            const Plugin* known = plugin(uid);
            return known ? known->name : uid;
        }
        case ItemRef::Kind::chain: {
            const UUID id = ref.as<ItemRef::ChainRef>()->id;
            // A chain or macro no longer present gets a generic title.
            for (const auto& chain : chains())
                if (chain.id == id) return chain.name;
            return L("Plug-in chain");
        }
        case ItemRef::Kind::macro: {
            const UUID id = ref.as<ItemRef::MacroRef>()->id;
            for (const auto& macro : macros())
                if (macro.id == id) return macro.name;
            return L("Macro");
        }
        case ItemRef::Kind::slot: {
            const auto& slot = *ref.as<ItemRef::SlotRef>();
            return slotTitle(slot.action, slot.index);
        }
        case ItemRef::Kind::app:
            return SearchIndexFactory::title(ref.as<ItemRef::AppRef>()->action);
    }
    // Returned only for a kind outside the cases above.
    return {};
}

std::string PaletteEngine::mixConsoleUndoHint() const {
    for (const auto& command : catalog_->commands) {
        // The command is matched by exact category and name, and only its first shortcut is shown,
        // in Cubase notation.
        if (command.key.category != "MixConsole History" || command.key.name != "Undo MixConsole Step") continue;
        if (command.keys.empty()) return L("%@ undoes it", command.title);
        return L("%@ undoes it (%@)", ShortcutFormatter::displayCubaseNotation(command.keys.front()), command.title);
    }
    // Used when the catalog has no such command.
    return L("%@ undoes it", "Undo MixConsole Step");
}

std::string PaletteEngine::successText(const ExecutionPlan& plan, const ExecutionRequest& request,
                                       std::optional<std::int64_t> slot, const ContextSnapshot& context) const {
    // The detailed text is only for a plug-in insert, not processAudio, with a known slot: for
    // example "✓ Comp → Vocals · slot 3", or "✓ Comp · slot 3" when the track has no name.
    if (request.ref.kind() != ItemRef::Kind::plugin || !slot || request.processAudio) return L("✓ %@", plan.title);
    const std::string track = context.track ? context.track->name : std::string();
    std::string text =
        track.empty() ? L("✓ %@ · slot %d", plan.title, *slot) : L("✓ %@ → %@ · slot %d", plan.title, track, *slot);
    // A replacement adds the hint naming how to undo it.
    if (request.placement && request.placement->kind == PluginPlacement::Kind::replace)
        text += " · " + mixConsoleUndoHint();
    return text;
}

// --- After a success -------------------------------------------------------------

void PaletteEngine::recordSuccess(const ExecutionRequest& request, const std::string& title) {
    const auto origin = request.origin.kind();
    // Run again only re-dates an existing lastRun_.
    if (origin == ExecutionRequest::Origin::Kind::runAgain) {
        if (lastRun_) {
            lastRun_->date = wallNow();
            notify(EngineChange::execution());
        }
    } else {
        const bool replaced = request.placement && request.placement->kind == PluginPlacement::Kind::replace;
        // CLI runs, replacements and items that are not repeatable never become lastRun_.
        if (origin != ExecutionRequest::Origin::Kind::cli && !replaced && isRepeatable(request.ref)) {
            lastRun_ = LastRun{.request = request, .title = title, .date = wallNow()};
            notify(EngineChange::execution());
        }
    }
    // While steps are recorded, each success adds its step, if it has one.
    if (recordingSteps_)
        if (auto step = recordedStep(request)) recordStep(std::move(*step));
}

std::optional<MacroStep> PaletteEngine::recordedStep(const ExecutionRequest& request) const {
    switch (request.ref.kind()) {
        case ItemRef::Kind::plugin: {
            const std::string& uid = request.ref.as<ItemRef::PluginRef>()->uid;
            // A processAudio plug-in is recorded as its process command run once when one exists;
            // otherwise nothing is recorded.
            if (!request.processAudio) return MacroStep::plugin(uid, placement(uid, request.placement));
            if (const auto key = processPluginKey(uid)) return MacroStep::item(ItemRef::command(*key), 1);
            return std::nullopt;
        }
        case ItemRef::Kind::chain:
            return MacroStep::item(request.ref, 1);
        case ItemRef::Kind::slot: {
            const auto& slot = *request.ref.as<ItemRef::SlotRef>();
            return MacroStep::slot(slot.action, slot.index);
        }
        case ItemRef::Kind::command:
        case ItemRef::Kind::macro:
            // Commands and macros keep their run count, while chains, process commands and slot
            // actions record a single run.
            return MacroStep::item(request.ref, request.times);
        case ItemRef::Kind::app:
            return std::nullopt;
    }
    return std::nullopt;
}

bool PaletteEngine::isRepeatable(const ItemRef& ref) const {
    std::vector<UUID> path;
    std::int64_t budget = repeatableCheckBudget;
    return isRepeatable(ref, path, budget);
}

bool PaletteEngine::isRepeatable(const ItemRef& ref, std::vector<UUID>& path, std::int64_t& budget) const {
    // A slot action repeats unless it clears; any item that is neither a slot nor a macro repeats.
    if (const auto* slot = ref.as<ItemRef::SlotRef>()) return slot->action != SlotAction::clear;
    const auto* macroRef = ref.as<ItemRef::MacroRef>();
    if (!macroRef) return true;
    // A macro that contains itself is not examined twice.
    if (std::ranges::find(path, macroRef->id) != path.end()) return true;
    const auto& all = macros();
    const auto macro = std::ranges::find_if(all, [&](const UserMacro& m) { return m.id == macroRef->id; });
    // A macro id not found among the macros counts as repeatable.
    if (macro == all.end()) return true;
    // Deeper macros never plan, so they never run again either.
    if (static_cast<std::int64_t>(path.size()) >= ExecutionPlan::maxMacroDepth) return true;
    path.push_back(macroRef->id);
    bool repeatable = true;
    for (const auto& step : macro->steps) {
        // The budget is shared by reference across the whole walk, nested macros included; running
        // out marks the macro as not repeatable.
        if (--budget < 0) {
            repeatable = false;
            break;
        }
        if (const auto* item = std::get_if<MacroStep::Item>(&step.value)) {
            if (!isRepeatable(item->ref, path, budget)) repeatable = false;
        } else if (const auto* insert = std::get_if<MacroStep::InsertPlugin>(&step.value)) {
            // A single replacing insert or clearing slot step makes the whole macro, and every
            // macro containing it, not repeatable.
            if (insert->placement.kind == PluginPlacement::Kind::replace) repeatable = false;
        } else if (const auto* slot = std::get_if<MacroStep::Slot>(&step.value)) {
            if (slot->action == SlotAction::clear) repeatable = false;
        }
        if (!repeatable) break;
    }
    // Popped so that sibling branches may use the same macro without it counting as a cycle.
    path.pop_back();
    return repeatable;
}

Task<void> PaletteEngine::recordLearning(std::weak_ptr<PaletteEngine> weak, ExecutionRequest request,
                                         std::optional<UsageContext> hotkeyContext) {
    UsageContext context = UsageContext::unknown();
    std::optional<std::string> query;
    bool linksPredecessor = false;
    switch (request.origin.kind()) {
        case ExecutionRequest::Origin::Kind::cli:
            // CLI runs are never learned.
            co_return;
        case ExecutionRequest::Origin::Kind::runAgain:
            context = hotkeyContext.value_or(UsageContext::unknown());
            break;
        case ExecutionRequest::Origin::Kind::quickAction:
            context = hotkeyContext.value_or(UsageContext::unknown());
            linksPredecessor = true;
            break;
        case ExecutionRequest::Origin::Kind::palette: {
            const auto& palette = *request.origin.as<ExecutionRequest::Origin::Palette>();
            context = palette.context;
            // An empty query is stored as no query.
            if (palette.query && !palette.query->empty()) query = palette.query;
            linksPredecessor = true;
            break;
        }
    }
    // The event goes into the model being loaded, not one it replaces.
    for (;;) {
        auto self = weak.lock();
        if (!self || !self->settings().learning.enabled) co_return;
        // Waiting lasts until no load runs or it is done; each pass re-locks, so the setting and
        // the load are checked again.
        if (!self->learningLoad_ || self->learningLoad_->isDone()) break;
        const SharedTask<void> loading = *self->learningLoad_;
        self.reset();
        bool interrupted = false;
        try {
            co_await loading;
        } catch (const TaskCancelled&) {
            interrupted = true;
        }
        // A caller that gave up still has its run learned.
        if (interrupted && (co_await currentStopToken()).stop_requested()) break;
    }
    auto self = weak.lock();
    if (!self || !self->settings().learning.enabled) co_return;

    const Date now = self->wallNow();
    std::optional<ItemRef> previous;
    LearningModel& learning = self->learningToRecord();
    const auto& last = learning.lastEvent();
    if (linksPredecessor && last) {
        const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(now - last->date());
        // sequenceWindow is in seconds and compared in milliseconds; were it 30, an event 29 s old
        // would link as prev, and one 31 s old would not.
        if (age.count() <= static_cast<std::int64_t>(LearningModel::Limits::sequenceWindow * 1000))
            previous = ItemRef::fromStorageKey(last->item);
    }
    // seq continues from the model's counter.
    const UsageEvent event{.seq = learning.seq() + 1,
                           .t = now,
                           .item = request.ref,
                           .ctx = context,
                           .prev = previous,
                           .query = query};
    // The model is updated first, then the event is appended to the usage log and a snapshot save
    // is scheduled.
    learning.record(event);
    self->usageStore_->append({event});
    self->scheduleSnapshotSave();
    self->notify(EngineChange::learning());
}

}  // namespace vexmoor
