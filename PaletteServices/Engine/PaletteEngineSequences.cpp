/*
 * Runs an ExecutionPlan's steps through the script link and reports how the plan ended. execute
 * sends a single-request plan at once; any other plan becomes a SequenceRun in sequences_ and goes
 * to runSteps. runSteps keeps sent requests in a queue of pending tickets, and settle takes them
 * off the front in send order, advances progress and turns the first answer that is not done into
 * a SequenceStop. cancel, cancelSequence and dropQueued ask the script to drop requests still
 * waiting. progressChanged and endSequence keep the toast, hot keys, activity and observers in
 * step with sequences_, which always shows its newest run. The engine is held only through a weak
 * pointer across awaits, so each resumption locks it again and treats a vanished engine as
 * cancellation.
 */
#include "PaletteServices/Engine/PaletteEngine.hpp"

#include "PaletteCore/Shortcuts/CubaseKeyNotation.hpp"
#include "PaletteCore/Shortcuts/ShortcutFormatter.hpp"
#include "PaletteCore/Support/Localization.hpp"

#include <algorithm>

namespace vexmoor {

// Where and why a run stopped. step is the 0-based index of the step that stopped it; reason comes
// from the run, or is cancellation when the engine is gone; detail carries the script's failure
// detail into the outcome.
struct PaletteEngine::SequenceStop {
    std::int64_t step = 0;  // 0-based
    SequenceRun::StopReason reason;
    std::optional<std::string> detail;
    // Takes the place of the code's message in the failure text.
    std::optional<std::string> message;
};

// A request sent but not yet taken up by settle. index is its plan step, so a failure is reported
// against the right step even after later steps were sent.
struct PaletteEngine::Pending {
    std::int64_t index = 0;
    ScriptLink::TicketPtr ticket;
};

namespace {

// At most this many earlier requests of a run may be unanswered when it
// sends the next.
constexpr std::size_t pipelineWindow = 255;

// True only when the ticket already has a result and that result is not done; a ticket still
// waiting counts as not settled.
bool hasSettledBadly(const ScriptLink::TicketPtr& ticket) {
    const auto& result = ticket->result();
    return result && result->kind() != ScriptLinkResult::Kind::done;
}

}  // namespace

// --- Executing a plan ------------------------------------------------------------

Task<PaletteEngine::Executed> PaletteEngine::execute(std::weak_ptr<PaletteEngine> weak, ExecutionPlan plan) {
    // The engine is locked only for synchronous setup and released before each co_await, so a
    // suspended plan does not keep it alive.
    auto self = weak.lock();
    if (!self) co_return Executed{ExecutionOutcome::cancelled(), std::nullopt};

    // first is null for an empty plan, which then takes the run path with a total of 0 and ends as
    // done.
    const ScriptRequest* first = plan.steps.empty() ? nullptr : plan.steps.front().request();
    if (plan.kind == ExecutionPlan::Kind::single && first) {
        // One request: no run, no progress, no activity.
        const ScriptRequest request = *first;
        // Only the answer task is kept. The request is never registered as a run, so cancel(run)
        // cannot reach it.
        const auto answer = self->link_->send(request)->value();
        self.reset();
        const ScriptLinkResult result = co_await answer;
        if (const auto* done = result.as<ScriptLinkResult::Done>()) {
            // The editor is opened only when the answer names a slot and the plan asks for it.
            if (done->done.slot && plan.opensEditor) co_await openEditor(weak, *done->done.slot, request);
            co_return Executed{ExecutionOutcome::done(done->done.slot), std::nullopt};
        }
        if (const auto* failed = result.as<ScriptLinkResult::Failed>()) {
            const EngineMessage m = EngineMessages::describe(failed->code);
            // For a plan titled "Reverb" the text reads "Could not run Reverb: " followed by the
            // code's message.
            co_return Executed{ExecutionOutcome::failed(failed->code, failed->detail),
                               PlanFailure(failed->code, L("Could not run %@: %@", plan.title, m.text), m.fix)};
        }
        // An answer that is neither done nor failed is reported as cancellation.
        co_return Executed{ExecutionOutcome::cancelled(), std::nullopt};
    }

    // total counts every plan step, waits included, because a wait also advances the step counter.
    auto run = std::make_shared<SequenceRun>(plan.title, static_cast<std::int64_t>(plan.steps.size()));
    self->sequences_.push_back(run);
    // One activity, however many runs.
    if (!self->activity_) self->activity_ = self->system_->beginActivity("Vexmoor sequence");
    self->updateHotKeys();
    // The progress toast appears before the first request is sent.
    self->progressChanged(*run);
    self.reset();

    std::optional<SequenceStop> stop;
    bool taskCancelled = false;
    try {
        // runSteps gives nullopt when every step finished, otherwise the step and the reason it
        // stopped.
        stop = co_await runSteps(weak, plan, run);
    } catch (const TaskCancelled&) {
        // The caller gave up on the run: it stops like a cancelled one.
        taskCancelled = true;
    }
    self = weak.lock();
    if (!self) co_return Executed{ExecutionOutcome::cancelled(), std::nullopt};
    // cancel stops the run and asks the script to drop its pending tagged requests before
    // endSequence removes the run.
    if (taskCancelled) self->cancel(*run);
    self->endSequence(run);
    if (taskCancelled) co_return Executed{ExecutionOutcome::cancelled(), std::nullopt};

    if (!stop) co_return Executed{ExecutionOutcome::done(), std::nullopt};
    if (stop->reason.kind == SequenceRun::StopReason::Kind::cancelled)
        co_return Executed{ExecutionOutcome::cancelled(), std::nullopt};
    const PaletteErrorCode code = stop->reason.code;
    const EngineMessage m = EngineMessages::describe(code);
    // A stop's own message, such as the free-slot shortage text, replaces the generic text for its
    // code.
    const std::string shown = stop->message.value_or(m.text);
    const std::int64_t total = run->total();
    // stop->step is 0-based, so a stop at index 2 of 5 steps reads "Chain stopped at 3/5: ...".
    std::string text = plan.kind == ExecutionPlan::Kind::chain
                           ? L("Chain stopped at %d/%d: %@", stop->step + 1, total, shown)
                           : L("%@ stopped at step %d/%d: %@", plan.title, stop->step + 1, total, shown);
    co_return Executed{ExecutionOutcome::failed(code, stop->detail), PlanFailure(code, std::move(text), m.fix)};
}

Task<std::optional<PaletteEngine::SequenceStop>> PaletteEngine::runSteps(std::weak_ptr<PaletteEngine> weak,
                                                                         const ExecutionPlan& plan,
                                                                         std::shared_ptr<SequenceRun> run) {
    // Sent but unsettled requests, in send order; settle always takes from the front.
    std::deque<Pending> pending;
    // Called only after a check that the run has a stop reason, which it dereferences.
    const auto stopAt = [&](std::size_t i, std::optional<std::string> message = std::nullopt) {
        return SequenceStop{static_cast<std::int64_t>(i), *run->stopReason(), std::nullopt, std::move(message)};
    };
    // Used when the engine or its scheduler is gone: the run reports cancellation at step i.
    const auto gone = [](std::size_t i) {
        return SequenceStop{static_cast<std::int64_t>(i), SequenceRun::StopReason::cancelled()};
    };

    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        // A stop from outside, from cancel or cancelSequence, is seen at the top of each step,
        // before that step sends anything.
        if (run->stopReason()) co_return stopAt(i);
        const ExecutionPlan::Step& step = plan.steps[i];

        if (const auto* wait = std::get_if<ExecutionPlan::Wait>(&step.action)) {
            // Everything sent so far is answered before a pause.
            if (auto stop = co_await settle(weak, pending, 0, run)) co_return stop;
            // A wait of zero or fewer milliseconds only settles and advances; no pause is
            // scheduled.
            if (!run->stopReason() && wait->milliseconds > 0) {
                std::shared_ptr<EngineScheduler> scheduler;
                if (auto self = weak.lock()) scheduler = self->scheduler_;
                if (!scheduler) co_return gone(i);
                co_await run->pause(wait->milliseconds, *scheduler);
            }
            // Checked again because cancellation can arrive during the pause.
            if (run->stopReason()) co_return stopAt(i);
            auto self = weak.lock();
            if (!self) co_return gone(i);
            // The step shown is the 1-based number of the next step. After the wait at index 1 it
            // becomes 3.
            run->setStep(static_cast<std::int64_t>(i) + 2);
            self->progressChanged(*run);
            continue;
        }

        const ScriptRequest& request = *step.request();
        // A step is sequential when the plan or the step says so. Then every earlier request must
        // be answered first; otherwise up to pipelineWindow may stay open.
        const bool sequential = plan.isSequential || step.isSequential;
        // This blocks only when the window is full. With 256 pending, the oldest are awaited until
        // 255 remain.
        if (auto stop = co_await settle(weak, pending, sequential ? 0 : pipelineWindow, run)) co_return stop;
        // A failure already in is taken up before anything more is sent.
        if (std::ranges::any_of(pending, [](const Pending& entry) { return hasSettledBadly(entry.ticket); }))
            if (auto stop = co_await settle(weak, pending, 0, run)) co_return stop;
        // A connection error becomes the stop reason, and the check below reports it at this step.
        if (const auto code = co_await ensureConnectedHolding(weak)) run->stop(SequenceRun::StopReason::failed(*code));
        if (run->stopReason()) co_return stopAt(i);

        const auto* insertion = request.as<ScriptRequest::PluginSet>();
        // Only plug-in insertions that need free slots are checked. A shortage stops the run with
        // noFreeSlot and becomes the stop's message.
        if (insertion && step.freeSlotsNeeded > 0) {
            std::optional<Task<std::optional<std::string>>> checking;
            // The check task is created while the engine is locked and awaited after the lock is
            // released.
            if (auto self = weak.lock())
                checking.emplace(self->freeSlotShortage(step.freeSlotsNeeded, insertion->placement));
            if (!checking) co_return gone(i);
            const std::optional<std::string> shortage = co_await std::move(*checking);
            if (shortage) run->stop(SequenceRun::StopReason::failed(PaletteErrorCode::noFreeSlot));
            if (run->stopReason()) co_return stopAt(i, shortage);
        }

        auto self = weak.lock();
        if (!self) co_return gone(i);
        auto ticket = self->link_->send(request);
        self.reset();
        // Recorded so cancel can ask the script to drop this request while it is still pending.
        run->sent(ticket);
        pending.push_back(Pending{static_cast<std::int64_t>(i), std::move(ticket)});
        // A sequential step waits for its own answer before the next step is taken.
        if (sequential)
            if (auto stop = co_await settle(weak, pending, 0, run)) co_return stop;
    }
    // After the last step every remaining request is awaited in order.
    co_return co_await settle(weak, pending, 0, run);
}

