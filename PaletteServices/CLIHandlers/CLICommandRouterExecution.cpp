/*
 * Carries out the execution commands. run, plugin insert, slot clear and macro run each resolve
 * their target, build an ExecutionRequest of CLI origin and await execute(). execute() runs it on
 * the engine, relays sequence progress to the client through an engine observer when asked, and
 * rethrows a failed or cancelled outcome as a CLIError. Running app:quit instead answers first and
 * leaves the run to afterAnswer().
 */
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteServices/CLIHandlers/CLICommandRouter.hpp"
#include "PaletteServices/Diagnostics/CLIErrorText.hpp"

namespace vexmoor {
namespace {

// Forwards a sequence's progress to one request's client, each distinct
// progress once.
class SequenceRelay {
public:
    explicit SequenceRelay(CLIEventSink sink) : sink_(std::move(sink)) {}

    void forward(const std::optional<SequenceProgress>& progress) {
        // Optionals compare equal only when both hold equal values. last_ is not cleared by an
        // empty progress, so the same progress after a gap is not sent again.
        if (!progress || progress == last_) return;
        last_ = progress;
        // A client that has gone, or a line too long, loses the event only.
        sink_.sendEncoding(
            CLISequenceEvent{.title = progress->title, .step = progress->step, .total = progress->total});
    }

private:
    CLIEventSink sink_;
    std::optional<SequenceProgress> last_;
};

// Removes the observer on every way out of a run, cancellation included.
struct ObserverHold {
    std::shared_ptr<PaletteEngineAPI> engine;
    std::optional<ObserverToken> token;

