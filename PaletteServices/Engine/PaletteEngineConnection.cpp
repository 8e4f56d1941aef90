/*
 * Manages the engine's link to the script: opening the MIDI ports, taking in script messages,
 * following the hello that names the loaded manifest, and checking the connection before requests.
 * received is the one entry for incoming messages; it refreshes the context, updates status,
 * notifies listeners and then forwards the message to observers. Launch pings repeat for a window
 * after the host starts, pingIfQuiet covers silence, and a lost ping marks the script not
 * responding once a hello has been stored. Host launches, quits and focus changes reset or reload
 * the matching state.
 */
#include "PaletteServices/Engine/PaletteEngine.hpp"

#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Protocol/ScriptProtocol.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "PaletteServices/Accessibility/CubaseUITable.hpp"
#include "PaletteServices/Engine/ErrorText.hpp"
#include "PaletteServices/Engine/GeneratedScript.hpp"
#include "PaletteServices/MIDI/MIDITransportError.hpp"

namespace vexmoor {
namespace {

// A catalog hash as it names a manifest file: 8 lower-case hexadecimal
// digits. The hello is outside input and anything else names no file.
bool isCatalogHash(std::string_view text) {
    // Example: "0a1b2c3d" passes while "0A1B2C3D" fails, so callers lower-case the text before
    // checking it.
    if (text.size() != 8) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Only ASCII A to Z are changed; every other byte passes through unchanged.
std::string lowercasedASCII(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

const CommandKey& midiRemoteManagerKey() {
    static const CommandKey key{.category = "Devices", .name = "MIDI Remote Manager"};
    return key;
}

// The reader is held by shared pointer in the coroutine frame, so the spawned task keeps it alive
// after the caller returns.
Task<void> prepareReader(std::shared_ptr<AccessibilityReading> reader, std::int32_t pid, const CubaseUITable* table) {
    co_await reader->prepare(pid, *table);
}

Task<void> resetReader(std::shared_ptr<AccessibilityReading> reader) { co_await reader->reset(); }

}  // namespace

// --- Manifests -------------------------------------------------------------------

std::optional<CommandManifest> PaletteEngine::ownManifest() const {
    // Built from the current catalog minus the command IDs the generated script hides. When the
    // target has no full version, the major version is used as text, so 13 becomes "13".
    if (catalog_->commands.empty() || !catalogTarget_) return std::nullopt;
    const auto hidden = GeneratedScript::hiddenCommandIDs(*catalog_, library());
    CommandIdMap commands;
    for (const auto& command : catalog_->commands)
        if (!hidden.contains(command.id)) commands.insert_or_assign(command.id, command.key);
    const auto& target = *catalogTarget_;
    return CommandManifest::make(std::move(commands), ScriptProtocol::proto, ScriptProtocol::scriptRev,
                                 ScriptProtocol::bankSize, target.product,
                                 target.version.value_or(std::to_string(target.majorVersion)), wallNow());
}

std::optional<CommandManifest> PaletteEngine::manifest(std::string_view hash) const {
    // Example: "ABCD1234" becomes "abcd1234" and passes. Anything that is not eight hexadecimal
    // digits returns nullopt before any file is read.
    const std::string lowered = lowercasedASCII(hash);
    if (!isCatalogHash(lowered)) return std::nullopt;
    if (auto own = ownManifest(); own && own->hash == hash) return own;
    // The read is bounded by maxFileBytes. A read error, a decode error or a stored hash that
    // differs from the requested one all give nullopt.
    const auto file = fileio::readBoundedFile(paths_.manifest(lowered), CommandManifest::maxFileBytes);
    if (file.errorNumber != 0) return std::nullopt;
    try {
        auto stored = CommandManifest::decode(file.data);
        if (stored.hash == lowered) return stored;
    } catch (const std::exception&) {
        // An undecodable manifest is no manifest.
    }
    return std::nullopt;
}

// --- Ports and messages ----------------------------------------------------------

void PaletteEngine::openPorts() {
    // On failure the ports status records busy or a reason, and no ping is sent. On success the
    // status turns ok and a ping goes out to find the script.
    try {
        link_->open();
    } catch (const MIDITransportError& error) {
        storedStatus_.ports = error.kind() == MIDITransportError::Kind::portsBusy
                                  ? PortsStatus::busy()
                                  : PortsStatus::failed(ErrorText::reason(error));
        logger_.error("MIDI ports not created: " + error.description());
        updateStatus();
        return;
    }
    storedStatus_.ports = PortsStatus::ok();
    updateStatus();
    link_->ping();
}

void PaletteEngine::received(const ScriptMessage& message) {
    // Any message counts as a sign of life, so the not-responding flag is cleared before the
    // kind-specific handling.
    lastMessageTime_ = monotonicNow();
    isNotResponding_ = false;
    EngineChange change;
    switch (message.kind()) {
        case ScriptMessage::Kind::hello:
            // A hello is an activation that resets in-flight tickets and context. A pong carries
            // the same hello without that reset.
            change = helloReceived(message.as<ScriptMessage::HelloCase>()->hello, true);
            break;
        case ScriptMessage::Kind::pong:
            change = helloReceived(message.as<ScriptMessage::PongCase>()->hello, false);
            break;
        case ScriptMessage::Kind::context:
        case ScriptMessage::Kind::slots: {
            // The snapshot is compared before and after, so a context or slots message that
            // changes nothing causes no refresh and no change notice.
            const ContextSnapshot before = accumulator_.snapshot;
            accumulator_.apply(message);
            if (accumulator_.snapshot != before) {
                refreshContext();
                change = EngineChange::context();
            }
            break;
        }
        case ScriptMessage::Kind::bye:
            byeReceived();
            change = EngineChange::context();
            break;
        default:
            break;
    }
    updateStatus();
    // Context is requested only after helloReceived has recorded the pong and the status has been
    // updated.
    if (message.kind() == ScriptMessage::Kind::pong) requestContextIfUnknown();
    notify(change);
    observers_.deliver(message);
}

EngineChange PaletteEngine::helloReceived(const ScriptHello& hello, bool isActivation) {
    EngineChange change;
    if (isActivation) {
        // Tickets sent before the activation are failed as notConnected with the reason "script
        // activated".
        link_->failAll(PaletteErrorCode::notConnected, "script activated");
        accumulator_.reset();
        refreshContext();
        change = EngineChange::context();
    }
    // Any hello or pong ends the launch ping series.
    if (launchPingTimer_) launchPingTimer_->cancel();
    launchPingTimer_.reset();
    installedWhileRunning_ = false;

    std::optional<std::string> hash;
    if (hello.hash) hash = lowercasedASCII(*hello.hash);
    const std::optional<std::string> loadedHash =
        loadedManifest_ ? std::optional(loadedManifest_->hash) : std::nullopt;
    // The manifest is looked up again when the hash changes or when no hello is stored, as on the
    // first hello after a bye; otherwise the loaded manifest is kept.
    if (loadedHash != hash || !storedStatus_.script.loaded)
        loadedManifest_ = hash ? manifest(*hash) : std::nullopt;

    // A change in the effective slot count is added to any context change that the activation
    // already set.
    const std::int64_t slots = PaletteEngineAPI::effectiveInsertSlotCount(hello.insertSlots);
    if (slots != insertSlotCount_) {
        insertSlotCount_ = slots;
        change = change | EngineChange::context();
    }
    storedStatus_.script.loaded = hello;
    hasSeenScript_ = true;
    return change;
}

void PaletteEngine::byeReceived() {
    // Clearing the stored hello means the next hello reloads the manifest even if its hash is
    // unchanged.
    storedStatus_.script.loaded.reset();
    loadedManifest_.reset();
    link_->failAll(PaletteErrorCode::notConnected, "script deactivated");
    accumulator_.reset();
    refreshContext();
}

void PaletteEngine::refreshContext() {
    // Script fields come from the accumulator and the accessibility fields from the last reading.
    // Without a reading, those fall back to unknown and no last undo.
    ContextSnapshot next = accumulator_.snapshot;
    if (lastAccessibility_) {
        next.selection = lastAccessibility_->selection;
        next.window = lastAccessibility_->window;
        next.lastUndo = lastAccessibility_->lastUndo;
    } else {
        next.selection = SelectionKind::unknown;
        next.window = WindowKind::unknown;
        next.lastUndo.reset();
    }
    next.isCubaseFrontmost = monitor_->frontmostInstance().has_value();
    context_ = next;
    // An unsettled report never replaces what the open palette shows.
    if (monitor_->isPaletteVisible() && paletteContext_ && next.settled) paletteContext_ = std::move(next);
}

bool PaletteEngine::hasTicketInFlight(ScriptProtocol::Op op) const {
    for (const auto& [tag, ticket] : link_->inFlight())
        if (ticket->request().op() == op) return true;
    return false;
}

void PaletteEngine::requestContextIfUnknown() {
    if (connectionState() != ConnectionState::connected) return;
    // Epoch 0 means no context has arrived yet. A context request already in flight is not sent
    // twice.
    if (accumulator_.snapshot.epoch != 0 || hasTicketInFlight(ScriptProtocol::Op::context)) return;
    link_->send(ScriptRequest::context());
}

void PaletteEngine::requestTimedOut(const ScriptLink::TicketPtr& ticket) {
    // Set by a single timeout and cleared by the next message that received takes in.
    isNotResponding_ = true;
    // The script drops its queue, unless a cancel is what timed out or is
    // already on its way.
    if (ticket->request().op() != ScriptProtocol::Op::cancel && !hasTicketInFlight(ScriptProtocol::Op::cancel))
        link_->send(ScriptRequest::cancel());
    updateStatus();
}

void PaletteEngine::pingLost() {
    // While waiting for the script, unanswered pings change nothing.
    if (!storedStatus_.script.loaded) return;
    isNotResponding_ = true;
    updateStatus();
}

// --- Before sending --------------------------------------------------------------

Task<std::optional<PaletteErrorCode>> PaletteEngine::ensureConnected() {
    return ensureConnectedHolding(weak_from_this());
}

// Returns nullopt when connected, otherwise the error code to report. A ping is awaited only when
// its answer could change the state: while waiting for the script, while not responding, or when a
// ping is already pending.
Task<std::optional<PaletteErrorCode>> PaletteEngine::ensureConnectedHolding(std::weak_ptr<PaletteEngine> weak) {
    std::optional<SharedTask<std::optional<ScriptHello>>> pinging;
    {
        auto self = weak.lock();
        if (!self) co_return PaletteErrorCode::notConnected;
        const auto state = self->connectionState();
        if (state == ConnectionState::connected) co_return std::nullopt;
        if (state == ConnectionState::waitingForScript || state == ConnectionState::notResponding ||
            self->link_->isPingPending())
            pinging = self->link_->pingAndWait();
    }
    // The answer has passed through received() before this goes on.
    if (pinging) co_await *pinging;
    auto self = weak.lock();
    if (!self) co_return PaletteErrorCode::notConnected;
    const auto state = self->connectionState();
    if (state == ConnectionState::connected) co_return std::nullopt;
    // Errors are chosen in a fixed order: busy ports first, then multiple instances, then an
    // outdated script, else notConnected.
    if (self->storedStatus_.ports.kind == PortsStatus::Kind::busy) co_return PaletteErrorCode::portsBusy;
    if (state == ConnectionState::multipleInstances) co_return PaletteErrorCode::multipleInstances;
    if (state == ConnectionState::scriptOutdated) co_return PaletteErrorCode::scriptOutdated;
    co_return PaletteErrorCode::notConnected;
}

Task<std::vector<ScriptSlotList::Slot>> PaletteEngine::fetchSlots() {
    // No connection check of its own: on a closed link the ticket has
    // failed already.
    auto fetch = [](SharedTask<ScriptLinkResult> value,
                    ScriptLink::TicketPtr ticket) -> Task<std::vector<ScriptSlotList::Slot>> {
        const ScriptLinkResult result = co_await value;
        if (const auto* failed = result.as<ScriptLinkResult::Failed>()) throw PaletteError(failed->code);
        if (result.as<ScriptLinkResult::Cancelled>()) throw PaletteError(PaletteErrorCode::cancelled);
        // The first slot-list reply is used; a success without one gives an empty list.
        for (const auto& reply : ticket->replies())
            if (const auto* list = reply.as<ScriptSlotList>()) co_return list->slots;
        co_return std::vector<ScriptSlotList::Slot>{};
    };
    // The request goes out when fetchSlots is called, not when the returned task is first awaited.
    auto ticket = link_->send(ScriptRequest::slots());
    return fetch(ticket->value(), ticket);
}

Task<void> PaletteEngine::openMIDIRemoteManager() {
    auto open = [](std::weak_ptr<PaletteEngine> weak) -> Task<void> {
        if (const auto code = co_await ensureConnectedHolding(weak)) throw PaletteError(*code);
        ScriptLink::TicketPtr ticket;
        {
            auto self = weak.lock();
            if (!self) throw PaletteError(PaletteErrorCode::notConnected);
            const auto& manifest = self->loadedManifest_;
            // The command is resolved through the loaded manifest. With no manifest, or a key it
            // does not map, the call fails as unknownId before anything is sent.
            const auto id = manifest ? manifest->resolve(midiRemoteManagerKey()) : std::nullopt;
            if (!id) throw PaletteError(PaletteErrorCode::unknownId);
            ticket = self->link_->send(ScriptRequest::run(*id, manifest->hash));
        }
        const ScriptLinkResult result = co_await ticket->value();
        if (const auto* failed = result.as<ScriptLinkResult::Failed>()) throw PaletteError(failed->code);
        if (result.as<ScriptLinkResult::Cancelled>()) throw PaletteError(PaletteErrorCode::cancelled);
    };
    return open(weak_from_this());
}

// --- Pings -----------------------------------------------------------------------

void PaletteEngine::startLaunchPings() {
    // Restarting cancels any series in progress. The deadline limits how long the series keeps
    // pinging.
    if (launchPingTimer_) launchPingTimer_->cancel();
    launchPingDeadline_ = monotonicNow() + launchPingWindow;
    launchPingTimer_ = scheduler_->schedule(firstLaunchPingDelay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->launchPingDue();
    });
}

void PaletteEngine::launchPingDue() {
    launchPingTimer_.reset();
    // Stops once a hello is stored, no instance is running or the window is over. Otherwise each
    // due ping schedules the next one after launchPingPeriod.
    if (storedStatus_.script.loaded || monitor_->instances().empty() || !launchPingDeadline_ ||
        monotonicNow() > *launchPingDeadline_)
        return;
    link_->ping();
    launchPingTimer_ = scheduler_->schedule(launchPingPeriod, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->launchPingDue();
    });
}

void PaletteEngine::pingIfQuiet() {
    if (monitor_->instances().empty()) return;
    // A ping is sent only when no message has arrived within quietScriptInterval, or when no
    // message has arrived at all.
    if (lastMessageTime_ && monotonicNow() - *lastMessageTime_ < quietScriptInterval) return;
    link_->ping();
}

// --- Cubase's life ---------------------------------------------------------------

void PaletteEngine::cubaseChanged(const CubaseMonitorChange& change) {
    switch (change.kind) {
        case CubaseMonitorChange::Kind::launched:
            // Ports are reopened only when they are not ok; a successful open also sends a ping.
            if (storedStatus_.ports.kind != PortsStatus::Kind::ok) openPorts();
            startLaunchPings();
            reloadCatalogIfTargetChanged();
            reloadMenuMapIfNeeded();
            break;
        case CubaseMonitorChange::Kind::terminated:
            cubaseTerminated();
            reloadCatalogIfTargetChanged();
            reloadMenuMapIfNeeded();
            break;
        case CubaseMonitorChange::Kind::frontmostChanged:
            checkAccessibility();
            if (change.instance) {
                prepareAccessibility(*change.instance);
                system_->refreshCubaseWindow(change.instance->pid);
            }
            refreshContext();
            notify(EngineChange::context());
            break;
    }
    // Hot keys and status are refreshed after every kind of change.
    updateHotKeys();
    updateStatus();
}

void PaletteEngine::cubaseTerminated() {
    // Every in-flight ticket and every running sequence fails with cubaseQuit before the script
    // state is cleared.
    link_->failAll(PaletteErrorCode::cubaseQuit, std::nullopt);
    for (const auto& run : sequences_) run->stop(SequenceRun::StopReason::failed(PaletteErrorCode::cubaseQuit));
    storedStatus_.script.loaded.reset();
    loadedManifest_.reset();
    isNotResponding_ = false;
    installedWhileRunning_ = false;
    if (launchPingTimer_) launchPingTimer_->cancel();
    launchPingTimer_.reset();
    accumulator_.reset();
    lastAccessibility_.reset();
    paletteContext_.reset();
    cubaseLanguage_.reset();
    refreshContext();
    notify(EngineChange::context());
    // The reader's cached elements belong to the process that ended.
    spawn(executor_, resetReader(accessibility_));
    // The one Cubase left may run a script that has not said hello to us.
    if (monitor_->instances().size() == 1) link_->ping();
}

void PaletteEngine::prepareAccessibility(const CubaseInstance& instance) {
    if (!system_->isAccessibilityTrusted()) return;
    // Without accessibility trust or a known language code, nothing is prepared.
    const auto& code = cubaseLanguageCode(instance);
    if (!code) return;
    // Only the languages with a table of menu titles can be read.
    if (const CubaseUITable* table = CubaseUITable::forLanguage(*code))
        spawn(executor_, prepareReader(accessibility_, instance.pid, table));
}

}  // namespace vexmoor