Task<std::optional<PaletteEngine::SequenceStop>> PaletteEngine::settle(std::weak_ptr<PaletteEngine> weak,
                                                                       std::deque<Pending>& pending, std::size_t limit,
                                                                       std::shared_ptr<SequenceRun> run) {
    // Awaits the oldest requests until at most limit remain, so a limit of 0 drains the queue. The
    // first answer that is not done ends the loop and leaves later requests in pending.
    while (pending.size() > limit) {
        const Pending entry = pending.front();
        pending.pop_front();
        const ScriptLinkResult result = co_await entry.ticket->value();
        auto self = weak.lock();
        if (!self) co_return SequenceStop{entry.index, SequenceRun::StopReason::cancelled()};
        if (result.as<ScriptLinkResult::Done>()) {
            // With index 4 done, the step becomes 6.
            run->setStep(entry.index + 2);
            self->progressChanged(*run);
            if (run->stopReason())
                co_return SequenceStop{std::min(entry.index + 1, run->total() - 1), *run->stopReason()};
            continue;
        }
        if (const auto* failed = result.as<ScriptLinkResult::Failed>()) {
            run->stop(SequenceRun::StopReason::failed(failed->code));
            // Later requests still pending are named to the script so they are not run.
            self->dropQueued(pending, failed->code);
            // An earlier reason wins over this failure.
            co_return SequenceStop{entry.index, *run->stopReason(), failed->detail};
        }
        // Any other result ends the run as cancelled unless a reason was already set.
        co_return SequenceStop{entry.index, run->stopReason().value_or(SequenceRun::StopReason::cancelled())};
    }
    co_return std::nullopt;
}

