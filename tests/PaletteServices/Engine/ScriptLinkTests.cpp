/*
 * Tests how ScriptLink tags requests, sends them over a MIDI transport, and settles each request's
 * ticket from the script's replies, time-outs, pings and closing. Every test builds a LinkRig
 * whose fake script holds requests and ignores cancels, so a ticket stays pending until the test
 * replies or advances virtual time. Results are checked as ScriptLinkResult values, together with
 * the reply kinds kept on tickets, the callbacks the rig records and the lines logged under
 * script. Several tests are tables run row by row, each row in a fresh rig.
 */
#include "PaletteServices/Engine/ScriptLink.hpp"

#include "PaletteCore/Protocol/ScriptRequestError.hpp"
#include "ScriptLinkTestSupport.hpp"
#include "kit/LogLines.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using namespace test;
using Op = ScriptProtocol::Op;
using Result = ScriptLinkResult;
using Kind = ScriptMessage::Kind;
using Lines = std::vector<std::string>;
using Duration = ScriptLink::Duration;

// ---------------------------------------------------------------- time-outs

TEST(ScriptLinkTimeoutTest, GrowsWithTheRequestsQueuedBeforeIt) {
    // A row sends runsBefore runs, optionally a cancel, then its own request with an optional
    // given time-out. It expects that request's queue position and the exact moment it times out.
    struct Row {
        const char* name;
        int runsBefore;
        bool cancelBefore;
        ScriptRequest request;
        std::optional<Duration> given;
        std::size_t position;
        Duration timeout;
    };
    // The expected time-outs grow by 400 ms per request queued before: 1500 ms with none, 1500 + 3
    // × 400 = 2700 ms with three, 3500 ms with five. A given time-out only wins when it is longer.
    // A cancel or cancelTags sits at position 0 with 1500 ms however many runs are in flight. A
    // cancel in flight adds nothing to a later run's position.
    const Row rows[] = {
        {"nothing in flight", 0, false, runRequest(), std::nullopt, 0, 1500ms},
        {"three in flight", 3, false, runRequest(), std::nullopt, 3, 2700ms},
        {"a longer time-out given", 3, false, runRequest(), 5s, 3, 5s},
        {"a shorter time-out given", 3, false, runRequest(), 1s, 3, 2700ms},
        {"a cancel with five in flight", 5, false, ScriptRequest::cancel(), std::nullopt, 0, 1500ms},
        {"a cancel of tags", 2, false, ScriptRequest::cancelTags({tag(1)}), std::nullopt, 0, 1500ms},
        {"a request after a cancel", 5, true, runRequest(), std::nullopt, 5, 3500ms},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LinkRig rig;
        for (int i = 0; i < row.runsBefore; ++i) rig.link->send(runRequest());
        if (row.cancelBefore) rig.link->send(ScriptRequest::cancel());
        const auto ticket = rig.link->send(row.request, row.given);
        EXPECT_EQ(ticket->queuePosition(), row.position);

        // One millisecond short of the time-out the ticket must still be pending, and the last
        // millisecond must fail it.
        rig.time.advance(row.timeout - 1ms);
        EXPECT_TRUE(ticket->isPending()) << "not before its time-out";
        rig.time.advance(1ms);
        EXPECT_EQ(ticket->result(), Result::failed(PaletteErrorCode::timeout, "no reply"));
    }
}

TEST(ScriptLinkTimeoutTest, FailsOnlyItsOwnTicketAndTellsTheEngine) {
    LinkRig rig;
    const auto first = rig.link->send(runRequest());   // 1.5 s
    const auto second = rig.link->send(runRequest());  // 1.9 s

    // At 1500 ms only the first ticket's timer has fired; the second, queued behind one run, still
    // has 400 ms to go.
    rig.time.advance(1500ms);
    EXPECT_EQ(first->result(), Result::failed(PaletteErrorCode::timeout, "no reply"));
    EXPECT_TRUE(second->isPending());
    // A timed-out ticket leaves the in-flight set and is handed to onRequestTimeout.
    EXPECT_FALSE(rig.link->inFlight().contains(tag(1)));
    ASSERT_EQ(rig.timedOut.size(), 1u);
    EXPECT_EQ(rig.timedOut[0], first);

    // This brings time to the second ticket's deadline.
    rig.time.advance(400ms);
    EXPECT_EQ(second->result(), Result::failed(PaletteErrorCode::timeout, "no reply"));
    EXPECT_EQ(rig.timedOut.size(), 2u);
}

