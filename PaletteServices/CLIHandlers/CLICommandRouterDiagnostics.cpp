/*
 * Runs the router's script diagnostics: ping, raw SysEx sends, bursts of repeated runs, slot
 * inspection and command availability. Each command checks its options with checked() or
 * checkedSlot() before it touches the engine, then awaits one engine call and turns the reply into
 * its result record or a CLIError. A burst spawns one runOnce task per run on the main executor;
 * the tasks share a BurstTally and each sends its own CLIBurstEvent through the request's sink.
 * Inspection and availability replies pass through throwScriptFailure before the first matching
 * message is read.
 */
#include "PaletteCore/Async/Sleep.hpp"
#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteServices/CLIHandlers/CLICommandRouter.hpp"
#include "PaletteServices/CLIHandlers/ScriptMessageJSON.hpp"
#include "PaletteServices/Diagnostics/CLIErrorText.hpp"

#include <algorithm>
#include <cstdio>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;

// The outcomes of one burst's runs, shared by its run tasks.
struct BurstTally {
    std::int64_t done = 0;
    std::int64_t failed = 0;  // failed and cancelled
};

// Everything one run task needs, copied into it: the task holds its own shares of the engine and
// the tally, and borrows the clock through the pointer. `index` counts from 1 up to `count`.
struct BurstRun {
    std::shared_ptr<PaletteEngineAPI> engine;
    ExecutionRequest request;
    std::shared_ptr<BurstTally> tally;
    CLIEventSink sink;
    const Clock* clock;
    std::int64_t index;
    std::int64_t count;
};

// Elapsed time is this run's own, from just before engine->run to its outcome. Every outcome other
// than done, cancelled included, counts as failed, and the tally moves before the event is sent.
Task<void> runOnce(BurstRun run) {
    const auto started = run.clock->monotonicNow();
    auto running = run.engine->run(run.request);
    const ExecutionOutcome outcome = co_await std::move(running);
    if (outcome.kind() == ExecutionOutcome::Kind::done)
        ++run.tally->done;
    else
        ++run.tally->failed;
    run.sink.sendEncoding(CLIBurstEvent{
        .index = run.index,
        .count = run.count,
        .outcome = CLIRunOutcome::from(outcome),
        .elapsedMs = std::chrono::duration<double, std::milli>(run.clock->monotonicNow() - started).count(),
    });
}

// The collector of `diag raw`: every script message while it waits, in
// arrival order. Its observer goes on every way out.
struct MessageCollector {
    // The members must stay in this order: `token`'s initializer uses both `engine` and
    // `messages`, which are initialized before it.
    std::shared_ptr<PaletteEngineAPI> engine;
    std::shared_ptr<std::vector<ScriptMessage>> messages = std::make_shared<std::vector<ScriptMessage>>();
    // The observer holds its own share of the vector, so a message delivered while the collector
    // is being destroyed still has somewhere to go.
    ObserverToken token = engine->addScriptMessageObserver(
        [messages = messages](const ScriptMessage& message) { messages->push_back(message); });

    ~MessageCollector() { engine->removeObserver(token); }
};

}  // namespace

// Elapsed time runs from before the ping to its answer.
Task<CLIPingResult> CLICommandRouter::ping() {
    const auto started = clock_.monotonicNow();
    auto pinging = engine_->ping();
    const std::optional<ScriptHello> hello = co_await std::move(pinging);
    // The connection state is read only after the ping has gone unanswered. Both "not running" and
    // "not installed" give notConnected, and any other state, connected included, is reported as a
    // timeout.
    if (!hello) {
        switch (engine_->status().connection) {
            case ConnectionState::cubaseNotRunning:
                throw CLIError("notConnected", L("Cubase is not running."));
            case ConnectionState::multipleInstances:
                throw CLIError("multipleInstances", L("More than one Cubase is running."));
            case ConnectionState::scriptNotInstalled:
                throw CLIError("notConnected", L("The script is not installed: install it in Settings \u203A Cubase."));
            default:
                throw CLIError("timeout", L("The script did not answer the ping."));
        }
    }
    co_return CLIPingResult::from(*hello, millisecondsSince(started));
}

