/*
 * Tests JSONValue. It checks that decoding keeps integers and floating numbers apart and refuses
 * numbers beyond double and nesting that is too deep. It covers when intValue succeeds, and how
 * equality and hashing treat the two zeros, NaN, number kinds and canonically equivalent text. It
 * also checks how duplicate object keys collapse, that writing non-finite numbers fails, and that
 * records convert through their JSON form.
 */
#include "PaletteCore/Model/JSONValue.hpp"
#include "PaletteCore/Model/KeyCombo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

namespace vexmoor {
namespace {

// Decodes straight from text, so these tests exercise the library's own parser.
JSONValue read(std::string_view text) { return decodeJSONText<JSONValue>(text); }

// Integer literals stay integers. One past INT64_MAX becomes a floating value, and the string
// "true" is not a bool.
TEST(JSONValueTest, ReadsEachKind) {
    EXPECT_EQ(read(R"([1, 1.5, true, null, "x", {"a": []}])"),
              JSONValue::array({1, 1.5, true, nullptr, "x", JSONValue::object({{"a", JSONValue::array({})}})}));
    EXPECT_EQ(read("0").kind(), JSONValue::Kind::integer);
    EXPECT_EQ(read("1").kind(), JSONValue::Kind::integer);
    EXPECT_EQ(read("\"true\"").boolValue(), std::nullopt);
    EXPECT_EQ(read("-9223372036854775808"), JSONValue(INT64_MIN));
    const auto big = read("9223372036854775808");
    EXPECT_EQ(big.kind(), JSONValue::Kind::floating);
    EXPECT_EQ(big.doubleValue(), 9223372036854775808.0);
}

// 1e400 overflows a double and is refused. Nesting 600 deep fails while 100 deep reads, so the
// depth limit lies between them.
TEST(JSONValueTest, RefusesNumbersBeyondDoubleAndDeepNesting) {
    EXPECT_THROW(read("1e400"), DecodingError);
    EXPECT_THROW(read(std::string(600, '[') + std::string(600, ']')), DecodingError);
    EXPECT_NO_THROW(read(std::string(100, '[') + std::string(100, ']')));
}

// A double converts only when it is whole and fits int64. 2^63 is one past INT64_MAX and fails,
// while -2^63 is exactly INT64_MIN. 9.3e18 is above INT64_MAX, and -0.0 gives 0.
TEST(JSONValueTest, IntValue) {
    const std::vector<std::pair<JSONValue, std::optional<std::int64_t>>> cases = {
        {JSONValue(3.0), 3},
        {JSONValue(3.5), std::nullopt},
        {JSONValue(9.3e18), std::nullopt},
        {JSONValue(0x1p63), std::nullopt},
        {JSONValue(-0x1p63), INT64_MIN},
        {JSONValue(-0.0), 0},
        {JSONValue(std::nan("")), std::nullopt},
        {JSONValue(INFINITY), std::nullopt},
        {JSONValue("3"), std::nullopt},
        {JSONValue(true), std::nullopt},
        {JSONValue(42), 42},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(value.intValue(), expected);
}

// Integer 1 and double 1.0 differ. The two zeros are equal and hash alike, so the set of four
// values keeps three, while NaN never equals itself.
TEST(JSONValueTest, EqualityAndHashing) {
    EXPECT_NE(JSONValue(1), JSONValue(1.0));
    EXPECT_EQ(JSONValue(0.0), JSONValue(-0.0));
    EXPECT_NE(JSONValue(std::nan("")), JSONValue(std::nan("")));
    EXPECT_EQ(JSONValue("caf\u00e9"), JSONValue("cafe\u0301"));
    std::unordered_set<JSONValue> set = {JSONValue(1), JSONValue(1.0), JSONValue(0.0), JSONValue(-0.0)};
    EXPECT_EQ(set.size(), 3u);
    EXPECT_EQ(std::hash<JSONValue>{}(JSONValue("caf\u00e9")), std::hash<JSONValue>{}(JSONValue("cafe\u0301")));
    EXPECT_EQ(JSONValue('x'), JSONValue("x"));
}

// When a key repeats, the later entry wins, so "a" holds 2. The subscript gives null for a missing
// key or a non-object, and a non-null pointer to a null value for a key set to null.
TEST(JSONValueTest, ObjectsAndSubscripts) {
    const auto object = JSONValue::object({{"a", 1}, {"b", nullptr}, {"a", 2}});
    ASSERT_NE(object["a"], nullptr);
    EXPECT_EQ(*object["a"], JSONValue(2));
    ASSERT_NE(object["b"], nullptr);
    EXPECT_TRUE(object["b"]->isNull());
    EXPECT_EQ(object["c"], nullptr);
    EXPECT_EQ(JSONValue::array({1})["a"], nullptr);
    EXPECT_EQ(JSONValue("a")["a"], nullptr);
    EXPECT_EQ(JSONValue::object({{"a", 1}, {"b", 2}}), JSONValue::object({{"b", 2}, {"a", 1}}));
}

// Keys are texts like string values: canonically equivalent keys are one
// key, wherever the object came from.
TEST(JSONValueTest, ObjectKeysCompareCanonically) {
    const auto composed = JSONValue::object({{"caf\u00e9", 1}});
    const auto decomposed = JSONValue::object({{"cafe\u0301", 1}});
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(std::hash<JSONValue>{}(composed), std::hash<JSONValue>{}(decomposed));
    EXPECT_NE(composed, JSONValue::object({{"cafe\u0301", 2}}));
    EXPECT_NE(composed, JSONValue::object({{"cafe", 1}}));
    ASSERT_NE(composed["cafe\u0301"], nullptr);
    EXPECT_EQ(*composed["cafe\u0301"], JSONValue(1));

    // Two canonically equal keys collapse into one entry, and the later value, 2, wins.
    const auto both = JSONValue::object({{"caf\u00e9", 1}, {"cafe\u0301", 2}});
    ASSERT_NE(both.objectValue(), nullptr);
    EXPECT_EQ(both.objectValue()->size(), 1u);
    EXPECT_EQ(*both["caf\u00e9"], JSONValue(2));
    // Parsed text collapses such keys too, leaving two entries.
    const auto read = fromJSON<JSONValue>(parseJSONText("{\"caf\u00e9\": 1, \"cafe\u0301\": 1, \"x\": 2}"));
    ASSERT_NE(read.objectValue(), nullptr);
    EXPECT_EQ(read.objectValue()->size(), 2u);
    EXPECT_EQ(read, JSONValue::object({{"cafe\u0301", 1}, {"x", 2}}));
}

// Any non-finite number makes encoding throw EncodingError, even when nested inside an object.
TEST(JSONValueTest, WritingNaNFails) {
    const auto object = JSONValue::object({{"x", std::nan("")}});
    EXPECT_THROW(encodeJSONText(object), EncodingError);
    EXPECT_THROW(encodeJSONText(JSONValue(-INFINITY)), EncodingError);
}

// encoding and decode go through the record's JSON object, so a missing key fails just as it does
// in fromJSON.
TEST(JSONValueTest, RecordsGoThroughTheirJSONForm) {
    const KeyCombo combo{35, {12}};
    const auto value = JSONValue::encoding(combo);
    EXPECT_EQ(value, JSONValue::object({{"keyCode", 35}, {"modifiers", 12}}));
    EXPECT_EQ(value.decode<KeyCombo>(), combo);
    EXPECT_THROW(JSONValue::object({{"keyCode", 35}}).decode<KeyCombo>(), DecodingError);
}

}  // namespace
}  // namespace vexmoor