TEST(ScriptLinkTimeoutTest, QueuedNoticesDoNotExtendIt) {
    LinkRig rig;
    const auto ticket = rig.link->send(runRequest());
    rig.time.advance(1400ms);
    // A queued notice at 1400 ms is kept among the replies but leaves the deadline at 1500 ms.
    rig.reply(FakeScript::queued(tag(1), 1));
    rig.time.advance(100ms);
    EXPECT_EQ(ticket->result(), Result::failed(PaletteErrorCode::timeout, "no reply"));
    EXPECT_EQ(ticket->replies().size(), 1u);
}

TEST(ScriptLinkTimeoutTest, ALateAnswerSettlesNothingAndStillReachesTheEngine) {
    LinkRig rig;
    const auto ticket = rig.link->send(runRequest());
    rig.time.advance(1500ms);
    // The done arrives after the time-out: the ticket keeps its failure and records no reply, but
    // onMessage still gets the message.
    rig.reply(FakeScript::done(tag(1)));
    EXPECT_EQ(ticket->result(), Result::failed(PaletteErrorCode::timeout, "no reply"));
    EXPECT_TRUE(ticket->replies().empty());
    ASSERT_EQ(rig.messages.size(), 1u);
    EXPECT_EQ(rig.messages[0].kind(), Kind::done);
}

TEST(ScriptLinkTimeoutTest, AnAnsweredTicketDisarmsItsTimer) {
    LinkRig rig;
    const auto ticket = rig.link->send(runRequest());
    rig.reply(FakeScript::done(tag(1)));
    // The answered ticket's timer was disarmed, so ten seconds later nothing has timed out.
    rig.time.advance(10s);
    EXPECT_EQ(ticket->result(), doneResult(1));
    EXPECT_TRUE(rig.timedOut.empty());
}

// ------------------------------------------------------- processing replies

Json taggedData(const char* type, std::int64_t raw) {
    // Builds a minimal tagged message of the given type; any type other than plugins or
    // availability yields an inspect message.
    if (std::string_view(type) == "plugins")
        return Json{{"t", "plugins"}, {"tag", raw}, {"slot", 1}, {"from", 0}, {"total", 0}, {"entries", Json::array()}};
    if (std::string_view(type) == "availability")
        return Json{{"t", "availability"},    {"tag", raw}, {"available", Json::array()}, {"unavailable", Json::array()},
                    {"unknown", Json::array()}};
    return Json{{"t", "inspect"}, {"tag", raw}, {"slot", 1}, {"nodes", Json::array()}};
}

