#include "PaletteCore/Protocol/ScriptMessage.hpp"
#include "PaletteCore/Protocol/ScriptMessageError.hpp"
#include "ProtocolTestSupport.hpp"

#include <gtest/gtest.h>

#include <unordered_set>
#include <variant>

namespace vexmoor {
namespace {

using Message = ScriptMessage;
using Update = ScriptMessage::ContextUpdate;
using SlotList = ScriptMessage::SlotList;
using Chunk = ScriptMessage::PluginChunk;
using Node = ScriptMessage::Inspection::Node;

using test::tag;

// A refused reply: `type` as the error carries it; `reason`, when given, is
// a part the reason must contain.
struct Refused {
    std::optional<std::string> type;
    std::string reason;
};
struct NotJSON {};

struct DecodeCase {
    std::string name;
    std::string json;
    std::variant<Message, Refused, NotJSON> expected;
};

void check(const DecodeCase& c) {
    SCOPED_TRACE(c.name + ": " + c.json);
    try {
        const Message decoded = Message::decode(c.json);
        if (auto message = std::get_if<Message>(&c.expected))
            EXPECT_TRUE(decoded == *message);
        else
            ADD_FAILURE() << "decoded";
    } catch (const ScriptMessageError& e) {
        if (std::holds_alternative<NotJSON>(c.expected)) {
            EXPECT_EQ(e, ScriptMessageError::invalidJSON());
        } else if (auto refused = std::get_if<Refused>(&c.expected)) {
            auto invalid = e.as<ScriptMessageError::InvalidMessage>();
            ASSERT_NE(invalid, nullptr) << e.description();
            EXPECT_EQ(invalid->type, refused->type);
            EXPECT_NE(invalid->reason.find(refused->reason), std::string::npos) << invalid->reason;
        } else {
            ADD_FAILURE() << e.description();
        }
    }
}

TEST(ScriptMessageTest, Envelope) {
    const std::vector<DecodeCase> cases = {
        {"empty input", "", NotJSON{}},
        {"cut short", R"({"t":"hello","proto":)", NotJSON{}},
        {"not JSON", "hello", NotJSON{}},
        {"nested too deep", std::string(600, '[') + std::string(600, ']'), NotJSON{}},
        {"array", "[]", Refused{}},
        {"string", R"("hello")", Refused{}},
        {"number", "42", Refused{}},
        {"null", "null", Refused{}},
        {"no t", "{}", Refused{std::nullopt, R"(No value associated with key "t".)"}},
        {"null t", R"({"t":null})", Refused{}},
        {"numeric t", R"({"t":5})", Refused{std::nullopt, "Expected to decode String but found number instead."}},
        {"case-sensitive t", R"({"t":"Hello"})", Message::unrecognized("Hello")},
        {"unknown t, rest unread", R"({"t":"later","tag":0})", Message::unrecognized("later")},
        {"bye reads nothing else", R"({"t":"bye","x":[1,2],"tag":0})", Message::bye()},
    };
    for (const auto& c : cases) check(c);
}

TEST(ScriptMessageTest, HelloAndPong) {
    const ScriptMessage::Hello full{
        .proto = 2,
        .scriptRev = 3,
        .hash = "1234abcd",
        .hot = "h1",
        .commands = 812,
        .maxId = 900,
        .bankSize = 128,
        .insertSlots = 16,
        .features = {"pluginManager", "slotViewers"},
        .app = "Cubase",
        .version = "15.0.20",
        .bindErrors = {7, 3},
    };
    const std::vector<DecodeCase> cases = {
        {"nothing", R"({"t":"hello"})", Message::hello({})},
        {"everything",
         R"({"t":"hello","proto":2,"scriptRev":3,"hash":"1234abcd","hot":"h1","commands":812,"maxId":900,)"
         R"("bankSize":128,"insertSlots":16,"features":["slotViewers","pluginManager","slotViewers"],)"
         R"("app":"Cubase","version":"15.0.20","bindErrors":[7,3],"extra":{"x":1}})",
         Message::hello(full)},
        {"pong", R"({"t":"pong","proto":3,"scriptRev":3})", Message::pong({.proto = 3, .scriptRev = 3})},
        {"nulls are absent", R"({"t":"hello","proto":null,"features":null,"bindErrors":null})", Message::hello({})},
        {"whole-number double", R"({"t":"hello","proto":2.0})", Message::hello({.proto = 2})},
        {"string for integer", R"({"t":"hello","proto":"2"})",
         Refused{"hello", "Expected to decode Int64 but found a string instead. (at proto)"}},
        {"fraction", R"({"t":"hello","proto":2.5})", Refused{"hello", "proto"}},
        {"boolean is no number", R"({"t":"hello","commands":true})", Refused{"hello", "commands"}},
        {"beyond Int64", R"({"t":"hello","maxId":9223372036854775808})", Refused{"hello", "maxId"}},
        {"number for text", R"({"t":"pong","hash":12345678})", Refused{"pong", "hash"}},
        {"features not a list", R"({"t":"hello","features":"slotViewers"})", Refused{"hello", "features"}},
        {"feature not a string", R"({"t":"hello","features":["a",1]})", Refused{"hello", "features[1]"}},
        {"bindErrors tolerated: text", R"({"t":"hello","proto":2,"bindErrors":"x"})", Message::hello({.proto = 2})},
        {"bindErrors tolerated: bad element", R"({"t":"hello","proto":2,"bindErrors":[1,"x"]})",
         Message::hello({.proto = 2})},
        {"bindErrors tolerated: fraction", R"({"t":"hello","bindErrors":[1.5]})", Message::hello({})},
        {"bindErrors tolerance stops there", R"({"t":"hello","bindErrors":"x","proto":"2"})",
         Refused{"hello", "proto"}},
    };
    for (const auto& c : cases) check(c);
}

TEST(ScriptMessageTest, ProtocolAndOutdatedAreIndependent) {
    struct Row {
        std::optional<std::int64_t> proto, scriptRev;
        bool speaksCurrent, outdated;
    };
    const Row rows[] = {
        {std::nullopt, std::nullopt, false, true},
        {2, std::nullopt, true, true},
        {1, 3, false, true},
        {2, 2, true, true},
        {2, 3, true, false},
        {3, 3, true, false},
        {3, 9, true, false},
        {std::nullopt, 3, false, true},
    };
    for (const auto& row : rows) {
        const ScriptMessage::Hello hello{.proto = row.proto, .scriptRev = row.scriptRev};
        SCOPED_TRACE(testing::Message() << row.proto.value_or(-1) << "/" << row.scriptRev.value_or(-1));
        EXPECT_EQ(hello.speaksCurrentProtocol(), row.speaksCurrent);
        EXPECT_EQ(hello.isOutdated(), row.outdated);
    }
}

TEST(ScriptMessageTest, ContextUpdates) {
    const Update full{
        .tag = tag(12),
        .isFull = true,
        .epoch = 4,
        .settled = true,
        .track =
            Update::Track{.uid = "t7", .name = "Bass", .color = std::vector<double>{1, 0.5, 0, 1}, .type = "Synth"},
        .trackState =
            Update::TrackStateFields{
                .mute = true, .solo = false, .rec = true, .monitor = false, .editor = true, .instrument = false},
        .transport = Update::Transport{.play = true, .rec = false, .cycle = true, .metronome = false},
        .slotStates = std::vector<Update::SlotStateFields>{{.index = 1,
                                                            .name = "EQ",
                                                            .vendor = "V",
                                                            .version = "1.0",
                                                            .format = "VST3",
                                                            .bypass = false,
                                                            .on = true,
                                                            .edit = false},
                                                           {.index = 900}},
    };
    const std::vector<DecodeCase> cases = {
        {"minimal", R"({"t":"ctx","epoch":0,"settled":false})", Message::context({})},
        {"isFull null", R"({"t":"ctx","isFull":null,"epoch":1,"settled":true})",
         Message::context({.epoch = 1, .settled = true})},
        {"everything",
         R"({"t":"ctx","tag":12,"isFull":true,"epoch":4,"settled":true,)"
         R"("track":{"uid":"t7","name":"Bass","color":[1,0.5,0,1],"type":"Synth"},)"
         R"("trackState":{"mute":true,"solo":false,"rec":true,"monitor":false,"editor":true,"instrument":false},)"
         R"("transport":{"play":true,"rec":false,"cycle":true,"metronome":false},)"
         R"("slotStates":[{"index":1,"name":"EQ","vendor":"V","version":"1.0","format":"VST3","bypass":false,)"
         R"("on":true,"edit":false},{"index":900}]})",
         Message::context(full)},
        {"empty track object", R"({"t":"ctx","epoch":0,"settled":false,"track":{}})",
         Message::context({.track = Update::Track{}})},
        {"null records", R"({"t":"ctx","epoch":0,"settled":false,"track":null,"transport":null,"slotStates":null})",
         Message::context({})},
        {"one switch", R"({"t":"ctx","epoch":0,"settled":false,"trackState":{"mute":true}})",
         Message::context({.trackState = Update::TrackStateFields{.mute = true}})},
        {"empty slot states", R"({"t":"ctx","epoch":0,"settled":false,"slotStates":[]})",
         Message::context({.slotStates = std::vector<Update::SlotStateFields>{}})},
        {"three colour components", R"({"t":"ctx","epoch":0,"settled":false,"track":{"color":[1,0,0]}})",
         Message::context({.track = Update::Track{.color = std::vector<double>{1, 0, 0}}})},
        {"tag null", R"({"t":"ctx","tag":null,"epoch":0,"settled":false})", Message::context({})},
        {"no epoch", R"({"t":"ctx","settled":false})", Refused{"ctx", "epoch"}},
        {"no settled", R"({"t":"ctx","epoch":3})", Refused{"ctx", "settled"}},
        {"tag 0", R"({"t":"ctx","tag":0,"epoch":0,"settled":false})", Refused{"ctx", "Tag 0 out of range"}},
        {"switch as number", R"({"t":"ctx","epoch":0,"settled":false,"trackState":{"mute":1}})",
         Refused{"ctx", "trackState.mute"}},
        {"boolean colour", R"({"t":"ctx","epoch":0,"settled":false,"track":{"color":[true,0,0,1]}})",
         Refused{"ctx", "track.color[0]"}},
        {"slot state without index",
         R"({"t":"ctx","epoch":0,"settled":false,"slotStates":[{"index":1},{"name":"EQ"}]})",
         Refused{"ctx", "slotStates[1]"}},
        {"track not an object", R"({"t":"ctx","epoch":0,"settled":false,"track":"Bass"})", Refused{"ctx", "track"}},
    };
    for (const auto& c : cases) check(c);
}

TEST(ScriptMessageTest, SlotLists) {
    const std::vector<DecodeCase> cases = {
        {"empty, no epoch", R"({"t":"slots","tag":3,"slots":[]})", Message::slots({.tag = tag(3)})},
        {"taken as sent",
         R"({"t":"slots","tag":3,"epoch":-2,"slots":[{"index":4,"isEmpty":false},)"
         R"({"index":1,"isEmpty":false,"name":"EQ","uid":"AB"},{"index":4,"isEmpty":true},{"index":999,"isEmpty":true}]})",
         Message::slots({.tag = tag(3),
                         .epoch = -2,
                         .slots = {{.index = 4},
                                   {.index = 1, .name = "EQ", .uid = "AB"},
                                   {.index = 4, .isEmpty = true},
                                   {.index = 999, .isEmpty = true}}})},
        {"tag 0", R"({"t":"slots","tag":0,"slots":[]})", Refused{"slots", "Tag 0 out of range"}},
        {"no tag", R"({"t":"slots","slots":[]})", Refused{"slots", "tag"}},
        {"no slots", R"({"t":"slots","tag":3})", Refused{"slots", "slots"}},
        {"element without isEmpty", R"({"t":"slots","tag":3,"slots":[{"index":1}]})", Refused{"slots", "isEmpty"}},
    };
    for (const auto& c : cases) check(c);
}

TEST(ScriptMessageTest, Replies) {
    const Chunk chunk{
        .tag = tag(8),
        .slot = 2,
        .collection = "Favourites",
        .from = 0,
        .total = 2,
        .entries =
            {{.name = "EQ", .vendor = "V", .version = "1", .format = "VST3", .subCategories = "Fx|EQ", .uid = "AB"},
             {.name = "Comp", .uid = "CD"}},
    };
    const std::vector<DecodeCase> cases = {
        {"queued", R"({"t":"queued","tag":5,"pending":0})", Message::queued(tag(5), 0)},
        {"queued without pending", R"({"t":"queued","tag":5})", Refused{"queued", "pending"}},
        {"done", R"({"t":"done","tag":5})", Message::done({.tag = tag(5)})},
        {"done, ok null", R"({"t":"done","tag":5,"ok":null})", Message::done({.tag = tag(5)})},
        {"done, failed in a slot", R"({"t":"done","tag":5,"ok":false,"slot":3})",
         Message::done({.tag = tag(5), .ok = false, .slot = 3})},
        {"done, ok as number", R"({"t":"done","tag":5,"ok":0})", Refused{"done", "ok"}},
        {"done without tag", R"({"t":"done","ok":true})", Refused{"done", "tag"}},
        {"cancelled", R"({"t":"cancelled","tag":9,"dropped":[]})", Message::cancelled(tag(9), {})},
        {"cancelled with tags", R"({"t":"cancelled","tag":9,"dropped":[3,16383]})",
         Message::cancelled(tag(9), {tag(3), tag(16383)})},
        {"dropped tag 0", R"({"t":"cancelled","tag":9,"dropped":[3,0]})", Refused{"cancelled", "Tag 0 out of range"}},
        {"cancelled without dropped", R"({"t":"cancelled","tag":9})", Refused{"cancelled", "dropped"}},
        {"plugins",
         R"({"t":"plugins","tag":8,"slot":2,"collection":"Favourites","from":0,"total":2,"entries":[)"
         R"({"name":"EQ","vendor":"V","version":"1","format":"VST3","subCategories":"Fx|EQ","uid":"AB"},)"
         R"({"name":"Comp","uid":"CD"}]})",
         Message::plugins(chunk)},
        {"plugins without collection", R"({"t":"plugins","tag":8,"slot":2,"from":5,"total":9,"entries":[]})",
         Message::plugins({.tag = tag(8), .slot = 2, .from = 5, .total = 9})},
        {"entry without uid", R"({"t":"plugins","tag":8,"slot":2,"from":0,"total":1,"entries":[{"name":"EQ"}]})",
         Refused{"plugins", "entries[0]"}},
        {"plugins without entries", R"({"t":"plugins","tag":8,"slot":2,"from":0,"total":1})",
         Refused{"plugins", "entries"}},
        {"availability", R"({"t":"availability","tag":2,"available":[1,2],"unavailable":[],"unknown":[7]})",
         Message::availability({.tag = tag(2), .available = {1, 2}, .unknown = {7}})},
        {"availability missing a list", R"({"t":"availability","tag":2,"available":[],"unavailable":[]})",
         Refused{"availability", "unknown"}},
        {"inspect",
         R"({"t":"inspect","tag":6,"slot":1,"nodes":[{"id":1,"depth":0,"type":"Root","children":2,"parameters":14},)"
         R"({"id":2,"depth":1,"title":"Gain","uid":"u","children":0}]})",
         Message::inspect({.tag = tag(6),
                           .slot = 1,
                           .nodes = {Node{.id = 1, .depth = 0, .type = "Root", .children = 2, .parameters = 14},
                                     Node{.id = 2, .depth = 1, .title = "Gain", .uid = "u", .children = 0}}})},
        {"node without children", R"({"t":"inspect","tag":6,"slot":1,"nodes":[{"id":1,"depth":0}]})",
         Refused{"inspect", "children"}},
        {"error, nothing", R"({"t":"error"})", Message::error(ScriptMessage::Failure())},
        {"error with a known code", R"({"t":"error","tag":4,"code":"noTrack","detail":"x"})",
         Message::error(ScriptMessage::Failure(tag(4), PaletteErrorCode::noTrack, "noTrack", "x"))},
        {"error code of another case", R"({"t":"error","code":"notrack"})",
         Message::error(ScriptMessage::Failure(std::nullopt, std::nullopt, "notrack"))},
        {"error code as number", R"({"t":"error","code":3})", Refused{"error", "code"}},
        {"error tag out of range", R"({"t":"error","tag":16384})", Refused{"error", "Tag 16384 out of range"}},
    };
    for (const auto& c : cases) check(c);
}

TEST(ScriptMessageTest, TagOfEachCase) {
    const ScriptMessage::Failure untagged;
    const std::vector<std::pair<Message, std::optional<ScriptTag>>> rows = {
        {Message::hello({}), std::nullopt},
        {Message::pong({}), std::nullopt},
        {Message::bye(), std::nullopt},
        {Message::unrecognized("x"), std::nullopt},
        {Message::context({}), std::nullopt},
        {Message::context({.tag = tag(2)}), tag(2)},
        {Message::error(untagged), std::nullopt},
        {Message::error(ScriptMessage::Failure(tag(3))), tag(3)},
        {Message::slots({.tag = tag(4)}), tag(4)},
        {Message::queued(tag(5), 1), tag(5)},
        {Message::done({.tag = tag(6)}), tag(6)},
        {Message::cancelled(tag(7), {tag(1)}), tag(7)},
        {Message::plugins({.tag = tag(8)}), tag(8)},
        {Message::availability({.tag = tag(9)}), tag(9)},
        {Message::inspect({.tag = tag(10)}), tag(10)},
    };
    for (const auto& [message, expected] : rows) EXPECT_EQ(message.tag(), expected) << static_cast<int>(message.kind());
}

TEST(ScriptMessageTest, FailureTakesItsRawCodeFromTheCode) {
    EXPECT_EQ(ScriptMessage::Failure(std::nullopt, PaletteErrorCode::queueFull).rawCode, "queueFull");
    EXPECT_EQ(ScriptMessage::Failure(std::nullopt, PaletteErrorCode::queueFull, "QueueFull").rawCode, "QueueFull");
    const ScriptMessage::Failure neither;
    EXPECT_FALSE(neither.code);
    EXPECT_FALSE(neither.rawCode);
}

TEST(ScriptMessageTest, SubCategoryList) {
    const auto list = [](std::optional<std::string> text) {
        return Chunk::Entry{.name = "n", .subCategories = std::move(text), .uid = "u"}.subCategoryList();
    };
    EXPECT_EQ(list("Fx||EQ|"), (std::vector<std::string>{"Fx", "EQ"}));
    EXPECT_EQ(list("|Fx| Delay "), (std::vector<std::string>{"Fx", " Delay "}));
    EXPECT_EQ(list("Instrument"), (std::vector<std::string>{"Instrument"}));
    EXPECT_TRUE(list("").empty());
    EXPECT_TRUE(list("||").empty());
    EXPECT_TRUE(list(std::nullopt).empty());
}

TEST(ScriptMessageTest, LastPluginChunkWithoutOverflow) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    struct Row {
        std::int64_t from, total;
        std::size_t entries;
        bool isLast;
    };
    const Row rows[] = {
        {0, 3, 3, true},      {0, 4, 3, false},    {0, 0, 0, true},          {5, 0, 0, true},
        {2, 3, 0, false},     {max, max, 1, true}, {max - 1, max, 0, false}, {max - 1, max, 1, true},
        {min, max, 3, false}, {min, 0, 0, false},  {-2, 0, 2, true},         {-2, 0, 1, false},
        {max, min, 0, true},
    };
    for (const auto& row : rows) {
        Chunk chunk{.from = row.from, .total = row.total};
        chunk.entries.resize(row.entries, Chunk::Entry{.name = "n", .uid = "u"});
        EXPECT_EQ(chunk.isLast(), row.isLast) << row.from << " + " << row.entries << " vs " << row.total;
    }
}

TEST(ScriptMessageTest, ErrorTextualForm) {
    EXPECT_EQ(ScriptMessageError::invalidJSON().description(), "invalidJSON");
    EXPECT_EQ(ScriptMessageError::invalidMessage(std::nullopt, "No value").description(),
              R"(invalidMessage(type: nil, reason: "No value"))");
    EXPECT_EQ(ScriptMessageError::invalidMessage("hello", "a \"b\"").description(),
              R"(invalidMessage(type: "hello", reason: "a \"b\""))");
    std::unordered_set<ScriptMessageError> set = {ScriptMessageError::invalidJSON(), ScriptMessageError::invalidJSON(),
                                                  ScriptMessageError::invalidMessage("a", "r"),
                                                  ScriptMessageError::invalidMessage(std::nullopt, "r")};
    EXPECT_EQ(set.size(), 3u);
}

}  // namespace
}  // namespace vexmoor
