#include "PaletteCore/Protocol/ScriptReplyAssembler.hpp"
#include "ProtocolTestSupport.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using test::hexBytes;
using test::replyChunk;
using test::replyChunks;
using test::utf16Units;
using Frame = std::vector<std::uint8_t>;
using Outcome = ScriptReplyAssembler::Outcome;
using Discard = ScriptReplyAssembler::Discard;

Outcome unrecognized(std::string type) { return Outcome::message(ScriptMessage::unrecognized(std::move(type))); }
Outcome discarded(Discard reason) { return Outcome::discarded(std::move(reason)); }

std::vector<Outcome> feed(ScriptReplyAssembler& assembler, const std::vector<Frame>& frames) {
    std::vector<Outcome> outcomes;
    for (const auto& frame : frames) outcomes.push_back(assembler.consume(frame));
    return outcomes;
}

std::string describe(const Outcome& outcome) {
    switch (outcome.kind()) {
        case Outcome::Kind::message:
            return "message";
        case Outcome::Kind::discarded:
            return "discarded(" + outcome.as<Outcome::Discarded>()->reason.description() + ")";
        case Outcome::Kind::incomplete:
            return "incomplete";
        case Outcome::Kind::ignored:
            return "ignored";
    }
    return {};
}

void expectOutcomes(const std::vector<Frame>& frames, const std::vector<Outcome>& expected) {
    ScriptReplyAssembler assembler;
    const auto outcomes = feed(assembler, frames);
    ASSERT_EQ(outcomes.size(), expected.size());
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        EXPECT_TRUE(outcomes[i] == expected[i])
            << "frame " << i << ": " << describe(outcomes[i]) << ", expected " << describe(expected[i]);
}

Frame chunk(std::string_view json, bool isLast) { return replyChunk(utf16Units(json), isLast); }

TEST(ScriptReplyAssemblerTest, OneChunkReplyByteForByte) {
    const Frame bye = hexBytes(
        "F0 7D 10 00 00 7B 00 00 22 00 00 74 00 00 22 00 00 3A 00 00 22 00 00 62 00 00 79 00 00 65 00 00 22 00 00 7D "
        "F7");
    ASSERT_EQ(bye.size(), 37u);
    expectOutcomes({bye}, {Outcome::message(ScriptMessage::bye())});
}

TEST(ScriptReplyAssemblerTest, UnitTripletsAndSurrogates) {
    // {"t":"é€😀"} written by hand: é is 00 01 69, € is 00 41 2C, U+1F600 the two units 03 30 3D, 03 3C 00.
    const Frame frame = hexBytes(
        "F0 7D 10 00 00 7B 00 00 22 00 00 74 00 00 22 00 00 3A 00 00 22 "
        "00 01 69 00 41 2C 03 30 3D 03 3C 00 00 00 22 00 00 7D F7");
    expectOutcomes({frame}, {unrecognized("é€😀")});

    const std::vector<char16_t> open = {u'{', u'"', u't', u'"', u':', u'"', u'a'};
    const auto reply = [&](std::vector<char16_t> middle) {
        auto units = open;
        units.insert(units.end(), middle.begin(), middle.end());
        units.insert(units.end(), {u'"', u'}'});
        return units;
    };
    // The largest unit a triplet carries is a valid (if unusual) character.
    expectOutcomes({replyChunk(reply({0xFFFF}), true)}, {unrecognized("a\xEF\xBF\xBF")});
    // Ill-formed UTF-16 is repaired, one U+FFFD per stray unit, and the message still decodes.
    expectOutcomes({replyChunk(reply({0xD800}), true)}, {unrecognized("a\uFFFD")});
    expectOutcomes({replyChunk(reply({0xDC00, 0xD83D}), true)}, {unrecognized("a\uFFFD\uFFFD")});
    expectOutcomes({replyChunk(reply({0xD83D, u'b'}), true)}, {unrecognized("a\uFFFDb")});
    // A pair split between two chunks is still one character.
    auto first = open;
    first.push_back(0xD83D);
    expectOutcomes({replyChunk(first, false), replyChunk({0xDE00, u'"', u'}'}, true)},
                   {Outcome::incomplete(), unrecognized("a😀")});
}

