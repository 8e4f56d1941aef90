/*
 * Sends tagged requests to the script over a MIDI transport and gives back a ticket for each. send
 * allocates a free tag, encodes the request, records the ticket in inFlight_ and arms a timeout
 * that grows with the request's queue position. Replies reach receive through the transport
 * callback, while close, failAll and timeouts resolve whatever is left. Frames sent through
 * sendRaw reserve their tags in rawTags_, so allocateTag skips them. Only one ping timer runs at a
 * time, and its answer goes to every pingAndWait caller.
 */
#include "PaletteServices/Engine/ScriptLink.hpp"

#include "PaletteCore/Protocol/ScriptRequestError.hpp"
#include "PaletteServices/MIDI/MIDITransportError.hpp"
#include "PaletteServices/System/Log.hpp"

#include <algorithm>

namespace vexmoor {
namespace {

// Maps each encoding error to the code the engine reports; a kind outside the switch gives
// obsoleteOp.
PaletteErrorCode codeForEncodingError(ScriptRequestError::Kind kind) {
    switch (kind) {
        case ScriptRequestError::Kind::invalidCatalogHash:
            return PaletteErrorCode::hashMismatch;
        case ScriptRequestError::Kind::commandIDOutOfRange:
            return PaletteErrorCode::unknownId;
        case ScriptRequestError::Kind::slotOutOfRange:
            return PaletteErrorCode::noInserts;
        case ScriptRequestError::Kind::invalidPluginUID:
            return PaletteErrorCode::pluginUnknown;
        case ScriptRequestError::Kind::invalidString:
            return PaletteErrorCode::noTrack;
    }
    return PaletteErrorCode::obsoleteOp;
}

bool isCancel(const ScriptRequest& request) { return request.op() == ScriptProtocol::Op::cancel; }

}  // namespace

const Log& ScriptLink::scriptLog() {
    static const Log log("script");
    return log;
}

std::shared_ptr<ScriptLink> ScriptLink::make(std::shared_ptr<ScriptTransport> transport,
                                             std::shared_ptr<EngineScheduler> scheduler) {
    return std::make_shared<ScriptLink>(MakeKey{}, std::move(transport), std::move(scheduler));
}

ScriptLink::ScriptLink(MakeKey, std::shared_ptr<ScriptTransport> transport, std::shared_ptr<EngineScheduler> scheduler)
    : transport_(std::move(transport)), scheduler_(std::move(scheduler)) {}

ScriptLink::~ScriptLink() { close(); }

void ScriptLink::open() {
    if (isOpen_) return;
    // The callback holds only a weak reference, so the transport does not keep the link alive.
    transport_->open([weak = weak_from_this()](const MIDIFrame& frame) {
        // Held through the frame: a callback may drop the owner's reference.
        if (auto self = weak.lock()) self->receive(frame);
    });
    isOpen_ = true;
    // Any partly assembled input is discarded when the link opens or closes.
    assembler_.reset();
}

void ScriptLink::close() {
    if (!isOpen_) return;
    transport_->close();
    isOpen_ = false;
    assembler_.reset();
    // Every in-flight request fails with notConnected, and ping waiters receive nullopt.
    failAll(PaletteErrorCode::notConnected, "ports closed");
    endPing(std::nullopt);
}

ScriptLink::Duration ScriptLink::replyTimeout(std::size_t queuePosition, std::optional<Duration> given) {
    const Duration base = baseTimeout + timeoutPerQueuePosition * static_cast<Duration::rep>(queuePosition);
    // At queue position 3 the timeout is baseTimeout plus three times timeoutPerQueuePosition; a
    // given timeout can only make it longer.
    return given ? std::max(base, *given) : base;
}

std::optional<ScriptTag> ScriptLink::allocateTag() {
    // Raw frames hold their tags until answered, so every tag may be taken:
    // the search ends after one round instead of spinning on the main thread.
    ScriptTag candidate = nextTag_;
    for (std::int64_t i = 0; i < ScriptTag::maxRawValue; ++i) {
        if (!inFlight_.contains(candidate) && !rawTags_.contains(candidate)) {
            nextTag_ = candidate.next();
            return candidate;
        }
        candidate = candidate.next();
    }
    return std::nullopt;
}

ScriptLink::TicketPtr ScriptLink::send(const ScriptRequest& request, std::optional<Duration> timeout) {
    const auto tag = allocateTag();
    // The position counts in-flight requests that are not cancels. A cancel is always at position
    // 0 and so gets the base timeout.
    const std::size_t position =
        isCancel(request) ? 0
                          : static_cast<std::size_t>(std::count_if(inFlight_.begin(), inFlight_.end(), [](const auto& entry) {
                                return !isCancel(entry.second->request());
                            }));
    // A ticket is made even without a tag, so the caller always gets a ticket back, in this case
    // already resolved.
    auto ticket = std::make_shared<Ticket>(tag, request, position);
    if (!tag) {
        scriptLog().error("request " + request.description() + " refused: every tag is in use");
        ticket->resolve(Result::failed(PaletteErrorCode::queueFull, "no free tag"));
        return ticket;
    }

    std::vector<std::uint8_t> frame;
    try {
        // Encoding is tried before the open check, so an unencodable request reports its encoding
        // error even on a closed link.
        frame = request.sysex(*tag);
    } catch (const ScriptRequestError& error) {
        scriptLog().error("request " + request.description() + " not encodable: " + error.description());
        ticket->resolve(Result::failed(codeForEncodingError(error.kind()), error.description()));
        return ticket;
    }
    if (!isOpen_) {
        ticket->resolve(Result::failed(PaletteErrorCode::notConnected, "ports closed"));
        return ticket;
    }

    // Registered before sending so that a reply delivered during the send call finds the ticket.
    inFlight_[*tag] = ticket;
    try {
        transport_->send(frame);
    } catch (const MIDITransportError& error) {
        inFlight_.erase(*tag);
        // Busy ports keep their own code; every other transport error counts as not connected.
        const auto code = error.kind() == MIDITransportError::Kind::portsBusy ? PaletteErrorCode::portsBusy
                                                                              : PaletteErrorCode::notConnected;
        ticket->resolve(Result::failed(code, error.description()));
        return ticket;
    }
    // A reply during send may already have resolved the ticket; only a pending ticket gets a
    // timer.
    if (ticket->isPending()) armTimeout(ticket, timeout);
    return ticket;
}

void ScriptLink::armTimeout(const TicketPtr& ticket, std::optional<Duration> given) {
    ticket->timeout_ = scheduler_->schedule(
        replyTimeout(ticket->queuePosition(), given),
        [link = weak_from_this(), weakTicket = std::weak_ptr<Ticket>(ticket)] {
            auto self = link.lock();
            auto ticket = weakTicket.lock();
            if (self && ticket && ticket->isPending()) self->replyTimedOut(ticket);
        });
}

void ScriptLink::replyTimedOut(const TicketPtr& ticket) {
    // The entry is removed only while it still holds this ticket, since its tag may have been
    // reused.
    if (const auto found = inFlight_.find(*ticket->tag()); found != inFlight_.end() && found->second == ticket)
        inFlight_.erase(found);
    ticket->resolve(Result::failed(PaletteErrorCode::timeout, "no reply"));
    if (auto callback = onRequestTimeout) callback(ticket);
}

void ScriptLink::failAll(PaletteErrorCode code, std::optional<std::string> detail) {
    // The map is ordered by tag: tickets fail in ascending tag order.
    const auto tickets = std::exchange(inFlight_, {});
    // Raw tags are freed as well, so every tag is free again.
    rawTags_.clear();
    for (const auto& [tag, ticket] : tickets) ticket->resolve(Result::failed(code, detail));
}

void ScriptLink::ping() {
    // A send failure is logged and starts no timer, so pingAndWait answers nullopt at once.
    if (!isOpen_ || pingTimer_) return;
    try {
        transport_->send(ScriptProtocol::pingFrame);
    } catch (const MIDITransportError& error) {
        scriptLog().error("ping failed: " + error.description());
        return;
    }
    pingTimer_ = scheduler_->schedule(pingTimeout, [link = weak_from_this()] {
        if (auto self = link.lock()) self->pingTimedOut();
    });
}

void ScriptLink::pingTimedOut() {
    // A timer already ended by a reply or by close does nothing.
    if (!pingTimer_) return;
    endPing(std::nullopt);
    if (auto callback = onPingLost) callback();
}

SharedTask<std::optional<ScriptHello>> ScriptLink::pingAndWait() {
    ping();
    CompletionSource<std::optional<ScriptHello>> answer;
    if (pingTimer_)
        pongWaiters_.push_back(answer);
    else
        answer.setValue(std::nullopt);
    return answer.task();
}

void ScriptLink::endPing(const std::optional<ScriptHello>& hello) {
    if (pingTimer_) {
        pingTimer_->cancel();
        pingTimer_.reset();
    }
    // Waiters are swapped out before they are resolved.
    for (auto& waiter : std::exchange(pongWaiters_, {})) waiter.setValue(hello);
}

void ScriptLink::sendRaw(std::span<const std::uint8_t> frame) {
    if (!isOpen_) throw MIDITransportError::closed();
    const auto tag = tagOfRawFrame(frame);
    // A tag already reserved is not reserved again, and on a send failure only a tag this call
    // added is released.
    const bool added = tag && rawTags_.insert(*tag).second;
    try {
        transport_->send(frame);
    } catch (...) {
        if (added) rawTags_.erase(*tag);
        throw;
    }
}

std::optional<ScriptTag> ScriptLink::tagOfRawFrame(std::span<const std::uint8_t> frame) {
    // A frame shorter than 6 bytes or not matching the protocol header gives no tag.
    if (frame.size() < 6 || frame[1] != ScriptProtocol::manufacturerID || (frame[2] >> 4) != 0x2) return std::nullopt;
    if (frame[3] >= 0x80) return std::nullopt;
    // The tag is two 7-bit bytes, high then low: bytes 0x01 and 0x05 give 1 << 7 | 5 = 133.
    return ScriptTag::fromRawValue(std::int64_t{frame[3]} << 7 | frame[4]);
}

}  // namespace vexmoor