TEST(ScriptLinkMessageTest, EachMessageSettlesOrFeedsTheTicketOfItsTag) {
    struct Row {
        const char* name;
        std::vector<ScriptRequest> requests;  // tags 1, 2, ... in this order
        std::vector<Json> messages;
        std::vector<std::optional<Result>> results;
        std::vector<std::vector<Kind>> replies;
        Lines log;
    };
    // An empty result marks a ticket that is expected to be still pending and still in flight.
    const auto pending = std::optional<Result>();
    // The rows show how a reply is matched by tag. Done settles with its ok and slot, and ok false
    // becomes pluginRejected. An error's code maps to a PaletteErrorCode, and an unknown or
    // missing code becomes obsoleteOp. Errors without a tag, or for a tag not in flight, are only
    // logged. Data messages pile up on their ticket in arrival order. In the cancel row, tags 3
    // and 1 are cancelled, tag 9 is not in flight and is skipped, and the cancel request 4 itself
    // settles as done.
    const Row rows[] = {
        {"done settles its own ticket",
         {runRequest(), runRequest()},
         {FakeScript::done(tag(2))},
         {pending, doneResult(2)},
         {{}, {Kind::done}}},
        {"done carries the slot it used", {runRequest()}, {FakeScript::done(tag(1), true, 3)}, {doneResult(1, 3)}, {{Kind::done}}},
        {"done with ok false is a rejection",
         {runRequest()},
         {FakeScript::done(tag(1), false)},
         {Result::failed(PaletteErrorCode::pluginRejected, "ok false")},
         {{Kind::done}}},
        {"an error with code and detail",
         {runRequest()},
         {FakeScript::error(tag(1), "noTrack", "no track selected")},
         {Result::failed(PaletteErrorCode::noTrack, "no track selected")},
         {{Kind::error}}},
        {"an error with a code this side does not know",
         {runRequest()},
         {FakeScript::error(tag(1), "tooSoon")},
         {Result::failed(PaletteErrorCode::obsoleteOp, "tooSoon")},
         {{Kind::error}}},
        {"an error with neither code nor detail",
         {runRequest()},
         {FakeScript::error(tag(1), std::nullopt)},
         {Result::failed(PaletteErrorCode::obsoleteOp, std::nullopt)},
         {{Kind::error}}},
        {"an error without a tag is only logged",
         {runRequest()},
         {FakeScript::error(std::nullopt, "noTrack", "select one")},
         {pending},
         {{}},
         {"script error noTrack: select one"}},
        {"an error for a tag not in flight is only logged",
         {runRequest()},
         {FakeScript::error(tag(9), std::nullopt)},
         {pending},
         {{}},
         {"script error ?: "}},
        {"data waits with its ticket, in arrival order",
         {ScriptRequest::slots()},
         {FakeScript::queued(tag(1), 2), FakeScript::slots(tag(1)), FakeScript::context(tag(1), 3, true),
          taggedData("plugins", 1), taggedData("availability", 1), taggedData("inspect", 1)},
         {pending},
         {{Kind::queued, Kind::slots, Kind::context, Kind::plugins, Kind::availability, Kind::inspect}}},
        {"the settling message comes last",
         {ScriptRequest::slots()},
         {FakeScript::slots(tag(1)), FakeScript::done(tag(1))},
         {doneResult(1)},
         {{Kind::slots, Kind::done}}},
        {"data of other tags, and context without a tag, go nowhere",
         {runRequest()},
         {FakeScript::queued(tag(5), 1), FakeScript::context(std::nullopt, 1, false)},
         {pending},
         {{}}},
        {"a cancel drops the tickets it names and settles itself",
         {runRequest(), runRequest(), runRequest(), ScriptRequest::cancelTags({tag(1), tag(3)})},
         {FakeScript::cancelled(tag(4), {tag(3), tag(1), tag(9)})},
         {Result::cancelled(), pending, Result::cancelled(), doneResult(4)},
         {{}, {}, {}, {Kind::cancelled}}},
        {"hello, pong, bye and unknown types settle nothing",
         {runRequest()},
         {FakeScript::helloMessage({}, "hello"), FakeScript::helloMessage({}, "pong"), Json{{"t", "bye"}},
          Json{{"t", "later"}}},
         {pending},
         {{}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture log;
        LinkRig rig;
        rig.script.announcesQueue = false;  // each row sends every message itself
        std::vector<ScriptLink::TicketPtr> tickets;
        for (const auto& request : row.requests) tickets.push_back(rig.link->send(request));
        for (const auto& message : row.messages) rig.reply(message);

        // Each ticket must match its row: its result, being in flight only while pending, and the
        // kinds of the replies it kept.
        ASSERT_EQ(tickets.size(), row.results.size());
        for (std::size_t i = 0; i < tickets.size(); ++i) {
            SCOPED_TRACE("ticket " + std::to_string(i + 1));
            EXPECT_EQ(tickets[i]->result(), row.results[i]);
            EXPECT_EQ(rig.link->inFlight().contains(tag(static_cast<std::int64_t>(i + 1))), !row.results[i]);
            std::vector<Kind> kinds;
            for (const auto& reply : tickets[i]->replies()) kinds.push_back(reply.kind());
            EXPECT_EQ(kinds, row.replies[i]);
        }
        EXPECT_EQ(rig.messages.size(), row.messages.size()) << "every message reaches the engine";
        EXPECT_EQ(logLines(log, "script"), row.log);
    }
}

TEST(ScriptLinkMessageTest, TheEngineHearsAReplyBeforeItsWaitersGoOn) {
    LinkRig rig;
    std::vector<std::string> order;
    rig.link->onMessage = [&](const ScriptMessage&) { order.push_back("engine"); };
    const auto ticket = rig.link->send(runRequest());
    rig.await(ticket, "first", order);
    rig.await(ticket, "second", order);
    // This turn lets both awaiting tasks reach their co_await before the reply arrives.
    rig.turn();
    rig.reply(FakeScript::done(tag(1)));
    // The engine's callback runs first, then the awaiters in the order they began awaiting.
    EXPECT_EQ(order, (Lines{"engine", "first done(tag: 1, ok: true, slot: nil)",
                            "second done(tag: 1, ok: true, slot: nil)"}));

    // A settled ticket answers at once, and keeps its first result.
    rig.await(ticket, "late", order);
    // An await on a ticket that is already settled resumes on the next turn with the same done.
    rig.turn();
    EXPECT_EQ(order.back(), "late done(tag: 1, ok: true, slot: nil)");
}

TEST(ScriptLinkMessageTest, RepliesThatCannotBeReassembledAreLoggedAndDropped) {
    LogCapture log;
    LinkRig rig;
    const auto ticket = rig.link->send(runRequest());
    rig.transport->deliver(MIDIFrame{0xF0, 0x7D, 0x10, 0x00, 0x01, 0xF7});  // two bytes of a triplet
    // A frame whose JSON stops after its first key, so it cannot parse as a whole message.
    rig.transport->deliver(replyFrames("{\"t\":"));
    rig.turn();
    // Neither broken reply reaches the ticket or the engine.
    EXPECT_TRUE(ticket->isPending());
    EXPECT_TRUE(rig.messages.empty());
    EXPECT_EQ(logLines(log, "script"), (Lines{"reply discarded: malformedChunk", "reply discarded: invalidJSON"}));

    // A whole reply after the two broken ones settles the ticket, so a broken reply leaves nothing
    // behind to spoil the next.
    rig.reply(FakeScript::done(tag(1)));
    EXPECT_EQ(ticket->result(), doneResult(1)) << "the next reply reads whole";
}

TEST(ScriptLinkMessageTest, RepliesPastTheCapAreDroppedCountedAndLoggedOnce) {
    LogCapture log;
    LinkRig rig;
    const auto ticket = rig.link->send(ScriptRequest::pluginList(1));
    const std::size_t flood = ScriptLinkTicket::maxReplies + 100;
    // The flood is only queued here; the turn inside reply delivers it together with the done.
    for (std::size_t i = 0; i < flood; ++i) rig.script.send(FakeScript::queued(tag(1), 1));
    rig.reply(FakeScript::done(tag(1)));

    EXPECT_EQ(ticket->result(), doneResult(1));
    // The ticket keeps maxReplies replies plus the settling done, so the 100 replies past the cap
    // are dropped, yet counted on both the ticket and the link.
    EXPECT_EQ(ticket->replies().size(), ScriptLinkTicket::maxReplies + 1);
    EXPECT_EQ(ticket->replies().back().kind(), Kind::done) << "the settling reply is always kept";
    EXPECT_EQ(ticket->droppedReplyCount(), 100u);
    EXPECT_EQ(rig.link->droppedReplyCount(), 100u);
    EXPECT_EQ(rig.messages.size(), flood + 1) << "the engine still hears each one";
    // One log line covers the whole flood, not one per dropped reply.
    EXPECT_EQ(logLines(log, "script"), (Lines{"replies dropped for request 1: more than 4096"}));
}

// ------------------------------------------------------------------ sending

TEST(ScriptLinkSendTest, AClosedLinkFailsAtOnceWithoutSending) {
    LinkRig rig(false);
    const auto first = rig.link->send(runRequest());
    // A closed link fails the ticket at once with notConnected and puts nothing on the transport.
    EXPECT_EQ(first->result(), Result::failed(PaletteErrorCode::notConnected, "ports closed"));
    EXPECT_TRUE(rig.transport->sent.empty());
    EXPECT_TRUE(rig.link->inFlight().empty());
    EXPECT_EQ(rig.link->send(runRequest())->tag(), tag(2)) << "the failed request used its tag up";

    std::vector<std::string> resumed;
    rig.await(first, "first", resumed);
    // Awaiting a ticket that already failed at send resumes on the next turn.
    rig.turn();
    EXPECT_EQ(resumed, (Lines{"first failed(notConnected, detail: \"ports closed\")"}));
}

TEST(ScriptLinkSendTest, UnencodableRequestsFailWithTheirMappedCode) {
    struct Row {
        const char* name;
        ScriptRequest request;
        PaletteErrorCode code;
        std::string detail;
    };
    // Each encoding error maps to its own PaletteErrorCode, with the encoder's error text as the
    // detail. A bad hash is hashMismatch, a negative command id is unknownId, slot 128 is
    // noInserts, a bad plug-in uid is pluginUnknown, and a refused text is noTrack.
    const Row rows[] = {
        {"catalog hash", ScriptRequest::run(300, "xyz"), PaletteErrorCode::hashMismatch, "invalidCatalogHash(\"xyz\")"},
        {"command id", ScriptRequest::run(-1, "1234abcd"), PaletteErrorCode::unknownId, "commandIDOutOfRange(-1)"},
        {"slot", ScriptRequest::pluginList(128), PaletteErrorCode::noInserts, "slotOutOfRange(128)"},
        {"plug-in uid", ScriptRequest::pluginSet("abc", PluginPlacement::afterLast(), ""), PaletteErrorCode::pluginUnknown,
         "invalidPluginUID(\"abc\")"},
        {"text", ScriptRequest::pluginClear(1, "B\xC3\xA4sse"), PaletteErrorCode::noTrack,
         "invalidString(\"B\xC3\xA4sse\")"},
    };
    // Closed links are run too: they report the encoding failure rather than notConnected, and the
    // log names the request and the error.
    for (const bool open : {true, false}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (open ? ", open" : ", closed"));
            LogCapture log;
            LinkRig rig(open);
            const auto ticket = rig.link->send(row.request);
            EXPECT_EQ(ticket->result(), Result::failed(row.code, row.detail));
            EXPECT_TRUE(rig.transport->sent.empty());
            EXPECT_EQ(logLines(log, "script"),
                      (Lines{"request " + row.request.description() + " not encodable: " + row.detail}));
        }
    }
}

