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

constexpr KeyModifiers none{};
constexpr KeyModifiers command = KeyModifiers::command();
constexpr KeyModifiers control = KeyModifiers::control();
constexpr KeyModifiers option = KeyModifiers::option();
constexpr KeyModifiers shift = KeyModifiers::shift();
constexpr KeyModifiers all = command | control | option | shift;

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
        {"command shift", command | shift, "p", "Command+Shift+P"},
        {"all four", all, "F5", "Command+Control+Option+Shift+F5"},
        {"named key alone", none, "Space", "Space"},
        {"empty", none, "", ""},
        {"empty key", command, "", "Command+"},
        {"unnamed bits print nothing", KeyModifiers{24 | 64}, "A", "Command+A"},
        {"non-ASCII letter upper-cased", option, "\u00fc", "Option+\u00dc"},
        {"upper case of two characters kept as typed", none, "\u00df", "\u00df"},
        {"long names kept", none, "pad0", "pad0"},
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
        {"Command+Shift+P", Expected{command | shift, "P"}},
        {"Shift+Command+p", Expected{command | shift, "P"}},
        {"Command+", Expected{none, "Command+"}},
        {"Command+Shift+", Expected{command, "Shift+"}},
        {"Command++", Expected{command, "+"}},
        {"Command+Shift++", Expected{command | shift, "+"}},
        {"Shift+Shift+A", Expected{shift, "A"}},
        {"Control+Option+Shift+Command+F5", Expected{all, "F5"}},
        {"", std::nullopt},
        {"command+A", Expected{none, "command+A"}},
        {"Ctrl+A", Expected{none, "Ctrl+A"}},
        {"Command+ A", Expected{command, " A"}},
        {"Pad *", Expected{none, "Pad *"}},
        {"Option+Shift+Pad +", Expected{option | shift, "Pad +"}},
        {"Command+\u00a7", Expected{command, "\u00a7"}},
        {"Command+\u00e9", Expected{command, "\u00c9"}},
        {"Command+e\u0301", Expected{command, "E\u0301"}},
        // The accent joins the "+", so no prefix is there.
        {"Command+\u0301", Expected{none, "Command+\u0301"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        expectStroke(KeyStroke::fromCubaseNotation(row.text), row.expected);
    }
}

TEST(KeyStrokeTest, PrintedStrokesParseBackExceptTheKnownCases) {
    for (const auto& stroke : {KeyStroke(command | shift, "P"), KeyStroke(none, "Pad *"), KeyStroke(all, "+"),
                               KeyStroke(option, "Left Arrow"), KeyStroke(control, "\u00c0")}) {
        SCOPED_TRACE(stroke.cubaseNotation());
        EXPECT_EQ(KeyStroke::fromCubaseNotation(stroke.cubaseNotation()), stroke);
    }
    struct Row {
        const char* name;
        KeyStroke stroke;
    } lossy[] = {
        {"empty key", KeyStroke(command, "")},
        {"key beginning with a prefix", KeyStroke(none, "Shift+X")},
        {"lower-case key read from JSON", KeyStroke::verbatim(command, "a")},
        {"unnamed modifier bits", KeyStroke(KeyModifiers{16}, "A")},
    };
    for (const auto& row : lossy) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(KeyStroke::fromCubaseNotation(row.stroke.cubaseNotation()), std::optional<KeyStroke>(row.stroke));
    }
}

TEST(KeyStrokeTest, EqualityHashingAndJSON) {
    // Canonically equivalent keys are one map key.
    std::unordered_set<KeyStroke> set = {KeyStroke(command, "\u00c9"), KeyStroke(command, "E\u0301"),
                                         KeyStroke(shift, "\u00c9"), KeyStroke(command, "A")};
    EXPECT_EQ(set.size(), 3u);

    const KeyStroke stroke(command | shift, "P");
    EXPECT_EQ(toJSON(stroke), parseJSONText(R"({"key":"P","modifiers":12})"));
    EXPECT_EQ(fromJSON<KeyStroke>(toJSON(stroke)), stroke);

    const auto stored = fromJSON<KeyStroke>(parseJSONText(R"({"key":"a","modifiers":0})"));
    EXPECT_EQ(stored.key(), "a");
    EXPECT_NE(stored, KeyStroke(none, "a"));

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
        {"keypad zero", {82, command}, std::nullopt, "Command+Pad0"},
        {"keypad point", {65, none}, std::nullopt, "Pad ."},
        {"keypad enter", {76, none}, std::nullopt, "Enter"},
        {"return", {36, none}, std::nullopt, "Return"},
        {"F20 sits in the keypad gap", {90, none}, std::nullopt, "F20"},
        {"keypad eight after the gap", {91, none}, std::nullopt, "Pad8"},
        {"F1", {122, option}, std::nullopt, "Option+F1"},
        {"named keys ignore the layout", {49, shift}, "x", "Shift+Space"},
        {"unnamed keypad key 71", {71, command}, "=", std::nullopt},
        {"unnamed keypad key 81", {81, none}, "=", std::nullopt},
        {"unnamed keypad key 95", {95, none}, "1", std::nullopt},
        {"letter from the layout", {0, command}, "a", "Command+A"},
        {"layout decides the letter", {0, command}, "q", "Command+Q"},
        {"equals sign", {24, none}, "=", "Equals"},
        {"sharp s", {27, none}, "\u00df", "\u00df"},
        {"control character", {0, none}, "\u0001", std::nullopt},
        {"private use", {0, none}, "\ue000", std::nullopt},
        {"no character", {0, command}, std::nullopt, std::nullopt},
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
        const auto stroke = CubaseKeyNotation::stroke(row.character, command | shift);
        ASSERT_EQ(stroke.has_value(), row.keyName.has_value());
        if (stroke) {
            EXPECT_EQ(*stroke, KeyStroke(command | shift, *row.keyName));
            EXPECT_EQ(KeyStroke::fromCubaseNotation(stroke->cubaseNotation()), stroke);
        }
    }
}

}  // namespace
}  // namespace vexmoor
