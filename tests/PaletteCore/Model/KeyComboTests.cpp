/*
 * Tests KeyModifiers as a bit set and KeyCombo's equality, hashing and JSON form. The checks fix
 * control at 1, option at 2, shift at 4 and command at 8. For example, all minus shift is 11 and
 * 16 with command is 24. Bits without a name are kept through decoding and encoding.
 */
#include "PaletteCore/Model/KeyCombo.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace vexmoor {
namespace {

// Bit 16 has no name, yet it decodes, writes back unchanged and stays disjoint from the four named
// bits.
TEST(KeyModifiersTest, SetAlgebraKeepsUnknownBits) {
    const auto all = KeyModifiers::control() | KeyModifiers::option() | KeyModifiers::shift() | KeyModifiers::command();
    EXPECT_EQ(all.rawValue, 15);
    EXPECT_TRUE(KeyModifiers{}.isEmpty());
    const auto odd = fromJSON<KeyModifiers>(Json(16));
    EXPECT_TRUE(odd.isDisjoint(all));
    EXPECT_EQ(toJSON(odd), Json(16));
    EXPECT_EQ((odd | KeyModifiers::command()).rawValue, 24);
    EXPECT_EQ((all - KeyModifiers::shift()).rawValue, 11);
    EXPECT_TRUE(KeyModifiers::shift().isSubset(all));
    EXPECT_TRUE(all.contains(KeyModifiers::command() | KeyModifiers::shift()));
    EXPECT_EQ((all ^ KeyModifiers::control()).rawValue, 14);
}

// Two equal combos collapse, so the three entries leave two.
TEST(KeyComboTest, EqualityAndHashing) {
    std::unordered_set<KeyCombo> set = {{35, {12}}, {35, {13}}, {35, {12}}};
    EXPECT_EQ(set.size(), 2u);
}

// modifiers 12 is command (8) plus shift (4). keyCode must be a whole number from 0 to 65535, and
// both keys are required.
TEST(KeyComboTest, JSONForm) {
    const KeyCombo combo{35, KeyModifiers::command() | KeyModifiers::shift()};
    EXPECT_EQ(toJSON(combo), parseJSONText(R"({"keyCode":35,"modifiers":12})"));
    EXPECT_EQ(fromJSON<KeyCombo>(parseJSONText(R"({"keyCode":65535,"modifiers":0})")), (KeyCombo{65535, {}}));
    for (const char* bad :
         {R"({"keyCode":65536,"modifiers":0})", R"({"keyCode":-1,"modifiers":0})", R"({"keyCode":3.5,"modifiers":0})",
          R"({"keyCode":3})", R"({"modifiers":0})", R"({"keyCode":"3","modifiers":0})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(fromJSON<KeyCombo>(parseJSONText(bad)), DecodingError);
    }
}

}  // namespace
}  // namespace vexmoor