TEST(ScriptLinkSendTest, ARefusedFrameFailsTheTicketAndLeavesNothingInFlight) {
    struct Row {
        const char* name;
        MIDITransportError error;
        PaletteErrorCode code;
    };
    // portsBusy keeps its own code, while the other transport errors become notConnected; the
    // detail is the transport error's description.
    const Row rows[] = {
        {"ports held elsewhere", MIDITransportError::portsBusy(), PaletteErrorCode::portsBusy},
        {"a failing call", MIDITransportError::coreMIDI("send", -32), PaletteErrorCode::notConnected},
        {"ports gone", MIDITransportError::closed(), PaletteErrorCode::notConnected},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LinkRig rig;
        rig.transport->sendError = row.error;
        const auto ticket = rig.link->send(runRequest());
        EXPECT_EQ(ticket->result(), Result::failed(row.code, row.error.description()));
        // The ticket fails at once, so it never joins the in-flight set.
        EXPECT_TRUE(rig.link->inFlight().empty());
        rig.time.advance(10s);
        EXPECT_TRUE(rig.timedOut.empty()) << "no timer was armed";
    }
}

// --------------------------------------------------------------------- tags

TEST(ScriptLinkTagTest, TagsRunFrom1To16383ThenWrap) {
    // On a closed link every send fails at once but still takes the next tag, which makes the
    // counter quick to run through.
    LinkRig rig(false);
    for (std::int64_t expected = 1; expected <= ScriptTag::maxRawValue; ++expected)
        ASSERT_EQ(rig.link->send(runRequest())->tag(), tag(expected));
    // After maxRawValue the counter wraps to 1, not 0.
    EXPECT_EQ(rig.link->send(runRequest())->tag(), tag(1));
}

