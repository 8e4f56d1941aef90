#include "PaletteCore/Protocol/ScriptProtocol.hpp"
#include "PaletteCore/Protocol/ScriptRequest.hpp"
#include "PaletteCore/Protocol/ScriptRequestError.hpp"
#include "PaletteCore/Protocol/ScriptTag.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "ProtocolTestSupport.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

namespace vexmoor {
namespace {

using test::hexBytes;
using test::hexString;
using Param = ScriptRequest::SlotParameter;
using Value = ScriptRequest::SlotValue;

using test::tag;

const std::string upperUID = "0123456789ABCDEF0123456789ABCDEF";
const std::string mixedUID = "0123456789abcdef0123456789ABCDEF";
const std::string uidBytes =
    "30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46 30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46";

TEST(ScriptTagTest, RangeWrapAndOrder) {
    EXPECT_EQ(ScriptTag::first().rawValue(), 1);
    for (std::int64_t raw :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{16384}, std::numeric_limits<std::int64_t>::min()})
        EXPECT_FALSE(ScriptTag::fromRawValue(raw)) << raw;
    EXPECT_EQ(tag(16383).next(), ScriptTag::first());
    EXPECT_EQ(tag(1).next().rawValue(), 2);
    EXPECT_LT(tag(9), tag(130));
    EXPECT_EQ(tag(4660).description(), "4660");
}

TEST(ScriptTagTest, JSONIsABareIntegerInRange) {
    EXPECT_EQ(toJSON(tag(42)), Json(42));
    EXPECT_EQ(fromJSON<ScriptTag>(Json::parse("16383")), tag(16383));
    EXPECT_EQ(fromJSON<ScriptTag>(Json::parse("3.0")), tag(3));

    const std::vector<std::pair<std::string, std::string>> refused = {
        {"0", "Tag 0 out of range"},
        {"16384", "Tag 16384 out of range"},
        {"-5", "Tag -5 out of range"},
        {"3.5", "Parsed JSON number <3.5> does not fit in Int64."},
        {"true", "Expected to decode Int64 but found bool instead."},
        {"\"7\"", "Expected to decode Int64 but found a string instead."},
    };
    for (const auto& [json, description] : refused) {
        SCOPED_TRACE(json);
        try {
            fromJSON<ScriptTag>(Json::parse(json));
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.description(), description);
        }
    }
}

TEST(ScriptProtocolTest, OpsAndRawOps) {
    for (auto op : ScriptProtocol::allOps) EXPECT_EQ(ScriptProtocol::opFromRawValue(static_cast<std::uint8_t>(op)), op);
    int named = 0;
    for (int raw = 0; raw < 256; ++raw) named += ScriptProtocol::opFromRawValue(static_cast<std::uint8_t>(raw)) ? 1 : 0;
    EXPECT_EQ(named, 11);
    EXPECT_FALSE(ScriptProtocol::opFromRawValue(0x29));
    for (auto obsolete : ScriptProtocol::obsoleteOps) {
        EXPECT_FALSE(ScriptProtocol::opFromRawValue(obsolete));
        EXPECT_FALSE(ScriptProtocol::isSendableRawOp(obsolete));
    }
    for (std::uint8_t raw : {0x03, 0x20, 0x29, 0x2A, 0x2F}) EXPECT_TRUE(ScriptProtocol::isSendableRawOp(raw)) << +raw;
    for (std::uint8_t raw : {0x00, 0x01, 0x1F, 0x30, 0x7D, 0xF0})
        EXPECT_FALSE(ScriptProtocol::isSendableRawOp(raw)) << +raw;
    EXPECT_EQ(hexString({ScriptProtocol::pingFrame.begin(), ScriptProtocol::pingFrame.end()}), "F0 7D 03 F7");
}