// The size test comes first so that bytes[1] and bytes[2] exist: the shortest frame that passes is
// four bytes, e.g. F0 7D 03 F7.
void CLICommandRouter::checkRawFrame(std::span<const std::uint8_t> bytes) {
    if (bytes.size() <= 3 || bytes.front() != 0xF0 || bytes.back() != 0xF7 || bytes[1] != 0x7D)
        throw CLIError(CLIErrorCode::usage,
                       L("A frame starts with F0 7D and ends with F7; add --force to send other bytes."));
    const std::uint8_t op = bytes[2];
    // The high nibble picks out the v2 ops: 0x25 >> 4 is 2 and passes, while 0x30 >> 4 is 3 and
    // fails.
    if (op != 0x03 && (op >> 4) != 0x2) {
        // "0x", two hex digits and the terminator fit in 8 bytes.
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", op);
        throw CLIError(CLIErrorCode::usage,
                       L("Op %@ is neither ping (0x03) nor a v2 op (0x20\u20130x2F); add --force to send it anyway.",
                         std::string(hex)));
    }
    // This scans everything between the leading F0 and the trailing F7, the 7D and op bytes
    // included, which have already passed.
    if (std::any_of(bytes.begin() + 1, bytes.end() - 1, [](std::uint8_t byte) { return byte >= 0x80; }))
        throw CLIError(CLIErrorCode::usage, L("SysEx data bytes must be below 0x80; add --force to send them anyway."));
}

Task<CLIRawResult> CLICommandRouter::sendRaw(CLIRawArgs args) {
    // Values outside 0...255 are refused here, so the narrowing to uint8_t below loses nothing.
    if (args.bytes.empty() ||
        std::any_of(args.bytes.begin(), args.bytes.end(), [](std::int64_t value) { return value < 0 || value > 255; }))
        throw CLIError(CLIErrorCode::usage, L("Give the bytes in hex, e.g. F0 7D 03 F7."));
    std::vector<std::uint8_t> bytes(args.bytes.begin(), args.bytes.end());
    const bool force = args.force.value_or(false);
    // Force lifts only the shape and op tests above: the engine still
    // refuses data bytes of 0x80 and above, which would end the MIDI frame,
    // with its own invalidSysEx text.
    if (!force) checkRawFrame(bytes);
    const std::int64_t waitMs =
        checked(args.waitMs.value_or(CLIRawArgs::defaultWaitMs), CLIRawArgs::waitRange, "--wait");

    // The collector is set up before the send, so replies that arrive during it are kept. It lives
    // to the end of the coroutine, so the observer goes on return, on a throw and on cancellation
    // alike.
    const MessageCollector collector{.engine = engine_};
    engine_->sendRawSysEx(bytes, force);
    // With a wait of 0, the replies are only those delivered before sendRawSysEx returned.
    if (waitMs > 0) {
        auto waiting = sleepFor(std::chrono::milliseconds(waitMs));
        co_await waiting;
    }

    CLIRawResult result{.sent = static_cast<std::int64_t>(bytes.size())};
    for (const ScriptMessage& message : *collector.messages)
        result.replies.push_back(ScriptMessageJSON::value(message));
    co_return result;
}

Task<CLIBurstResult> CLICommandRouter::burst(CLIBurstArgs args, CLIEventSink sink) {
    const std::int64_t count =
        checked(args.count.value_or(CLIBurstArgs::defaultCount), CLIBurstArgs::countRange, "--count");
    const std::int64_t intervalMs =
        checked(args.intervalMs.value_or(CLIBurstArgs::defaultIntervalMs), CLIBurstArgs::intervalRange, "--interval");
    // Both options are checked before the target is resolved, and the one request is reused for
    // every run.
    const Command command = resolver().resolveCommand(args.target, args.best.value_or(false));
    const ExecutionRequest request{.ref = ItemRef::command(command.key), .origin = ExecutionRequest::Origin::cli()};

    auto tally = std::make_shared<BurstTally>();
    const auto started = clock_.monotonicNow();
    std::vector<SharedTask<void>> runs;
    // Before each run the loop checks for cancellation, and a client that has disconnected counts
    // as cancellation too. Runs are spawned and not awaited here, so a run that lasts longer than
    // the interval overlaps the next one.
    for (std::int64_t index = 1; index <= count; ++index) {
        co_await checkCancellation();
        if (!sink.isClientConnected()) throw TaskCancelled();
        // Started apart from this request: a run once begun ends on its own.
        runs.push_back(spawnShared(main_, runOnce(BurstRun{.engine = engine_,
                                                           .request = request,
                                                           .tally = tally,
                                                           .sink = sink,
                                                           .clock = &clock_,
                                                           .index = index,
                                                           .count = count})));
        // There is no pause after the last run.
        if (index == count) break;
        auto pause = sleepFor(std::chrono::milliseconds(intervalMs));
        co_await pause;
    }
    // Every spawned run is awaited before the result, and the check after this loop means a client
    // that left during the last runs gets cancellation, not the tally. elapsedMs spans from before
    // the first run to the end of the slowest.
    for (auto& run : runs) co_await run;
    co_await checkCancellation();

    co_return CLIBurstResult{.ref = request.ref.storageKey(),
                             .title = command.title,
                             .count = count,
                             .done = tally->done,
                             .failed = tally->failed,
                             .elapsedMs = millisecondsSince(started)};
}