TEST(ScriptLinkTagTest, TagsInFlightOrHeldByRawFramesAreSkipped) {
    LogCapture quiet;
    LinkRig rig;
    const auto held = rig.link->send(runRequest());        // 1, in flight
    rig.link->sendRaw(runRequest().sysex(tag(2)));         // 2, held by a raw frame
    EXPECT_EQ(rig.link->send(runRequest())->tag(), tag(3)) << "the next free tag";
    // Settling 3 frees it for the search after the wrap.
    rig.reply(FakeScript::done(tag(3)));

    // Unencodable requests use their tags up without holding them.
    for (std::int64_t raw = 4; raw <= ScriptTag::maxRawValue; ++raw)
        ASSERT_EQ(rig.link->send(ScriptRequest::pluginList(500))->tag(), tag(raw));
    EXPECT_EQ(rig.link->send(runRequest())->tag(), tag(3)) << "1 and 2 are still taken after the wrap";

    // Answers to the raw frame and to the held ticket free tags 2 and 1.
    rig.reply(FakeScript::done(tag(2)));
    rig.reply(FakeScript::done(tag(1)));
    EXPECT_EQ(held->result(), doneResult(1));
    EXPECT_TRUE(rig.link->rawTags().empty());
}

TEST(ScriptLinkTagTest, WhenEveryTagIsTakenRequestsFailQueueFullWithoutSending) {
    LogCapture log;
    LinkRig rig;
    // Raw frames take every tag from 1 to maxRawValue, so none is free.
    for (std::int64_t raw = 1; raw <= ScriptTag::maxRawValue; ++raw) rig.link->sendRaw(runRequest().sysex(tag(raw)));
    const auto sent = rig.transport->sent.size();

    const auto refused = rig.link->send(runRequest());
    EXPECT_EQ(refused->result(), Result::failed(PaletteErrorCode::queueFull, "no free tag"));
    // A refused request gets no tag at all.
    EXPECT_FALSE(refused->tag().has_value());
    EXPECT_EQ(rig.transport->sent.size(), sent);
    EXPECT_EQ(logLines(log, "script"),
              (Lines{"request " + runRequest().description() + " refused: every tag is in use"}));

    // A done for tag 7 releases the raw frame that held it.
    rig.reply(FakeScript::done(tag(7)));
    EXPECT_EQ(rig.link->send(runRequest())->tag(), tag(7)) << "a tag given back is found again";
}

