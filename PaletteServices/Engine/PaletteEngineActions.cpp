/*
 * Turns user actions and outside requests into engine work. perform sends each AppAction either to
 * an optional host hook or to an engine method. The longer actions run as tracked coroutines that
 * hold the engine only through a weak pointer: they re-lock it after each suspension and stop
 * quietly once it is gone. Script traffic goes through the script link: ping and scriptRequest
 * wait on tickets, while sendRawSysEx checks a framed message and then passes it straight to the
 * link. The remaining methods reach the system layer for accessibility, the login item, the data
 * folder and quitting.
 */
#include "PaletteServices/Engine/PaletteEngine.hpp"

#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "PaletteServices/Engine/ErrorText.hpp"
#include "PaletteServices/MIDI/MIDITransportError.hpp"
#include "PaletteServices/System/LoginItem.hpp"

#include <algorithm>

namespace vexmoor {
namespace {

// The ops a raw frame may carry: ping and the requests.
bool isRawSendableOp(std::uint8_t op) { return op == 0x03 || (op >= 0x20 && op <= 0x2F); }

}  // namespace

// Every case returns right after its work. Hooks are optional, so an action whose hook is unset
// does nothing. The regenerate and menu-map actions hand coroutines to track, so perform returns
// before that work finishes.
void PaletteEngine::perform(AppAction action) {
    switch (action) {
        case AppAction::openSettings:
            if (hooks_.openSettings) hooks_.openSettings(std::nullopt);
            return;
        case AppAction::regenerate:
            track(regenerateFromPalette(weak_from_this()));
            return;
        case AppAction::startRecording:
            startMacroRecording();
            return;
        case AppAction::stopRecording:
            try {
                // finishMacroRecording is called with an empty string. Success is shown only when
                // it returns a macro, and any exception it throws becomes an error message with
                // its suggested fix.
                if (const auto macro = finishMacroRecording(""))
                    showSuccess(L("✓ Saved %@", macro->name));
            } catch (const std::exception& error) {
                const auto shown = message(error);
                showError(shown.text, shown.fix);
            }
            return;
        case AppAction::showHelp:
            if (hooks_.openHelp) hooks_.openHelp();
            return;
        case AppAction::buildMenuMap:
            track(buildMenuMapFromPalette(weak_from_this()));
            return;
        case AppAction::openDataFolder:
            openDataFolder();
            return;
        // Without a diagnostics hook, the log is reached through the settings hook opened on its
        // "advanced" page. With neither hook set, nothing happens.
        case AppAction::openLog:
            if (hooks_.openDiagnostics)
                hooks_.openDiagnostics();
            else if (hooks_.openSettings)
                hooks_.openSettings(std::string("advanced"));
            return;
        case AppAction::quit:
            quit();
            return;
    }
}

void PaletteEngine::openSettings(const ItemRef& editing) {
    if (hooks_.openSettingsEditor) hooks_.openSettingsEditor(editing);
}

// Runs in two phases: regenerate the script and report the outcome, then open the remote manager
// through openMIDIRemoteManager, but only if the stored connection state is connected.
// Cancellation is rethrown as is, and every other exception becomes a message, so a failed
// regeneration never reaches the second phase. A lost engine ends the task silently at any lock.
Task<void> PaletteEngine::regenerateFromPalette(std::weak_ptr<PaletteEngine> weak) {
    std::optional<EngineMessage> failure;
    FailedParts failed;
    try {
        std::optional<Task<FailedParts>> regenerating;
        // The strong pointer dies at the end of the if, so no reference to the engine is held
        // across the co_await below.
        if (auto self = weak.lock()) regenerating = self->regenerate(true);
        if (!regenerating) co_return;
        failed = co_await std::move(*regenerating);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& error) {
        failure = message(error);
    }
    {
        auto self = weak.lock();
        if (!self) co_return;
        if (failure) {
            self->showError(failure->text, failure->fix);
            co_return;
        }
        // The script is in place; what failed beside it is said instead.
        if (failed.empty())
            self->showSuccess(L("✓ Script regenerated"));
        else
            self->showError(ErrorText::failedParts(failed), std::nullopt);
        // A script that is not connected is not asked to open the manager, so the success or
        // failed-parts message stays the last thing shown.
        if (self->storedStatus_.connection != ConnectionState::connected) co_return;
    }
    try {
        std::optional<Task<void>> opening;
        if (auto self = weak.lock()) opening = self->openMIDIRemoteManager();
        if (!opening) co_return;
        co_await std::move(*opening);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& error) {
        failure = message(error);
    }
    // failure was empty when the second phase began, because the first phase returns early when it
    // is set. Any value now comes from opening the manager.
    if (!failure) co_return;
    if (auto self = weak.lock()) self->showError(failure->text, failure->fix);
}

// Follows the same weak-pointer pattern as regeneration: the result is reported only if the engine
// still exists once the build ends.
Task<void> PaletteEngine::buildMenuMapFromPalette(std::weak_ptr<PaletteEngine> weak) {
    std::optional<EngineMessage> failure;
    MenuMapStatus status;
    try {
        status = co_await buildMenuMapHolding(weak);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& error) {
        failure = message(error);
    }
    auto self = weak.lock();
    if (!self) co_return;
    // The plural form is chosen by totalCommands. With 1 command the singular text is picked, and
    // mappedCommands and totalCommands then fill the two %d in that order, giving for example "✓
    // Menu paths for 1 of 1 command".
    if (failure)
        self->showError(failure->text, failure->fix);
    else
        self->showSuccess(
            L(plural(status.totalCommands, "✓ Menu paths for %d of %d command", "✓ Menu paths for %d of %d commands"),
              status.mappedCommands, status.totalCommands));
}

// --- Doors to the script ---------------------------------------------------------

Task<std::optional<ScriptHello>> PaletteEngine::ping() {
    // A captureless lambda taking the weak pointer as a parameter keeps its state in the coroutine
    // frame. Captures would live in the lambda object, which is destroyed once ping returns.
    auto pinging = [](std::weak_ptr<PaletteEngine> weak) -> Task<std::optional<ScriptHello>> {
        std::optional<SharedTask<std::optional<ScriptHello>>> answer;
        {
            auto self = weak.lock();
            // With no running instance there is nothing to ping, so the result is nullopt without
            // waiting. A closed link is opened first, and on success openPorts also sends a ping
            // of its own.
            if (!self || self->monitor_->instances().empty()) co_return std::nullopt;
            if (!self->link_->isOpen()) self->openPorts();
            answer = self->link_->pingAndWait();
        }
        // Awaited after the lock is released, so the engine may be destroyed while the ping is
        // outstanding.
        co_return co_await *answer;
    };
    return pinging(weak_from_this());
}

// Resolves to the script's replies. Errors are thrown as PaletteError: the code from
// ensureConnectedHolding, unknownId for a run request that does not match the loaded manifest, the
// link's failure code, or cancelled.
Task<std::vector<ScriptMessage>> PaletteEngine::scriptRequest(ScriptRequest request, Executor::Duration timeout) {
    auto requesting = [](std::weak_ptr<PaletteEngine> weak, ScriptRequest request,
                         Executor::Duration timeout) -> Task<std::vector<ScriptMessage>> {
        if (const auto code = co_await ensureConnectedHolding(weak)) throw PaletteError(*code);
        ScriptLink::TicketPtr ticket;
        {
            auto self = weak.lock();
            if (!self) throw PaletteError(PaletteErrorCode::notConnected);
            if (const auto* run = request.as<ScriptRequest::Run>()) {
                const auto& manifest = self->loadedManifest_;
                // The request's hash is lower-cased before comparing, so "ABCD1234" matches a
                // manifest hash "abcd1234". With no manifest loaded, no run request can pass.
                if (!manifest || manifest->hash != unicode::lowercased(run->catalogHash) ||
                    !manifest->commands.contains(run->commandID))
                    throw PaletteError(PaletteErrorCode::unknownId);
            }
            // The ticket collects the replies after the engine lock is dropped.
            ticket = self->link_->send(request, timeout);
        }
        const ScriptLinkResult result = co_await ticket->value();
        if (const auto* failed = result.as<ScriptLinkResult::Failed>()) {
            const auto& replies = ticket->replies();
            // The script's own error reply says more than its code.
            if (!replies.empty() && replies.back().kind() == ScriptMessage::Kind::error) co_return replies;
            throw PaletteError(failed->code);
        }
        if (result.as<ScriptLinkResult::Cancelled>()) throw PaletteError(PaletteErrorCode::cancelled);
        co_return ticket->replies();
    };
    return requesting(weak_from_this(), std::move(request), timeout);
}

// A frame must be at least three bytes, begin with 0xF0, end with 0xF7 and carry only 7-bit data
// bytes in between. force skips the manufacturer-and-op check and the connection-state check. It
// does not skip the framing check, the multiple-instances check or the tag check.
void PaletteEngine::sendRawSysEx(std::span<const std::uint8_t> bytes, bool force) {
    if (bytes.size() <= 2 || bytes.front() != 0xF0 || bytes.back() != 0xF7 ||
        std::any_of(bytes.begin() + 1, bytes.end() - 1, [](std::uint8_t byte) { return byte >= 0x80; }))
        throw EngineError::invalidSysEx();
    // Unforced frames need at least four bytes so that bytes[1] and bytes[2] are data bytes. F0,
    // manufacturerID, op, F7 is the shortest frame that passes.
    if (!force && (bytes.size() < 4 || bytes[1] != ScriptProtocol::manufacturerID || !isRawSendableOp(bytes[2])))
        throw EngineError::invalidSysEx();
    // Only an exact copy of the protocol's ping frame skips the connection checks, so a ping can
    // go out while no script is connected.
    const bool isPing = std::equal(bytes.begin(), bytes.end(), ScriptProtocol::pingFrame.begin(),
                                   ScriptProtocol::pingFrame.end());
    if (!isPing) {
        if (monitor_->instances().size() > 1) throw PaletteError(PaletteErrorCode::multipleInstances);
        const auto state = connectionState();
        // notResponding still lets the frame go. For the other unconnected states, the error is
        // picked in the same order as ensureConnectedHolding: busy ports, then multiple instances,
        // then an outdated script, else notConnected.
        if (!force && state != ConnectionState::notResponding && state != ConnectionState::connected) {
            if (storedStatus_.ports.kind == PortsStatus::Kind::busy) throw PaletteError(PaletteErrorCode::portsBusy);
            if (state == ConnectionState::multipleInstances) throw PaletteError(PaletteErrorCode::multipleInstances);
            if (state == ConnectionState::scriptOutdated) throw PaletteError(PaletteErrorCode::scriptOutdated);
            throw PaletteError(PaletteErrorCode::notConnected);
        }
    }
    // A frame whose tag is already held by an in-flight ticket is refused, which keeps each tag to
    // one outstanding request.
    if (const auto tag = ScriptLink::tagOfRawFrame(bytes); tag && link_->inFlight().contains(*tag))
        throw EngineError::tagInUse(tag->rawValue());
    try {
        link_->sendRaw(bytes);
    } catch (const MIDITransportError& error) {
        // Transport errors become one of two codes: portsBusy, or notConnected for every other
        // kind.
        throw PaletteError(error.kind() == MIDITransportError::Kind::portsBusy ? PaletteErrorCode::portsBusy
                                                                               : PaletteErrorCode::notConnected);
    }
}

// --- The system ------------------------------------------------------------------

void PaletteEngine::requestAccessibility() {
    // Trust is read again right after the request and the status is republished, so any change
    // shows without waiting for another event.
    system_->requestAccessibilityTrust();
    checkAccessibility();
    updateStatus();
}

void PaletteEngine::openAccessibilitySettings() { system_->openAccessibilitySettings(); }

void PaletteEngine::setLaunchAtLogin(bool enabled) {
    const auto environment = LoginItem::Environment::current();
    std::exception_ptr failure;
    try {
        // On success the returned state is stored. On failure the state is read back from the
        // system, the status is updated, and only then is the first exception rethrown.
        storedStatus_.launchAtLogin = LoginItem::setEnabled(enabled, environment);
    } catch (...) {
        failure = std::current_exception();
        storedStatus_.launchAtLogin = LoginItem::status(environment);
    }
    updateStatus();
    if (failure) std::rethrow_exception(failure);
}

void PaletteEngine::openDataFolder() {
    try {
        // A failure to create the folder is only logged; the folder is opened either way.
        paths_.createRoot();
    } catch (const std::exception& error) {
        logger_.error(std::string("data folder not created: ") + error.what());
    }
    system_->openFolder(paths_.root);
}

void PaletteEngine::quit() {
    // One deadline from the first Quit, signal or `vexmoor quit` on: a
    // second changes nothing.
    if (!quitDeadline_) {
        // The deadline is set and the quitting hook runs only on the first call, while stop and
        // terminate run on every call.
        quitDeadline_ = clock_.monotonicNow() + quitDeadline;
        if (hooks_.quitting) hooks_.quitting();
    }
    stop();
    if (hooks_.terminate) hooks_.terminate();
}

}  // namespace vexmoor