TEST(ScriptReplyAssemblerTest, ChunkSequences) {
    const Frame bye = chunk(R"({"t":"bye"})", true);
    const Frame notReply1 = hexBytes("F0 7D 12 F7");
    const Frame notReply2 = hexBytes("F0 43 10 F7");
    const Frame notReply3 = hexBytes("F0 7D F7");
    const Frame notReply4 = hexBytes("F0 7D 10 00 00 7B");  // no F7
    const Frame notReply5 = hexBytes("7D 10 00 00 7B F7");  // no F0
    const Frame fourDataBytes = hexBytes("F0 7D 11 00 00 7B 00 F7");
    const Frame highByte4 = hexBytes("F0 7D 11 04 00 00 F7");
    const Frame dataByte80 = hexBytes("F0 7D 11 00 80 00 F7");

    struct Row {
        std::string name;
        std::vector<Frame> frames;
        std::vector<Outcome> outcomes;
    };
    const std::vector<Row> rows = {
        {"three chunks",
         {chunk(R"({"t":)", false), chunk(R"("b)", false), chunk(R"(ye"})", true)},
         {Outcome::incomplete(), Outcome::incomplete(), Outcome::message(ScriptMessage::bye())}},
        {"empty chunks",
         {hexBytes("F0 7D 11 F7"), chunk(R"({"t":"bye"})", false), hexBytes("F0 7D 10 F7")},
         {Outcome::incomplete(), Outcome::incomplete(), Outcome::message(ScriptMessage::bye())}},
        {"other frames leave a reply in progress intact",
         {chunk(R"({"t":)", false), notReply1, notReply2, notReply3, notReply4, notReply5, Frame{},
          chunk(R"("bye"})", true)},
         {Outcome::incomplete(), Outcome::ignored(), Outcome::ignored(), Outcome::ignored(), Outcome::ignored(),
          Outcome::ignored(), Outcome::ignored(), Outcome::message(ScriptMessage::bye())}},
        {"malformed middle chunk skips to its last chunk",
         {chunk(R"({"t":)", false), fourDataBytes, chunk(R"("x"})", false), chunk(R"({"t":"y"})", true), bye},
         {Outcome::incomplete(), discarded(Discard::malformedChunk()), Outcome::ignored(), Outcome::ignored(),
          Outcome::message(ScriptMessage::bye())}},
        {"malformed last chunk: the very next chunk starts afresh",
         {chunk(R"({"t":)", false), hexBytes("F0 7D 10 00 00 F7"), bye},
         {Outcome::incomplete(), discarded(Discard::malformedChunk()), Outcome::message(ScriptMessage::bye())}},
        {"high byte above 3 drops the earlier chunks too",
         {chunk(R"({"t":"x)", false), highByte4, chunk(R"(x"})", true), bye},
         {Outcome::incomplete(), discarded(Discard::malformedChunk()), Outcome::ignored(),
          Outcome::message(ScriptMessage::bye())}},
        {"high byte above 3 in a last chunk, after good units",
         {chunk(R"({"t":)", false), hexBytes("F0 7D 10 00 00 22 04 00 00 F7"), chunk(R"({"t":"z"})", true)},
         {Outcome::incomplete(), discarded(Discard::malformedChunk()), unrecognized("z")}},
        {"data byte of 0x80", {dataByte80, bye}, {discarded(Discard::malformedChunk()), Outcome::ignored()}},
        {"nothing collected", {hexBytes("F0 7D 10 F7")}, {discarded(Discard::invalidJSON())}},
        {"not JSON",
         {chunk(R"({"t":"bye")", true), bye},
         {discarded(Discard::invalidJSON()), Outcome::message(ScriptMessage::bye())}},
        {"not a message",
         {chunk(R"({"t":"done"})", true), bye},
         {discarded(Discard::invalidMessage("done", R"(No value associated with key "tag".)")),
          Outcome::message(ScriptMessage::bye())}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        expectOutcomes(row.frames, row.outcomes);
    }
}

TEST(ScriptReplyAssemblerTest, SizeLimit) {
    // {"t":"bye","p":"…"} padded to an exact number of units, cut into chunks of 4096.
    const auto reply = [](std::size_t units) {
        const std::string frame = R"({"t":"bye","p":""})";
        return R"({"t":"bye","p":")" + std::string(units - frame.size(), 'a') + R"("})";
    };
    ScriptReplyAssembler assembler;
    auto chunks = replyChunks(reply(ScriptReplyAssembler::maxUnits), 4096);
    auto outcomes = feed(assembler, chunks);
    EXPECT_EQ(outcomes.back(), Outcome::message(ScriptMessage::bye()));

    chunks = replyChunks(reply(ScriptReplyAssembler::maxUnits + 1), 4096);
    ASSERT_EQ(chunks.size(), 17u);  // the last chunk holds the one unit too many
    chunks.push_back(chunk(R"({"t":"z"})", true));
    outcomes = feed(assembler, chunks);
    EXPECT_EQ(outcomes[15], Outcome::incomplete());
    EXPECT_EQ(outcomes[16], discarded(Discard::tooLarge()));
    EXPECT_EQ(outcomes[17], unrecognized("z"));

    // Crossing the limit before the last chunk skips the rest of the reply.
    chunks = replyChunks(reply(ScriptReplyAssembler::maxUnits + 5000), 4096);
    chunks.push_back(chunk(R"({"t":"z"})", true));
    outcomes = feed(assembler, chunks);
    EXPECT_EQ(outcomes[16], discarded(Discard::tooLarge()));
    EXPECT_EQ(outcomes[17], Outcome::ignored());
    EXPECT_EQ(outcomes[18], unrecognized("z"));
}

TEST(ScriptReplyAssemblerTest, ResetDropsTheReplyInProgressAndTheSkipping) {
    ScriptReplyAssembler assembler;
    EXPECT_EQ(assembler.consume(chunk(R"({"t":"x)", false)), Outcome::incomplete());
    assembler.reset();
    EXPECT_EQ(assembler.consume(chunk(R"({"t":"y"})", true)), unrecognized("y"));

    EXPECT_EQ(assembler.consume(hexBytes("F0 7D 11 00 F7")), discarded(Discard::malformedChunk()));
    assembler.reset();
    EXPECT_EQ(assembler.consume(chunk(R"({"t":"y"})", true)), unrecognized("y"));
    EXPECT_EQ(assembler, ScriptReplyAssembler());
}

TEST(ScriptReplyAssemblerTest, DiscardTextualForm) {
    EXPECT_EQ(Discard::tooLarge().description(), "tooLarge");
    EXPECT_EQ(Discard::malformedChunk().description(), "malformedChunk");
    EXPECT_EQ(Discard::invalidJSON().description(), "invalidJSON");
    EXPECT_EQ(Discard::invalidMessage(std::nullopt, "r").description(), R"(invalidMessage(type: nil, reason: "r"))");
    EXPECT_EQ(Discard::invalidMessage("hello", "bad\nproto").description(),
              R"(invalidMessage(type: "hello", reason: "bad\nproto"))");
}

}  // namespace
}  // namespace vexmoor