// Messages are scanned in order and messages of other kinds are skipped. A known failure code
// takes CLIErrorText's wording. Otherwise the raw code, or "internal" when there is none, becomes
// both the error code and the text.
void CLICommandRouter::throwScriptFailure(const std::vector<ScriptMessage>& messages) {
    for (const ScriptMessage& message : messages) {
        if (message.kind() == ScriptMessage::Kind::cancelled)
            throw CLIError(CLIErrorCode(PaletteErrorCode::cancelled), L("Cancelled."));
        const auto* failure = message.as<ScriptMessage::Failure>();
        if (!failure) continue;
        if (failure->code) throw CLIError(CLIErrorCode(*failure->code), CLIErrorText::message(*failure->code));
        const std::string code = failure->rawCode.value_or("internal");
        throw CLIError(code, L("The script failed with %@.", code));
    }
}

CLIInspectResult CLICommandRouter::inspectResult(std::int64_t slot, const std::vector<ScriptMessage>& messages) {
    // A failure anywhere in the replies wins, even over an inspection that arrived before it.
    throwScriptFailure(messages);
    for (const ScriptMessage& message : messages) {
        const auto* inspection = message.as<ScriptMessage::Inspection>();
        if (!inspection) continue;
        // The slot reported is the one from the script's reply. The requested slot is used only to
        // word the error when no inspection came.
        CLIInspectResult result{.slot = inspection->slot};
        for (const auto& node : inspection->nodes)
            result.nodes.push_back({.id = node.id,
                                    .depth = node.depth,
                                    .type = node.type,
                                    .title = node.title,
                                    .uid = node.uid,
                                    .children = node.children,
                                    .parameters = node.parameters});
        return result;
    }
    throw CLIError(CLIErrorCode::internalError, L("The script sent no answer for slot %ld.", slot));
}

CLICanPerformResult CLICommandRouter::canPerformResult(const std::vector<Command>& commands,
                                                       const std::vector<ScriptMessage>& messages) {
    throwScriptFailure(messages);
    for (const ScriptMessage& message : messages) {
        const auto* availability = message.as<ScriptMessage::Availability>();
        if (!availability) continue;
        // States are decided per requested command in request order, duplicates kept. The
        // available list is checked first, so an id in both lists is available, and an id in
        // neither is unknown.
        const auto lists = [](const std::vector<std::int64_t>& ids, std::int64_t id) {
            return std::find(ids.begin(), ids.end(), id) != ids.end();
        };
        CLICanPerformResult result;
        for (const Command& command : commands) {
            using State = CLICanPerformResult::Entry::State;
            const State state = lists(availability->available, command.id)     ? State::available
                                : lists(availability->unavailable, command.id) ? State::unavailable
                                                                               : State::unknown;
            result.commands.push_back({.command = command.key.qualified(), .id = command.id, .state = state});
        }
        return result;
    }
    throw CLIError(CLIErrorCode::internalError, L("The script sent no availability."));
}

Task<CLIInspectResult> CLICommandRouter::inspect(CLIInspectArgs args) {
    const std::int64_t slot = checkedSlot(args.slot);
    auto requesting = engine_->scriptRequest(ScriptRequest::inspect(slot), diagnosticRequestTimeout);
    const auto messages = co_await std::move(requesting);
    co_return inspectResult(slot, messages);
}

Task<CLICanPerformResult> CLICommandRouter::canPerform(CLICanPerformArgs args) {
    // From 1 up to maxCanPerformTargets (40) targets are accepted: 41 is refused.
    if (args.targets.empty()) throw CLIError(CLIErrorCode::usage, L("Say which commands to check."));
    if (static_cast<std::int64_t>(args.targets.size()) > maxCanPerformTargets)
        throw CLIError(CLIErrorCode::usage, L("Check at most %ld commands at a time.", maxCanPerformTargets));
    std::vector<Command> commands;
    std::vector<std::int64_t> ids;
    {
        const CLIItemResolver items = resolver();
        for (const std::string& target : args.targets) {
            commands.push_back(items.resolveCommand(target, false));
            ids.push_back(commands.back().id);
        }
    }
    auto requesting = engine_->scriptRequest(ScriptRequest::availability(std::move(ids)), diagnosticRequestTimeout);
    const auto messages = co_await std::move(requesting);
    co_return canPerformResult(commands, messages);
}

}  // namespace vexmoor