TEST(ScriptLinkTagTest, TheTagOfARawFrame) {
    struct Row {
        const char* name;
        MIDIFrame frame;
        std::optional<std::int64_t> tag;
    };
    // The tag is read from bytes 3 and 4 as a 14-bit value, high × 128 + low: 0x01, 0x02 gives
    // 130, and 0x7F, 0x7F gives 16383. Byte 1 must be 0x7D, both tag bytes must be below 0x80, and
    // the tag must be nonzero. Ops 0x20, 0x21 and 0x2F count as requests, while 0x03 and 0x30 do
    // not. A five-byte frame is too short, and byte 0 is ignored.
    const Row rows[] = {
        {"a run", {0xF0, 0x7D, 0x20, 0x01, 0x02, 0x00, 0xF7}, 130},
        {"the last request op", {0xF0, 0x7D, 0x2F, 0x7F, 0x7F, 0xF7}, 16383},
        {"byte 0 is not looked at", {0x00, 0x7D, 0x21, 0x00, 0x05, 0xF7}, 5},
        {"a ping op", {0xF0, 0x7D, 0x03, 0x00, 0x05, 0xF7}, std::nullopt},
        {"tag 0", {0xF0, 0x7D, 0x20, 0x00, 0x00, 0xF7}, std::nullopt},
        {"a high byte out of the data range", {0xF0, 0x7D, 0x20, 0x80, 0x01, 0xF7}, std::nullopt},
        {"another maker", {0xF0, 0x7E, 0x20, 0x00, 0x05, 0xF7}, std::nullopt},
        {"an op above the request range", {0xF0, 0x7D, 0x30, 0x00, 0x05, 0xF7}, std::nullopt},
        {"too short", {0xF0, 0x7D, 0x20, 0x01, 0x02}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto found = ScriptLink::tagOfRawFrame(row.frame);
        EXPECT_EQ(found ? std::optional(found->rawValue()) : std::nullopt, row.tag);
    }
}

// --------------------------------------------------------------- raw frames

TEST(ScriptLinkRawTest, ARawFrameHoldsItsTagUntilTheScriptSettlesIt) {
    struct Row {
        const char* name;
        Json answer;
    };
    // Any of these four answers releases the raw frame's tag: done, error, a cancelled under its
    // own tag, or another cancel that lists it.
    const Row rows[] = {
        {"done", FakeScript::done(tag(1))},
        {"error", FakeScript::error(tag(1), "noTrack")},
        {"cancelled under its own tag", FakeScript::cancelled(tag(1), {})},
        {"dropped by another cancel", FakeScript::cancelled(tag(9), {tag(1)})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture quiet;
        LinkRig rig;
        rig.link->sendRaw(runRequest().sysex(tag(1)));
        EXPECT_EQ(rig.transport->sent.back(), runRequest().sysex(tag(1))) << "sent unchanged";
        EXPECT_EQ(rig.link->rawTags(), (std::set<ScriptTag>{tag(1)}));
        // The tag is held in rawTags only, with no ticket behind it.
        EXPECT_TRUE(rig.link->inFlight().empty()) << "no ticket, no time-out";

        rig.reply(row.answer);
        EXPECT_TRUE(rig.link->rawTags().empty());
        EXPECT_EQ(rig.messages.size(), 1u) << "the answer reaches the engine";
        EXPECT_EQ(rig.link->send(runRequest())->tag(), tag(1)) << "the tag is free again";
    }
}

TEST(ScriptLinkRawTest, RawFramesNeedAnOpenLinkAndGiveTheirTagBackWhenRefused) {
    LinkRig closed(false);
    // A closed link throws here, as there is no ticket to fail.
    EXPECT_THROW(closed.link->sendRaw(runRequest().sysex(tag(1))), MIDITransportError);
    EXPECT_TRUE(closed.transport->sent.empty());

    LinkRig rig;
    rig.transport->sendError = MIDITransportError::coreMIDI("send", -5);
    // A refused raw frame gives its tag back.
    EXPECT_THROW(rig.link->sendRaw(runRequest().sysex(tag(1))), MIDITransportError);
    EXPECT_TRUE(rig.link->rawTags().empty());

    rig.transport->sendError.reset();
    rig.link->sendRaw(runRequest().sysex(tag(1)));
    rig.transport->sendError = MIDITransportError::coreMIDI("send", -5);
    // A second frame with a tag already held fails to send; the tag stays held because the first
    // frame still owns it.
    EXPECT_THROW(rig.link->sendRaw(runRequest().sysex(tag(1))), MIDITransportError);
    EXPECT_EQ(rig.link->rawTags(), (std::set<ScriptTag>{tag(1)})) << "the first frame still holds it";
}

// -------------------------------------------------------------------- pings

TEST(ScriptLinkPingTest, APongWithinTheTimeAnswersEveryWaiter) {
    LinkRig rig;
    // The value pingAndWait gives back carries the script's hello fields, here eight insert slots.
    rig.script.hello.insertSlots = 8;
    auto first = rig.link->pingAndWait();
    auto second = rig.link->pingAndWait();
    EXPECT_EQ(rig.script.pingCount(), 1u) << "a waiter joins the pending ping";
    EXPECT_EQ(rig.transport->sent.back(), MIDIFrame(ScriptProtocol::pingFrame.begin(), ScriptProtocol::pingFrame.end()));

    // 299 ms stays inside the 300 ms a ping may wait, so the pong counts.
    rig.time.advance(299ms);
    ASSERT_TRUE(first.isDone());
    const auto hello = rig.valueOf(second);
    ASSERT_TRUE(hello.has_value());
    EXPECT_EQ(hello->insertSlots, 8);
    EXPECT_FALSE(rig.link->isPingPending());
    // No loss is reported later, so the answered ping's timer is gone.
    rig.time.advance(1s);
    EXPECT_EQ(rig.pingsLost, 0);
}

TEST(ScriptLinkPingTest, AHelloAlsoEndsThePing) {
    LinkRig rig;
    rig.script.answersPings = false;
    auto answer = rig.link->pingAndWait();
    rig.script.hello.hash = "feedf00d";
    // The script answers no pings here, so only this hello can finish the waiter.
    rig.script.sendHello();
    rig.turn();
    ASSERT_TRUE(answer.isDone());
    rig.time.advance(1s);
    EXPECT_EQ(rig.pingsLost, 0);
}

TEST(ScriptLinkPingTest, AnUnansweredPingIsLostOnceAfter300ms) {
    LinkRig rig;
    rig.script.answersPings = false;
    rig.link->ping();
    auto answer = rig.link->pingAndWait();
    // The timer counts from the first ping: pinging again at 100 ms sends no frame and does not
    // restart it, so the loss comes at 300 ms.
    rig.time.advance(100ms);
    rig.link->ping();
    EXPECT_EQ(rig.script.pingCount(), 1u) << "one frame while a ping is pending";

    rig.time.advance(199ms);
    EXPECT_FALSE(answer.isDone());
    EXPECT_EQ(rig.pingsLost, 0);
    rig.time.advance(1ms);
    EXPECT_EQ(rig.pingsLost, 1);
    EXPECT_FALSE(rig.link->isPingPending());
    // The waiter resumes only after a turn that follows the loss.
    rig.turn();
    ASSERT_TRUE(answer.isDone());

    rig.link->ping();
    EXPECT_EQ(rig.script.pingCount(), 2u) << "the next ping goes out again";
}

TEST(ScriptLinkPingTest, NothingIsSentOnAClosedLinkAndARefusedPingIsLogged) {
    LinkRig closed(false);
    auto answer = closed.link->pingAndWait();
    EXPECT_TRUE(answer.isDone());
    // On a closed link pingAndWait finishes at once, and no frame goes out.
    EXPECT_TRUE(closed.transport->sent.empty());

    LogCapture log;
    LinkRig rig;
    rig.transport->sendError = MIDITransportError::coreMIDI("send", -5);
    auto refused = rig.link->pingAndWait();
    EXPECT_TRUE(refused.isDone());
    // A ping whose frame is refused is logged and not left pending, so it is never reported lost.
    EXPECT_FALSE(rig.link->isPingPending());
    EXPECT_EQ(logLines(log, "script"),
              (Lines{"ping failed: " + MIDITransportError::coreMIDI("send", -5).description()}));
    rig.time.advance(1s);
    EXPECT_EQ(rig.pingsLost, 0);
}

// ---------------------------------------------------- closing and failing

TEST(ScriptLinkCloseTest, FailsEverythingInTagOrderAndEndsThePing) {
    LinkRig rig;
    rig.script.answersPings = false;
    std::vector<ScriptLink::TicketPtr> tickets;
    // Twelve runs take tags 1 to 12; all but 3, 7 and 12 are answered, leaving three in flight.
    for (int i = 0; i < 12; ++i) tickets.push_back(rig.link->send(runRequest()));
    for (std::int64_t raw = 1; raw <= 12; ++raw)
        if (raw != 3 && raw != 7 && raw != 12) rig.script.send(FakeScript::done(tag(raw)));
    rig.turn();

    std::vector<std::string> resumed;
    // Awaited in the order 7, 3, 12; close must still fail them in tag order.
    for (const std::int64_t raw : {7, 3, 12}) rig.await(tickets[static_cast<std::size_t>(raw - 1)], std::to_string(raw), resumed);
    auto ping = rig.link->pingAndWait();
    // A ping and a raw frame are also pending when the link closes.
    rig.link->sendRaw(runRequest().sysex(tag(20)));
    rig.turn();

    // Close fails every ticket with notConnected and ports closed, clears the raw tags, ends the
    // ping and closes the transport.
    rig.link->close();
    rig.turn();
    const std::string failure = " failed(notConnected, detail: \"ports closed\")";
    EXPECT_EQ(resumed, (Lines{"3" + failure, "7" + failure, "12" + failure}));
    EXPECT_TRUE(rig.link->inFlight().empty());
    EXPECT_TRUE(rig.link->rawTags().empty());
    EXPECT_TRUE(ping.isDone());
    EXPECT_FALSE(rig.transport->isOpen());
    // With the timers and the ping ended, ten seconds later nothing has timed out or been lost.
    rig.time.advance(10s);
    EXPECT_EQ(rig.pingsLost, 0);
    EXPECT_TRUE(rig.timedOut.empty());

    rig.link->close();
    EXPECT_EQ(rig.transport->closeCount(), 1) << "closing twice closes once";
}

TEST(ScriptLinkCloseTest, FailAllUsesTheCallersCodeAndDetail) {
    struct Row {
        const char* name;
        PaletteErrorCode code;
        std::optional<std::string> detail;
    };
    const Row rows[] = {
        {"the script activated", PaletteErrorCode::notConnected, "script activated"},
        {"the script deactivated", PaletteErrorCode::notConnected, "script deactivated"},
        {"Cubase quit", PaletteErrorCode::cubaseQuit, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LinkRig rig;
        const auto first = rig.link->send(runRequest());
        // A cancel is failed with the caller's code too, the same as a run.
        const auto second = rig.link->send(ScriptRequest::cancel());
        rig.link->sendRaw(runRequest().sysex(tag(9)));
        // Unlike close, failAll settles everything with the given code and detail but keeps the
        // ports open.
        rig.link->failAll(row.code, row.detail);
        EXPECT_EQ(first->result(), Result::failed(row.code, row.detail));
        EXPECT_EQ(second->result(), Result::failed(row.code, row.detail));
        EXPECT_TRUE(rig.link->rawTags().empty());
        EXPECT_TRUE(rig.link->isOpen()) << "the ports stay open";
        rig.time.advance(10s);
        EXPECT_TRUE(rig.timedOut.empty());
    }
}

TEST(ScriptLinkCloseTest, OpeningTwiceOpensOnceAndAFailedOpenLeavesItClosed) {
    LinkRig rig(false);
    rig.transport->openError = MIDITransportError::portsBusy();
    // A failed open leaves the link closed, so the next open tries again.
    EXPECT_THROW(rig.link->open(), MIDITransportError);
    EXPECT_FALSE(rig.link->isOpen());

    rig.link->open();
    // A second open on an open link does not open the transport again.
    rig.link->open();
    EXPECT_TRUE(rig.link->isOpen());
    EXPECT_EQ(rig.transport->openCount(), 1);
}

TEST(ScriptLinkCloseTest, AReopenedLinkHearsNothingSentBeforeItClosed) {
    LinkRig rig;
    const auto ticket = rig.link->send(runRequest());
    // This reply is in transit across the close and reopen, and must not be delivered.
    rig.script.send(FakeScript::done(tag(1)));  // on its way
    rig.link->close();
    rig.link->open();
    rig.turn();
    EXPECT_TRUE(rig.messages.empty());
    EXPECT_EQ(ticket->result(), Result::failed(PaletteErrorCode::notConnected, "ports closed"));

    // Tags carry on after the reopen: the next request gets 2, not 1.
    const auto next = rig.link->send(runRequest());
    rig.reply(FakeScript::done(tag(2)));
    EXPECT_EQ(next->result(), doneResult(2));
}

TEST(ScriptLinkCloseTest, ALinkThatGoesLeavesNobodyWaiting) {
    LinkRig rig;
    std::vector<std::string> resumed;
    rig.await(rig.link->send(runRequest()), "orphan", resumed);
    // Destroying the link fails its ticket, so the awaiting task resumes instead of waiting
    // forever.
    rig.link.reset();
    rig.turn();
    EXPECT_EQ(resumed, (Lines{"orphan failed(notConnected, detail: \"ports closed\")"}));
}

}  // namespace
}  // namespace vexmoor
