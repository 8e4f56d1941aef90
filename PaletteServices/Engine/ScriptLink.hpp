#pragma once

#include "PaletteCore/Async/SharedTask.hpp"
#include "PaletteCore/Protocol/ScriptReplyAssembler.hpp"
#include "PaletteServices/Engine/EngineScheduler.hpp"
#include "PaletteServices/Engine/ScriptLinkTicket.hpp"
#include "PaletteServices/Engine/ScriptTransport.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace vexmoor {

class Log;

// The one channel to the MIDI Remote script: every request gets a tag and
// a ticket, goes out as a SysEx frame and fails by itself when no settling
// answer comes in time; the script's chunked replies are reassembled,
// settle the ticket of their tag and reach the engine through onMessage.
// Pings check that the script is alive; raw frames (diagnostics) hold
// their tag without a ticket until the script answers them.
//
// Nothing here throws except open() and sendRaw(): failures end up in the
// tickets. Main thread only; made shared, since its timers and the frame
// callback hold it weakly. Log lines go to the category "script".
class ScriptLink : public std::enable_shared_from_this<ScriptLink> {
    struct MakeKey {};

public:
    using Ticket = ScriptLinkTicket;
    using TicketPtr = std::shared_ptr<Ticket>;
    using Result = ScriptLinkResult;
    using Duration = std::chrono::nanoseconds;

    static constexpr Duration baseTimeout = std::chrono::milliseconds(1500);
    static constexpr Duration timeoutPerQueuePosition = std::chrono::milliseconds(400);
    static constexpr Duration pingTimeout = std::chrono::milliseconds(300);

    static std::shared_ptr<ScriptLink> make(std::shared_ptr<ScriptTransport> transport,
                                            std::shared_ptr<EngineScheduler> scheduler);
    ScriptLink(MakeKey, std::shared_ptr<ScriptTransport> transport, std::shared_ptr<EngineScheduler> scheduler);
    // Closes, so nobody waits for a ticket that can no longer settle.
    ~ScriptLink();
    ScriptLink(const ScriptLink&) = delete;
    ScriptLink& operator=(const ScriptLink&) = delete;

    // Every message, after the link's own bookkeeping.
    std::function<void(const ScriptMessage&)> onMessage;
    // A ticket that just failed for lack of a reply.
    std::function<void(const TicketPtr&)> onRequestTimeout;
    // A ping that got no hello or pong in time.
    std::function<void()> onPingLost;

    // Opens the transport; throws its MIDITransportError. Nothing when open.
    void open();
    // Closes the transport and fails every ticket in flight (in ascending
    // tag order) with notConnected, "ports closed"; a pending ping ends
    // without a hello. Nothing when closed.
    void close();

    // Sends the request and gives its ticket; never throws. `timeout` is a
    // lower bound for the reply time-out.
    TicketPtr send(const ScriptRequest& request, std::optional<Duration> timeout = std::nullopt);
    // Sends a ping unless one is pending or the link is closed.
    void ping();
    // Pings and gives the answering hello, or none when the link is closed,
    // the ping could not be sent, no answer came in time or the link closed
    // meanwhile. A call while a ping is pending waits for that ping.
    SharedTask<std::optional<ScriptHello>> pingAndWait();
    // Sends the bytes unchanged. Throws MIDITransportError (closed when the
    // link is). A tag the frame carries is kept out of use until the script
    // settles it.
    void sendRaw(std::span<const std::uint8_t> frame);
    // Fails every ticket in flight, in ascending tag order, and forgets
    // the tags of raw frames. onRequestTimeout is not called.
    void failAll(PaletteErrorCode code, std::optional<std::string> detail);

    // The tag a raw request frame carries: ops 0x20...0x2F, bytes 3 and 4.
    static std::optional<ScriptTag> tagOfRawFrame(std::span<const std::uint8_t> frame);
    // max(given, 1.5 s + 0.4 s × queue position).
    static Duration replyTimeout(std::size_t queuePosition, std::optional<Duration> given);

    bool isOpen() const { return isOpen_; }
    const std::map<ScriptTag, TicketPtr>& inFlight() const { return inFlight_; }
    const std::set<ScriptTag>& rawTags() const { return rawTags_; }
    bool isPingPending() const { return pingTimer_.has_value(); }
    // Tagged replies dropped for tickets that already held too many.
    std::uint64_t droppedReplyCount() const { return droppedReplies_; }

private:
    static const Log& scriptLog();

    void receive(const MIDIFrame& frame);
    void process(const ScriptMessage& message);
    void settleDone(const ScriptDone& done, const ScriptMessage& message);
    void settleCancelled(const ScriptMessage::Cancelled& cancelled, const ScriptMessage& message);
    void settleError(const ScriptFailure& failure, const ScriptMessage& message);
    void appendData(const ScriptMessage& message);
    void append(Ticket& ticket, const ScriptMessage& message, bool settling);
    // Removes and gives the ticket in flight under `tag`, if any.
    TicketPtr take(ScriptTag tag);
    std::optional<ScriptTag> allocateTag();
    void armTimeout(const TicketPtr& ticket, std::optional<Duration> given);
    void replyTimedOut(const TicketPtr& ticket);
    void pingTimedOut();
    void endPing(const std::optional<ScriptHello>& hello);

    const std::shared_ptr<ScriptTransport> transport_;
    const std::shared_ptr<EngineScheduler> scheduler_;
    ScriptReplyAssembler assembler_;
    bool isOpen_ = false;
    std::map<ScriptTag, TicketPtr> inFlight_;
    std::set<ScriptTag> rawTags_;
    ScriptTag nextTag_ = ScriptTag::first();
    std::optional<ScheduledAction> pingTimer_;
    std::vector<CompletionSource<std::optional<ScriptHello>>> pongWaiters_;
    std::uint64_t droppedReplies_ = 0;
};

}  // namespace vexmoor
