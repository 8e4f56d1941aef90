#include "PaletteCore/Shortcuts/CubaseKeyName.hpp"
#include "PaletteCore/Shortcuts/CubaseKeyNotation.hpp"
#include "PaletteCore/Shortcuts/KeyStroke.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "ShortcutTestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <unordered_set>

namespace vexmoor {
namespace {

using namespace test;
// A stroke exactly as expected, without the constructor's upper-casing.
struct Expected {
    KeyModifiers modifiers;
    std::string key;
};

void expectStroke(const std::optional<KeyStroke>& actual, const std::optional<Expected>& expected) {
    ASSERT_EQ(actual.has_value(), expected.has_value()) << (actual ? actual->cubaseNotation() : "nothing");
    if (!expected) return;
    EXPECT_EQ(actual->modifiers().rawValue, expected->modifiers.rawValue);
    EXPECT_EQ(actual->key(), expected->key);
}

TEST(KeyStrokeTest, PrintsPrefixesInCubaseOrder) {
    struct Row {
        const char* name;
        KeyModifiers modifiers;
        std::string key;
        std::string printed;
    } rows[] = {
        {"command shift", cmd | shift, "p", "Command+Shift+P"},
        {"all four", allModifiers, "F5", "Command+Control+Option+Shift+F5"},
        {"named key alone", noModifiers, "Space", "Space"},
        {"empty", noModifiers, "", ""},
        {"empty key", cmd, "", "Command+"},
        {"unnamed bits print nothing", KeyModifiers{24 | 64}, "A", "Command+A"},
        {"non-ASCII letter upper-cased", opt, "\u00fc", "Option+\u00dc"},
        {"upper case of two characters kept as typed", noModifiers, "\u00df", "\u00df"},
        {"long names kept", noModifiers, "pad0", "pad0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const KeyStroke stroke(row.modifiers, row.key);
        EXPECT_EQ(stroke.cubaseNotation(), row.printed);
        EXPECT_EQ(stroke.description(), row.printed);
    }
}

TEST(KeyStrokeTest, ParsesCubaseNotation) {
    struct Row {
        const char* text;
        std::optional<Expected> expected;
    } rows[] = {
        {"Command+Shift+P", Expected{cmd | shift, "P"}},
        {"Shift+Command+p", Expected{cmd | shift, "P"}},
        {"Command+", Expected{noModifiers, "Command+"}},
        {"Command+Shift+", Expected{cmd, "Shift+"}},
        {"Command++", Expected{cmd, "+"}},
        {"Command+Shift++", Expected{cmd | shift, "+"}},
        {"Shift+Shift+A", Expected{shift, "A"}},
        {"Control+Option+Shift+Command+F5", Expected{allModifiers, "F5"}},
        {"", std::nullopt},
        {"command+A", Expected{noModifiers, "command+A"}},
        {"Ctrl+A", Expected{noModifiers, "Ctrl+A"}},
        {"Command+ A", Expected{cmd, " A"}},
        {"Pad *", Expected{noModifiers, "Pad *"}},
        {"Option+Shift+Pad +", Expected{opt | shift, "Pad +"}},
        {"Command+\u00a7", Expected{cmd, "\u00a7"}},
        {"Command+\u00e9", Expected{cmd, "\u00c9"}},
        {"Command+e\u0301", Expected{cmd, "E\u0301"}},
        // The accent joins the "+", so no prefix is there.
        {"Command+\u0301", Expected{noModifiers, "Command+\u0301"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        expectStroke(KeyStroke::fromCubaseNotation(row.text), row.expected);
    }
}

TEST(KeyStrokeTest, PrintedStrokesParseBackExceptTheKnownCases) {
    for (const auto& stroke : {KeyStroke(cmd | shift, "P"), KeyStroke(noModifiers, "Pad *"),
                               KeyStroke(allModifiers, "+"), KeyStroke(opt, "Left Arrow"), KeyStroke(ctrl, "\u00c0")}) {
        SCOPED_TRACE(stroke.cubaseNotation());
        EXPECT_EQ(KeyStroke::fromCubaseNotation(stroke.cubaseNotation()), stroke);
    }
    struct Row {
        const char* name;
        KeyStroke stroke;
    } lossy[] = {
        {"empty key", KeyStroke(cmd, "")},
        {"key beginning with a prefix", KeyStroke(noModifiers, "Shift+X")},
        {"lower-case key read from JSON", KeyStroke::verbatim(cmd, "a")},
        {"unnamed modifier bits", KeyStroke(KeyModifiers{16}, "A")},
    };
    for (const auto& row : lossy) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(KeyStroke::fromCubaseNotation(row.stroke.cubaseNotation()), std::optional<KeyStroke>(row.stroke));
    }
}

TEST(KeyStrokeTest, EqualityHashingAndJSON) {
    // Canonically equivalent keys are one map key.
    std::unordered_set<KeyStroke> set = {KeyStroke(cmd, "\u00c9"), KeyStroke(cmd, "E\u0301"),
                                         KeyStroke(shift, "\u00c9"), KeyStroke(cmd, "A")};
    EXPECT_EQ(set.size(), 3u);

    const KeyStroke stroke(cmd | shift, "P");
    EXPECT_EQ(toJSON(stroke), parseJSONText(R"({"key":"P","modifiers":12})"));
    EXPECT_EQ(fromJSON<KeyStroke>(toJSON(stroke)), stroke);

    const auto stored = fromJSON<KeyStroke>(parseJSONText(R"({"key":"a","modifiers":0})"));
    EXPECT_EQ(stored.key(), "a");
    EXPECT_NE(stored, KeyStroke(noModifiers, "a"));

    for (const char* bad : {R"({"key":"a"})", R"({"modifiers":0})", R"({"key":1,"modifiers":0})",
                            R"({"key":"a","modifiers":"8"})", R"(["a",0])"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(fromJSON<KeyStroke>(parseJSONText(bad)), DecodingError);
    }
}

TEST(CubaseKeyNameTest, KeypadNames) {
    struct Row {
        std::string text, name;
    } rows[] = {
        {"5", "Pad5"}, {".", "Pad ."}, {"Enter", "Pad Enter"}, {"12", "Pad 12"}, {"\u0663", "Pad\u0663"}, {"", "Pad "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CubaseKeyName::keypad(row.text), row.name);
    }
    std::vector<std::string> derived;
    for (char digit = '0'; digit <= '9'; ++digit) derived.push_back(CubaseKeyName::keypad(std::string(1, digit)));
    for (std::string_view symbol : CubaseKeyName::keypadSymbols) derived.push_back(CubaseKeyName::keypad(symbol));
    EXPECT_EQ(derived, std::vector<std::string>(CubaseKeyName::keypadKeys.begin(), CubaseKeyName::keypadKeys.end()));
}

TEST(CubaseKeyNotationTest, TablesHoldEachCodeOnce) {
    std::set<std::uint16_t> codes;
    std::set<std::string_view> names;
    for (const auto& [code, name] : CubaseKeyNotation::layoutIndependentKeys) {
        codes.insert(code);
        names.insert(name);
    }
    EXPECT_EQ(codes.size(), 51u);
    EXPECT_EQ(names.size(), 51u);
    for (auto code : CubaseKeyNotation::unnamedKeypadKeys) EXPECT_FALSE(codes.contains(code)) << code;
    for (std::string_view key : CubaseKeyName::keypadKeys) EXPECT_TRUE(names.contains(key)) << key;
    EXPECT_EQ(CubaseKeyNotation::keyNameForKeyCode(117), "Del");
    EXPECT_EQ(CubaseKeyNotation::keyNameForKeyCode(0), std::nullopt);
}

TEST(CubaseKeyNotationTest, StrokeOfAKeyCombination) {
    struct Row {
        const char* name;
        KeyCombo combo;
        std::optional<std::string_view> character;
        std::optional<std::string> printed;
    } rows[] = {
        {"keypad zero", {82, cmd}, std::nullopt, "Command+Pad0"},
        {"keypad point", {65, noModifiers}, std::nullopt, "Pad ."},
        {"keypad enter", {76, noModifiers}, std::nullopt, "Enter"},
        {"return", {36, noModifiers}, std::nullopt, "Return"},
        {"F20 sits in the keypad gap", {90, noModifiers}, std::nullopt, "F20"},
        {"keypad eight after the gap", {91, noModifiers}, std::nullopt, "Pad8"},
        {"F1", {122, opt}, std::nullopt, "Option+F1"},
        {"named keys ignore the layout", {49, shift}, "x", "Shift+Space"},
        {"unnamed keypad key 71", {71, cmd}, "=", std::nullopt},
        {"unnamed keypad key 81", {81, noModifiers}, "=", std::nullopt},
        {"unnamed keypad key 95", {95, noModifiers}, "1", std::nullopt},
        {"letter from the layout", {0, cmd}, "a", "Command+A"},
        {"layout decides the letter", {0, cmd}, "q", "Command+Q"},
        {"equals sign", {24, noModifiers}, "=", "Equals"},
        {"sharp s", {27, noModifiers}, "\u00df", "\u00df"},
        {"control character", {0, noModifiers}, "\u0001", std::nullopt},
        {"private use", {0, noModifiers}, "\ue000", std::nullopt},
        {"no character", {0, cmd}, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto stroke = CubaseKeyNotation::stroke(row.combo, row.character);
        ASSERT_EQ(stroke.has_value(), row.printed.has_value());
        if (stroke) {
            EXPECT_EQ(stroke->cubaseNotation(), *row.printed);
        }
    }
    // Modifier bits pass through untouched.
    EXPECT_EQ(CubaseKeyNotation::stroke(KeyCombo{36, KeyModifiers{24}}, std::nullopt)->modifiers().rawValue, 24);
    EXPECT_EQ(CubaseKeyNotation::stroke(KeyCombo{0, KeyModifiers{-1}}, "a")->modifiers().rawValue, -1);
}

TEST(CubaseKeyNotationTest, KeyNameOfACharacter) {
    struct Row {
        const char* name;
        std::string character;
        std::optional<std::string> keyName;
    } rows[] = {
        {"space", " ", "Space"},
        {"equals", "=", "Equals"},
        {"carriage return", "\r", "Return"},
        {"tab", "\t", "Tab"},
        {"letter", "p", "P"},
        {"digit", "1", "1"},
        {"punctuation", ",", ","},
        {"accented letter", "\u00e9", "\u00c9"},
        {"decomposed accent is one character", "e\u0301", "E\u0301"},
        {"sharp s keeps its one character", "\u00df", "\u00df"},
        {"section sign", "\u00a7", "\u00a7"},
        {"two characters", "ab", std::nullopt},
        {"empty", "", std::nullopt},
        {"CR LF is one control character", "\r\n", std::nullopt},
        {"format character", "\u200b", std::nullopt},
        {"unassigned", "\u0378", std::nullopt},
        {"delete control", "\x7f", std::nullopt},
        // A name that would join the "+" before it into one character.
        {"lone combining overline", "\u0305", std::nullopt},
        {"Thai vowel sign U", "\u0e38", std::nullopt},
        {"spacing mark", "\u0903", std::nullopt},
        {"Hangul vowel joins no +", "\u1161", "\u1161"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CubaseKeyNotation::keyNameForCharacter(row.character), row.keyName);
        const auto stroke = CubaseKeyNotation::stroke(row.character, cmd | shift);
        ASSERT_EQ(stroke.has_value(), row.keyName.has_value());
        if (stroke) {
            EXPECT_EQ(*stroke, KeyStroke(cmd | shift, *row.keyName));
            EXPECT_EQ(KeyStroke::fromCubaseNotation(stroke->cubaseNotation()), stroke);
        }
    }
}

}  // namespace
}  // namespace vexmoor
