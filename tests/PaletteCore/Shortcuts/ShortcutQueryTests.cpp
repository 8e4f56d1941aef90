#include "PaletteCore/Shortcuts/ShortcutQuery.hpp"
#include "ShortcutTestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {
namespace {

using namespace test;
TEST(ShortcutQueryTest, ParsesTypedKeystrokes) {
    struct Row {
        const char* text;
        std::optional<KeyStroke> stroke;
    } rows[] = {
        {"cmd+shift+p", KeyStroke(cmd | shift, "P")},
        {"Cmd + Shift + P", KeyStroke(cmd | shift, "P")},
        {"\u2318\u21e7P", KeyStroke(cmd | shift, "P")},
        {"\u21e7\u2318p", KeyStroke(cmd | shift, "P")},
        {"shift cmd p", KeyStroke(cmd | shift, "P")},
        {"command-shift-P", KeyStroke(cmd | shift, "P")},
        {"  \tcmd  shift\u00a0p\u3000", std::nullopt},  // a no-break space is no blank
        {"\tcmd shift p\t", KeyStroke(cmd | shift, "P")},
        {"SHIFT+CMD+P", KeyStroke(cmd | shift, "P")},
        {"cmd cmd p", KeyStroke(cmd, "P")},
        {"ctrl-opt-x", KeyStroke(ctrl | opt, "X")},
        {"control option alt x", KeyStroke(ctrl | opt, "X")},
        {"alt+return", KeyStroke(opt, "Return")},
        {"cmd space", KeyStroke(cmd, "Space")},
        {"page up", KeyStroke(noModifiers, "PgUp")},
        {"Left Arrow", KeyStroke(noModifiers, "Left Arrow")},
        {"\u2325\u2190", KeyStroke(opt, "Left Arrow")},
        {"kp*", KeyStroke(noModifiers, "Pad *")},
        {"num5", KeyStroke(noModifiers, "Pad5")},
        {"keypad .", KeyStroke(noModifiers, "Pad .")},
        {"cmd pad +", KeyStroke(cmd, "Pad +")},
        {"f13", KeyStroke(noModifiers, "F13")},
        {"F20", KeyStroke(noModifiers, "F20")},
        {"delete", KeyStroke(noModifiers, "Backspace")},
        {"shift del", KeyStroke(shift, "Del")},
        {"=", KeyStroke(noModifiers, "Equals")},
        {"\u2318+", KeyStroke(cmd, "+")},
        {"\u2318 +", KeyStroke(cmd, "+")},
        {"\u2318 + ", KeyStroke(cmd, "+")},
        {"\u2318-", KeyStroke(cmd, "-")},
        {"\u2318++", KeyStroke(cmd, "+")},
        {"\u2318 + k", KeyStroke(cmd, "K")},
        {"cmd++", KeyStroke(cmd, "+")},
        {"cmd+-", KeyStroke(cmd, "-")},
        {"cmd+", std::nullopt},
        {"cmd -", std::nullopt},
        {"cmd1", std::nullopt},
        {"cmd 1", KeyStroke(cmd, "1")},
        {"cmd,", std::nullopt},
        {"cmdk", std::nullopt},
        {"cmd\u2325k", KeyStroke(cmd | opt, "K")},
        {"f21", std::nullopt},
        {"escape key", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"shift", std::nullopt},
        {"+", KeyStroke(noModifiers, "+")},
        {"\u00df", KeyStroke(noModifiers, "\u00df")},
        {"\u00e9", KeyStroke(noModifiers, "\u00c9")},
        {"opt \u00a7", KeyStroke(opt, "\u00a7")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ShortcutQuery::parseStroke(row.text), row.stroke);
    }
}

TEST(ShortcutQueryTest, ParsesModifierSets) {
    struct Row {
        const char* text;
        std::optional<KeyModifiers> modifiers;
    } rows[] = {
        {"", noModifiers},
        {"  ", noModifiers},
        {"shift", shift},
        {"cmd+", cmd},
        {"cmd -", cmd},
        {"ctrl opt", ctrl | opt},
        {"\u2303\u2325\u21e7\u2318", ctrl | opt | shift | cmd},
        {"Command Shift", cmd | shift},
        {"cmd+k", std::nullopt},
        {"cmd1", std::nullopt},
        {"hyper", std::nullopt},
        {"\u2318+", std::nullopt},  // the "+" stays as the key
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ShortcutQuery::parseModifiers(row.text), row.modifiers);
    }
    const auto scan = ShortcutQuery::consumeModifiers(" cmd  shift page  up ");
    EXPECT_EQ(scan.modifiers, cmd | shift);
    EXPECT_EQ(scan.rest, "page  up");
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// A pasted megabyte of modifiers reads in one pass: each word looks at
// itself and what follows it, never at the whole rest of the text again.
TEST(ShortcutQueryTest, ReadsLongModifierRuns) {
    struct Row {
        const char* name;
        std::string text;
        std::optional<KeyStroke> stroke;
    };
    constexpr std::size_t times = 250'000;
    const Row rows[] = {
        {"ASCII words", repeated("cmd ", times) + "p", KeyStroke(cmd, "P")},
        {"words and a letter with an accent", repeated("shift+", times) + "\u00e9", KeyStroke(shift, "\u00c9")},
        {"symbols", repeated("\u2318 ", times) + "x", KeyStroke(cmd, "X")},
        {"words between symbols", repeated("opt\u2303", times) + "=", KeyStroke(opt | ctrl, "Equals")},
        {"no key after them", repeated("ctrl ", times), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ShortcutQuery::parseStroke(row.text), row.stroke);
    }
    EXPECT_EQ(ShortcutQuery::parseModifiers(repeated("control ", times)), ctrl);
}

TEST(ShortcutQueryTest, KeyAliases) {
    const auto& aliases = ShortcutQuery::keyAliases();
    EXPECT_EQ(aliases.size(), 127u);
    struct Row {
        std::string typed, name;
    } rows[] = {
        {"spc", "Space"},        {"\u2423", "Space"},     {"ret", "Return"},    {"\u2324", "Enter"},
        {"\u238b", "Esc"},       {"delete", "Backspace"}, {"del", "Del"},       {"forwarddelete", "Del"},
        {"ins", "Insert"},       {"\u2196", "Home"},      {"pgdn", "PgDown"},   {"\u21df", "PgDown"},
        {"uparrow", "Up Arrow"}, {"=", "Equals"},         {"f1", "F1"},         {"f20", "F20"},
        {"pad1", "Pad1"},        {"keypad1", "Pad1"},     {"kp1", "Pad1"},      {"num1", "Pad1"},
        {"num*", "Pad *"},       {"kp/", "Pad /"},        {"keypad.", "Pad ."}, {"pad-", "Pad -"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        ASSERT_TRUE(aliases.contains(row.typed));
        EXPECT_EQ(aliases.at(row.typed), row.name);
    }
    EXPECT_FALSE(aliases.contains("f21"));
    EXPECT_FALSE(aliases.contains("f0"));
    EXPECT_EQ(ShortcutQuery::keyName("Page Up"), "PgUp");
    EXPECT_EQ(ShortcutQuery::keyName("F 1"), "F1");
    EXPECT_EQ(ShortcutQuery::keyName("ab"), std::nullopt);
}

}  // namespace
}  // namespace vexmoor