void PaletteEngine::dropQueued(const std::deque<Pending>& pending, PaletteErrorCode code) {
    // The script is gone or not answering: there is nobody to ask.
    if (code == PaletteErrorCode::notConnected || code == PaletteErrorCode::timeout ||
        code == PaletteErrorCode::cubaseQuit)
        return;
    // Only tickets still pending that hold a tag can be named. A ticket without a tag was refused
    // before sending.
    std::vector<ScriptTag> tags;
    for (const auto& entry : pending)
        if (entry.ticket->isPending() && entry.ticket->tag()) tags.push_back(*entry.ticket->tag());
    if (!tags.empty()) link_->send(ScriptRequest::cancelTags(std::move(tags)));
}

// Opening the editor is a second request made after a successful insertion and carries the
// insertion's track guard. Requests that are not plug-in insertions do nothing.
Task<void> PaletteEngine::openEditor(std::weak_ptr<PaletteEngine> weak, std::int64_t slot, ScriptRequest after) {
    const auto* insertion = after.as<ScriptRequest::PluginSet>();
    if (!insertion) co_return;
    auto self = weak.lock();
    if (!self) co_return;
    const auto answer = self->link_
                            ->send(ScriptRequest::slotSet(slot, ScriptRequest::SlotParameter::editor,
                                                          ScriptRequest::SlotValue::on, insertion->trackGuard))
                            ->value();
    self.reset();
    const ScriptLinkResult result = co_await answer;
    // The plug-in is in: a closed editor is only logged.
    if (const auto* failed = result.as<ScriptLinkResult::Failed>())
        if (auto engine = weak.lock())
            engine->logger_.error("editor of slot " + std::to_string(slot) + " not opened: " +
                                  std::string(toString(failed->code)) + " " + failed->detail.value_or(""));
}