TEST(ScriptRequestTest, SlotParameterAndValueRawValues) {
    EXPECT_EQ(ScriptRequest::slotParameterFromRawValue(2), Param::editor);
    EXPECT_EQ(ScriptRequest::slotValueFromRawValue(0), Value::off);
    EXPECT_FALSE(ScriptRequest::slotParameterFromRawValue(3));
    EXPECT_FALSE(ScriptRequest::slotValueFromRawValue(3));
}

struct FrameCase {
    std::string name;
    ScriptRequest request;
    std::int64_t tag;
    std::string bytes;
};

TEST(ScriptRequestTest, FramesByteForByte) {
    const std::vector<FrameCase> cases = {
        {"run", ScriptRequest::run(300, "1234abcd"), 5, "F0 7D 20 00 05 01 11 52 57 4D 00 02 2C F7"},
        {"run, largest id and hash", ScriptRequest::run(2097151, "FFFFFFFF"), 16383,
         "F0 7D 20 7F 7F 0F 7F 7F 7F 7F 7F 7F 7F F7"},
        {"run, mixed-case hash", ScriptRequest::run(0, "1234ABcd"), 1, "F0 7D 20 00 01 01 11 52 57 4D 00 00 00 F7"},
        {"context", ScriptRequest::context(), 1, "F0 7D 21 00 01 F7"},
        {"slots", ScriptRequest::slots(), 128, "F0 7D 22 01 00 F7"},
        {"pluginSet afterLast", ScriptRequest::pluginSet(mixedUID, PluginPlacement::afterLast(), "Bass"), 4660,
         "F0 7D 23 24 34 02 00 42 61 73 73 00 " + uidBytes + " 00 F7"},
        {"pluginSet ifEmpty", ScriptRequest::pluginSet(upperUID, PluginPlacement::ifEmpty(127), ""), 2,
         "F0 7D 23 00 02 00 7F 00 " + uidBytes + " 00 F7"},
        {"pluginSet replace", ScriptRequest::pluginSet(upperUID, PluginPlacement::replace(0), "g"), 2,
         "F0 7D 23 00 02 01 00 67 00 " + uidBytes + " 00 F7"},
        {"pluginSet firstGap", ScriptRequest::pluginSet(upperUID, PluginPlacement::firstGap(), ""), 2,
         "F0 7D 23 00 02 03 00 00 " + uidBytes + " 00 F7"},
        {"pluginClear", ScriptRequest::pluginClear(2, "T1"), 7, "F0 7D 24 00 07 02 54 31 00 F7"},
        {"slotSet", ScriptRequest::slotSet(3, Param::on, Value::toggle, ""), 200, "F0 7D 25 01 48 03 01 02 00 F7"},
        {"pluginList", ScriptRequest::pluginList(0), 3, "F0 7D 26 00 03 00 F7"},
        {"availability", ScriptRequest::availability({5, 300, 2097151}), 3,
         "F0 7D 27 00 03 00 00 05 00 02 2C 7F 7F 7F F7"},
        {"availability, no ids", ScriptRequest::availability({}), 3, "F0 7D 27 00 03 F7"},
        {"inspect", ScriptRequest::inspect(16), 3, "F0 7D 28 00 03 10 F7"},
        {"cancel", ScriptRequest::cancel(), 3, "F0 7D 2F 00 03 F7"},
        {"cancelTags, none", ScriptRequest::cancelTags({}), 3, "F0 7D 2F 00 03 F7"},
        {"cancelTags", ScriptRequest::cancelTags({tag(9), tag(130), tag(16383)}), 9,
         "F0 7D 2F 00 09 00 09 01 02 7F 7F F7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = c.request.sysex(tag(c.tag));
        EXPECT_EQ(hexString(frame), hexString(hexBytes(c.bytes)));
        EXPECT_EQ(frame[2], static_cast<std::uint8_t>(c.request.op()));
        for (std::size_t i = 1; i + 1 < frame.size(); ++i) EXPECT_LT(frame[i], 0x80) << "byte " << i;
    }
    EXPECT_EQ(ScriptRequest::pluginSet(mixedUID, PluginPlacement::afterLast(), "Bass").sysex(tag(4660)).size(), 46u);
}

struct ErrorCase {
    std::string name;
    ScriptRequest request;
    ScriptRequestError error;
    std::string text;
};

TEST(ScriptRequestTest, InvalidRequestsGiveTheirErrorAndNoBytes) {
    const std::string badUID = "0123456789abcdef-0123456789abcde";
    const std::vector<ErrorCase> cases = {
        {"hash of 7 digits", ScriptRequest::run(1, "1234abc"), ScriptRequestError::invalidCatalogHash("1234abc"),
         R"(invalidCatalogHash("1234abc"))"},
        {"hash of 9 digits", ScriptRequest::run(1, "1234abcde"), ScriptRequestError::invalidCatalogHash("1234abcde"),
         R"(invalidCatalogHash("1234abcde"))"},
        {"hash with g", ScriptRequest::run(1, "1234abcg"), ScriptRequestError::invalidCatalogHash("1234abcg"),
         R"(invalidCatalogHash("1234abcg"))"},
        {"hash before id", ScriptRequest::run(-1, "x"), ScriptRequestError::invalidCatalogHash("x"),
         R"(invalidCatalogHash("x"))"},
        {"id past three groups", ScriptRequest::run(2097152, "1234abcd"),
         ScriptRequestError::commandIDOutOfRange(2097152), "commandIDOutOfRange(2097152)"},
        {"negative id", ScriptRequest::run(-1, "1234abcd"), ScriptRequestError::commandIDOutOfRange(-1),
         "commandIDOutOfRange(-1)"},
        {"first bad id of a list", ScriptRequest::availability({5, -1, 3000000}),
         ScriptRequestError::commandIDOutOfRange(-1), "commandIDOutOfRange(-1)"},
        {"uid of 31 digits", ScriptRequest::pluginSet(upperUID.substr(1), PluginPlacement::afterLast(), ""),
         ScriptRequestError::invalidPluginUID(upperUID.substr(1)), "invalidPluginUID(\"" + upperUID.substr(1) + "\")"},
        {"uid with a hyphen, before a bad slot",
         ScriptRequest::pluginSet(badUID, PluginPlacement::ifEmpty(128), "Bässe"),
         ScriptRequestError::invalidPluginUID(badUID), "invalidPluginUID(\"" + badUID + "\")"},
        {"uid of 32 bytes, not 32 digits",
         ScriptRequest::pluginSet(upperUID.substr(2) + "é", PluginPlacement::afterLast(), ""),
         ScriptRequestError::invalidPluginUID(upperUID.substr(2) + "é"),
         "invalidPluginUID(\"" + upperUID.substr(2) + "é\")"},
        {"ifEmpty slot 128", ScriptRequest::pluginSet(upperUID, PluginPlacement::ifEmpty(128), ""),
         ScriptRequestError::slotOutOfRange(128), "slotOutOfRange(128)"},
        {"replace negative slot", ScriptRequest::pluginSet(upperUID, PluginPlacement::replace(-1), ""),
         ScriptRequestError::slotOutOfRange(-1), "slotOutOfRange(-1)"},
        {"slot before guard", ScriptRequest::pluginSet(upperUID, PluginPlacement::replace(300), "Bässe"),
         ScriptRequestError::slotOutOfRange(300), "slotOutOfRange(300)"},
        {"accented guard", ScriptRequest::pluginSet(upperUID, PluginPlacement::afterLast(), "Bässe"),
         ScriptRequestError::invalidString("Bässe"), R"(invalidString("Bässe"))"},
        {"guard with NUL", ScriptRequest::pluginClear(1, std::string("a\0b", 3)),
         ScriptRequestError::invalidString(std::string("a\0b", 3)), R"(invalidString("a\u{0}b"))"},
        {"pluginClear negative slot", ScriptRequest::pluginClear(-1, ""), ScriptRequestError::slotOutOfRange(-1),
         "slotOutOfRange(-1)"},
        {"slotSet slot 128", ScriptRequest::slotSet(128, Param::bypass, Value::on, ""),
         ScriptRequestError::slotOutOfRange(128), "slotOutOfRange(128)"},
        {"slotSet accented guard", ScriptRequest::slotSet(1, Param::bypass, Value::on, "é"),
         ScriptRequestError::invalidString("é"), R"(invalidString("é"))"},
        {"pluginList slot 200", ScriptRequest::pluginList(200), ScriptRequestError::slotOutOfRange(200),
         "slotOutOfRange(200)"},
        {"inspect negative slot", ScriptRequest::inspect(-5), ScriptRequestError::slotOutOfRange(-5),
         "slotOutOfRange(-5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const auto bytes = c.request.sysex(ScriptTag::first());
            ADD_FAILURE() << "encoded as " << hexString(bytes);
        } catch (const ScriptRequestError& e) {
            EXPECT_EQ(e, c.error);
            EXPECT_EQ(e.description(), c.text);
        }
    }
}

TEST(ScriptRequestTest, SlotActionsBuildTheirRequests) {
    EXPECT_EQ(ScriptRequest::slotAction(SlotAction::toggleBypass, 4, "g"),
              ScriptRequest::slotSet(4, Param::bypass, Value::toggle, "g"));
    EXPECT_EQ(ScriptRequest::slotAction(SlotAction::toggleOn, 4, "g"),
              ScriptRequest::slotSet(4, Param::on, Value::toggle, "g"));
    EXPECT_EQ(ScriptRequest::slotAction(SlotAction::toggleEditor, 0, ""),
              ScriptRequest::slotSet(0, Param::editor, Value::toggle, ""));
    EXPECT_EQ(ScriptRequest::slotAction(SlotAction::clear, 2, "Bass"), ScriptRequest::pluginClear(2, "Bass"));
    // Passed through unchanged, even where encoding will refuse it.
    EXPECT_EQ(ScriptRequest::slotAction(SlotAction::clear, 500, "é"), ScriptRequest::pluginClear(500, "é"));
}

TEST(ScriptRequestTest, EqualityHashAndTextualForm) {
    std::unordered_set<ScriptRequest> set = {
        ScriptRequest::pluginSet(upperUID, PluginPlacement::ifEmpty(3), "g"),
        ScriptRequest::pluginSet(upperUID, PluginPlacement::ifEmpty(3), "g"),
        ScriptRequest::pluginSet(upperUID, PluginPlacement::replace(3), "g"),
        ScriptRequest::cancel(),
        ScriptRequest::cancelTags({}),
    };
    EXPECT_EQ(set.size(), 4u);
    EXPECT_NE(ScriptRequest::availability({1, 2}), ScriptRequest::availability({2, 1}));

    EXPECT_EQ(ScriptRequest::run(300, "1234abcd").description(), R"(run(commandID: 300, catalogHash: "1234abcd"))");
    EXPECT_EQ(ScriptRequest::pluginSet("ab", PluginPlacement::ifEmpty(3), "Bass").description(),
              R"(pluginSet(uid: "ab", placement: ifEmpty(slot: 3), trackGuard: "Bass"))");
    EXPECT_EQ(ScriptRequest::slotSet(3, Param::on, Value::toggle, "").description(),
              R"(slotSet(slot: 3, parameter: on, value: toggle, trackGuard: ""))");
    EXPECT_EQ(ScriptRequest::availability({5, -1}).description(), "availability(commandIDs: [5, -1])");
    EXPECT_EQ(ScriptRequest::cancelTags({tag(9), tag(130)}).description(), "cancelTags([9, 130])");
    EXPECT_EQ(ScriptRequest::context().description(), "context");
}

}  // namespace
}  // namespace vexmoor