    // The token is moved out before removal, so the destructor after an explicit release() removes
    // nothing twice.
    void release() {
        if (token) engine->removeObserver(*std::exchange(token, std::nullopt));
    }
    ~ObserverHold() { release(); }
};

// A failed or cancelled outcome as the tool's error. The detail is the
// engine's own wording; the tool gets the code's.
[[noreturn]] void throwFailure(const ExecutionOutcome& outcome) {
    // Any outcome that is not Failed is worded as cancelled.
    if (const auto* failed = outcome.as<ExecutionOutcome::Failed>())
        throw CLIError(CLIErrorCode(failed->code), CLIErrorText::message(failed->code));
    throw CLIError(CLIErrorCode(PaletteErrorCode::cancelled), L("Cancelled."));
}

}  // namespace

Task<CLIRunResult> CLICommandRouter::run(CLIRunArgs args, CLIEventSink sink) {
    const std::int64_t times = checked(args.times.value_or(1), CLIRunArgs::timesRange, "--times");
    const CLIResolvedItem item = resolver().resolve(args.target, args.best.value_or(false), false);
    const auto kind = item.ref.kind();
    // Only a repeat is refused for other kinds: with --times 1 any resolved item runs.
    if (times > 1 && kind != ItemRef::Kind::command && kind != ItemRef::Kind::macro)
        throw CLIError(CLIErrorCode::usage,
                       L("%@ cannot run several times in a row: only commands and macros repeat.", item.title));

    ExecutionRequest request{
        .ref = item.ref, .placement = std::nullopt, .times = times, .origin = ExecutionRequest::Origin::cli()};
    CLIRunResult result{.ref = item.ref.storageKey(), .title = item.title, .times = times};

    const auto* app = item.ref.as<ItemRef::AppRef>();
    // The reported outcome is done without waiting for the run, and the run's own outcome is
    // dropped.
    if (app && app->action == AppAction::quit) {
        // Answered first: the app is gone once the run does its work.
        afterAnswer(sink, [engine = engine_, request]() -> Task<void> {
            auto running = engine->run(request);
            co_await std::move(running);
        });
        result.outcome = CLIRunOutcome{.status = CLIRunOutcome::Status::done};
        co_return result;
    }

    // Chains and macros always stream their progress; other items stream only when the arguments
    // ask for it.
    const bool streams = kind == ItemRef::Kind::chain || kind == ItemRef::Kind::macro || args.isStreaming();
    auto executing = execute(std::move(request), streams ? std::optional<CLIEventSink>(sink) : std::nullopt);
    const ExecutionOutcome outcome = co_await std::move(executing);
    // Only a done outcome gets here: execute() throws the others.
    result.outcome = CLIRunOutcome::from(outcome);
    co_return result;
}

Task<CLIPluginResult> CLICommandRouter::insertPlugin(CLIPluginInsertArgs args) {
    // An unknown plug-in is reported before anything about the slot.
    const CLIItemResolver::PluginChoice plugin = resolver().resolvePlugin(args.plugin);
    const bool replace = args.replace.value_or(false);
    std::optional<PluginPlacement> placement;
    // With no slot, the placement stays empty and the request names none.
    if (!args.slot) {
        if (replace) throw CLIError(CLIErrorCode::usage, L("--replace needs --slot."));
    } else {
        const std::int64_t slot = checkedSlot(*args.slot);
        placement = replace ? PluginPlacement::replace(slot) : PluginPlacement::ifEmpty(slot);
    }
    auto executing = execute(
        ExecutionRequest{
            .ref = ItemRef::plugin(plugin.uid), .placement = placement, .origin = ExecutionRequest::Origin::cli()},
        std::nullopt);
    const ExecutionOutcome outcome = co_await std::move(executing);
    const auto* done = outcome.as<ExecutionOutcome::Done>();
    // The slot is the one the done outcome reports, else the requested one, which may be absent.
    co_return CLIPluginResult{
        .uid = plugin.uid, .name = plugin.name, .slot = done && done->slot ? done->slot : args.slot};
}

Task<CLIPluginResult> CLICommandRouter::clearSlot(CLIPluginClearArgs args) {
    const std::int64_t slot = checkedSlot(args.slot);
    auto executing = execute(
        ExecutionRequest{.ref = ItemRef::slot(SlotAction::clear, slot), .origin = ExecutionRequest::Origin::cli()},
        std::nullopt);
    co_await std::move(executing);
    co_return CLIPluginResult{.slot = slot};
}

Task<CLIMacroRunResult> CLICommandRouter::runMacro(CLIMacroRunArgs args, CLIEventSink sink) {
    const UserMacro macro = resolver().resolveMacro(args.name);
    auto executing =
        execute(ExecutionRequest{.ref = ItemRef::macro(macro.id), .origin = ExecutionRequest::Origin::cli()}, sink);
    co_await std::move(executing);
    // `steps` is the macro's step count from the resolver, not a count of steps run.
    co_return CLIMacroRunResult{
        .id = macro.id.string(), .name = macro.name, .steps = static_cast<std::int64_t>(macro.steps.size())};
}

Task<ExecutionOutcome> CLICommandRouter::execute(ExecutionRequest request, std::optional<CLIEventSink> progress) {
    ObserverHold hold{.engine = engine_};
    if (progress) {
        auto relay = std::make_shared<SequenceRelay>(std::move(*progress));
        // The observer is added before the run starts, so no progress is missed. It holds the
        // router only weakly, and once the router is gone it forwards nothing.
        hold.token = engine_->addObserver([relay, weak = weak_from_this()](EngineChange change) {
            if (!change.contains(EngineChange::execution())) return;
            const auto self = weak.lock();
            relay->forward(self ? self->engine_->sequence() : std::nullopt);
        });
    }
    auto running = engine_->run(std::move(request));
    const ExecutionOutcome outcome = co_await std::move(running);
    // The observer goes before the cancellation check, and the hold removes it on a throw as well.
    // A client gone mid-run gets cancellation even when the run succeeded.
    hold.release();
    // A client that went meanwhile gets nothing more.
    co_await checkCancellation();

    if (outcome.kind() != ExecutionOutcome::Kind::done) throwFailure(outcome);
    co_return outcome;
}

}  // namespace vexmoor