// --- Stopping --------------------------------------------------------------------

void PaletteEngine::cancel(SequenceRun& run) {
    // Runs once per run: a run that already has a stop reason, for any cause, is left alone and
    // nothing is sent.
    if (run.stopReason()) return;
    run.stop(SequenceRun::StopReason::cancelled());
    std::vector<ScriptTag> tags;
    for (const auto& ticket : run.tickets())
        if (ticket->isPending() && ticket->tag()) tags.push_back(*ticket->tag());
    if (!tags.empty()) link_->send(ScriptRequest::cancelTags(std::move(tags)));
}

void PaletteEngine::cancelSequence() {
    // A single request on its way is not a sequence and goes on.
    if (sequences_.empty()) return;
    // Every run is stopped at once, and runSteps and settle notice at their next check. One
    // general cancel request is sent instead of a list of tags.
    for (const auto& run : sequences_) run->stop(SequenceRun::StopReason::cancelled());
    link_->send(ScriptRequest::cancel());
}

// --- Progress --------------------------------------------------------------------

std::optional<SequenceProgress> PaletteEngine::sequence() const {
    if (sequences_.empty()) return std::nullopt;
    const SequenceRun& run = *sequences_.back();
    // step is clamped because settle can set it one past the last step.
    return SequenceProgress{.title = run.title(), .step = std::min(run.step(), run.total()), .total = run.total()};
}

std::string PaletteEngine::stopKeyText() const {
    const KeyCombo combo = settings().stopHotkey;
    // The key's character without modifiers is looked up for display.
    const auto character = system_->keyCharacter(combo.keyCode, KeyModifiers{});
    const auto stroke =
        CubaseKeyNotation::stroke(combo, character ? std::optional<std::string_view>(*character) : std::nullopt);
    // When the combo cannot be written as a stroke, only its modifiers are shown.
    return stroke ? ShortcutFormatter::display(*stroke) : ShortcutFormatter::display(combo.modifiers);
}

void PaletteEngine::progressChanged(const SequenceRun& run) {
    notify(EngineChange::execution());
    const std::string text =
        L("%@ %d/%d · %@ Stop", run.title(), std::min(run.step(), run.total()), run.total(), stopKeyText());
    // A progress toast carries no action, so any fix stored for the sequence toast is dropped.
    toastFixes_.erase(std::string(Toast::sequenceID));
    if (auto presenter = presenter_.lock())
        presenter->show(Toast{.id = std::string(Toast::sequenceID),
                              .kind = Toast::Kind::progress,
                              .text = text,
                              .actionTitle = std::nullopt});
}

void PaletteEngine::endSequence(const std::shared_ptr<SequenceRun>& run) {
    // The run is removed first so the newest remaining run takes over the toast; with none left,
    // the toast is dismissed.
    std::erase(sequences_, run);
    if (!sequences_.empty()) {
        progressChanged(*sequences_.back());
    } else {
        if (auto presenter = presenter_.lock()) presenter->dismissToast(Toast::sequenceID);
        toastFixes_.erase(std::string(Toast::sequenceID));
    }
    endActivityIfIdle();
    updateHotKeys();
    notify(EngineChange::execution());
}

void PaletteEngine::endActivityIfIdle() {
    // Does nothing while a run remains or when no activity was begun.
    if (!sequences_.empty() || !activity_) return;
    activity_->end();
    activity_.reset();
}

}  // namespace vexmoor
