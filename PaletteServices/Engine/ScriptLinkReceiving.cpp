/*
 * Turns incoming SysEx frames into script messages and settles the link's tickets from them.
 * receive feeds each frame to the assembler, and a complete message goes to process, which
 * dispatches on its kind to endPing, one of the settle methods or appendData, then hands it to
 * onMessage. Settling first frees the tag from rawTags_, then takes the ticket out of inFlight_,
 * appends the message as its last reply and resolves it.
 */
#include "PaletteServices/Engine/ScriptLink.hpp"

#include "PaletteServices/System/Log.hpp"

namespace vexmoor {
void ScriptLink::receive(const MIDIFrame& frame) {
    // Any outcome other than a message or a discard does nothing here.
    const auto outcome = assembler_.consume(frame);
    if (const auto* message = outcome.as<ScriptReplyAssembler::Outcome::Message>()) {
        process(message->message);
    } else if (const auto* discarded = outcome.as<ScriptReplyAssembler::Outcome::Discarded>()) {
        scriptLog().error("reply discarded: " + discarded->reason.description());
    }
}

void ScriptLink::process(const ScriptMessage& message) {
    using Kind = ScriptMessage::Kind;
    switch (message.kind()) {
        case Kind::hello:
            endPing(message.as<ScriptMessage::HelloCase>()->hello);
            break;
        case Kind::pong:
            endPing(message.as<ScriptMessage::PongCase>()->hello);
            break;
        case Kind::done:
            settleDone(*message.as<ScriptDone>(), message);
            break;
        case Kind::cancelled:
            settleCancelled(*message.as<ScriptMessage::Cancelled>(), message);
            break;
        case Kind::error:
            settleError(*message.as<ScriptFailure>(), message);
            break;
        case Kind::context:
        case Kind::slots:
        case Kind::queued:
        case Kind::plugins:
        case Kind::availability:
        case Kind::inspect:
            appendData(message);
            break;
        case Kind::bye:
            // A bye only resets the assembler; tickets in flight stay and end by their timers or
            // by close().
            assembler_.reset();
            break;
        case Kind::unrecognized:
            break;
    }
    // The callback is copied first, so one that reassigns onMessage does not destroy the function
    // while it runs; by now the ticket is already settled.
    if (auto callback = onMessage) callback(message);
}

ScriptLink::TicketPtr ScriptLink::take(ScriptTag tag) {
    const auto found = inFlight_.find(tag);
    if (found == inFlight_.end()) return nullptr;
    // Moved out before the erase; an unknown tag, such as one whose ticket already timed out,
    // gives nullptr.
    auto ticket = std::move(found->second);
    inFlight_.erase(found);
    return ticket;
}

void ScriptLink::append(Ticket& ticket, const ScriptMessage& message, bool settling) {
    // appendReply refuses only non-settling replies past maxReplies; droppedReplies_ counts them
    // over all tickets.
    if (ticket.appendReply(message, settling)) return;
    ++droppedReplies_;
    // One line per ticket: a flood of replies is one event.
    if (ticket.droppedReplyCount() == 1)
        scriptLog().error("replies dropped for request " + ticket.tag()->description() + ": more than " +
                          std::to_string(Ticket::maxReplies));
}

void ScriptLink::settleDone(const ScriptDone& done, const ScriptMessage& message) {
    // The raw tag is freed even when no ticket exists; a tag with neither is ignored.
    rawTags_.erase(done.tag);
    const auto ticket = take(done.tag);
    if (!ticket) return;
    append(*ticket, message, true);
    // ok false becomes failed with pluginRejected, so a Done result always carries ok true.
    ticket->resolve(done.ok ? Result::done(done) : Result::failed(PaletteErrorCode::pluginRejected, "ok false"));
}

void ScriptLink::settleCancelled(const ScriptMessage::Cancelled& cancelled, const ScriptMessage& message) {
    rawTags_.erase(cancelled.tag);
    // The dropped tags are freed and their tickets settled as cancelled before the cancel
    // request's own ticket resolves as done, ok true, no slot.
    for (const auto tag : cancelled.dropped) rawTags_.erase(tag);
    for (const auto tag : cancelled.dropped)
        if (const auto dropped = take(tag)) dropped->resolve(Result::cancelled());
    const auto ticket = take(cancelled.tag);
    if (!ticket) return;
    append(*ticket, message, true);
    ticket->resolve(Result::done(ScriptDone{.tag = cancelled.tag, .ok = true, .slot = std::nullopt}));
}

void ScriptLink::settleError(const ScriptFailure& failure, const ScriptMessage& message) {
    // An error without a tag, or with a tag nobody waits on, is only logged.
    if (failure.tag) rawTags_.erase(*failure.tag);
    const auto ticket = failure.tag ? take(*failure.tag) : nullptr;
    if (!ticket) {
        scriptLog().error("script error " + failure.rawCode.value_or("?") + ": " + failure.detail.value_or(""));
        return;
    }
    append(*ticket, message, true);
    // A code this side does not know is an op the script no longer has.
    ticket->resolve(Result::failed(failure.code.value_or(PaletteErrorCode::obsoleteOp),
                                   failure.detail ? failure.detail : failure.rawCode));
}

void ScriptLink::appendData(const ScriptMessage& message) {
    // Untagged data, or data for a tag no longer in flight, only reaches onMessage; data never
    // settles a ticket, so it is subject to the reply cap.
    const auto tag = message.tag();
    if (!tag) return;
    if (const auto found = inFlight_.find(*tag); found != inFlight_.end()) append(*found->second, message, false);
}

}  // namespace vexmoor
