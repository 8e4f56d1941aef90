/*
 * Tests three small control helpers: KeyComboFormatter names a key combination using a layout
 * lookup, MenuKeyEquivalent turns a combination and the character it types into a menu key and
 * modifier mask, and RegularAppWindows counts open windows to switch the activation policy. The
 * layout is passed in as a function from key code to optional text, so each test builds its own
 * table.
 */
#include "Vexmoor/Controls/KeyComboFormatter.hpp"
#include "Vexmoor/Controls/MenuKeyEquivalent.hpp"
#include "Vexmoor/Controls/RegularAppWindows.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const KeyModifiers command = KeyModifiers::command();
const KeyModifiers option = KeyModifiers::option();
const KeyModifiers shift = KeyModifiers::shift();
const KeyModifiers control = KeyModifiers::control();

// A layout as a table of key code → character.
KeyComboFormatter layout(std::map<std::uint16_t, std::string> characters) {
    // The table is captured by value, so the formatter keeps its own copy; a key missing from it
    // types nothing.
    return {[characters](std::uint16_t keyCode) -> std::optional<std::string> {
        const auto found = characters.find(keyCode);
        if (found == characters.end()) return std::nullopt;
        return found->second;
    }};
}

// Letter keys take their character from the layout, upper-cased: key 0 reads A on one table and Q
// on the other. Command alone prints as Ctrl, control with command prints as Ctrl+Super, and the
// space character prints as Space.
TEST(KeyComboFormatterTest, NamesTheKeyByWhatItTypesOnTheLayout) {
    const auto us = layout({{0, "a"}, {12, "q"}, {6, "z"}, {49, " "}});
    const auto fr = layout({{0, "q"}, {12, "a"}, {6, "w"}, {49, " "}});
    struct Case {
        KeyCombo combo;
        std::string onUS;
        std::string onFR;
    } cases[] = {
        {{0, command}, "Ctrl+A", "Ctrl+Q"},
        {{12, control | option | shift | command}, "Ctrl+Alt+Shift+Super+Q", "Ctrl+Alt+Shift+Super+A"},
        {{49, option}, "Alt+Space", "Alt+Space"},
        // Keys whose name does not depend on the layout.
        {{96, {}}, "F5", "F5"},
        {{126, shift}, "Shift+Up", "Shift+Up"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(us.display(c.combo), c.onUS) << c.onUS;
        EXPECT_EQ(fr.display(c.combo), c.onFR) << c.onFR;
    }
}

// Without a name the key prints as Key and its code; key 71 does so even though the table gives it
// a character.
TEST(KeyComboFormatterTest, AKeyWithoutANameReadsAsItsCode) {
    const auto us = layout({});
    EXPECT_EQ(us.display({10, command}), "Ctrl+Key 10");
    EXPECT_EQ(us.display({10, {}}), "Key 10");
    // A keypad key Cubase has no name for, even when it types something.
    EXPECT_EQ(layout({{71, "⌧"}}).display({71, option}), "Alt+Key 71");
}

// The lookup runs at every display call, not once at construction, so a layout change shows at the
// next formatting.
TEST(KeyComboFormatterTest, AsksTheLayoutAtEachFormatting) {
    std::string typed = "a";
    const KeyComboFormatter formatter{[&typed](std::uint16_t) -> std::optional<std::string> { return typed; }};
    EXPECT_EQ(formatter.display({0, command}), "Ctrl+A");
    typed = "q";
    EXPECT_EQ(formatter.display({0, command}), "Ctrl+Q");
}

// Function keys get fixed characters whatever is typed (F1 ignores its x), space needs no typed
// character, letters are lowered, and no text or empty text gives no equivalent.
TEST(MenuKeyEquivalentTest, KeysAndModifierMasks) {
    struct Case {
        const char* name;
        KeyCombo combo;
        std::optional<std::string> character;
        std::optional<MenuKeyEquivalent> expected;
    } cases[] = {
        {"command-space", {49, command}, std::nullopt, MenuKeyEquivalent{" ", MenuKeyEquivalent::commandFlag}},
        {"option-F5", {96, option}, std::nullopt, MenuKeyEquivalent{"\uF708", MenuKeyEquivalent::optionFlag}},
        {"F1", {122, {}}, "x", MenuKeyEquivalent{"\uF704", 0}},
        {"F12", {111, control}, std::nullopt, MenuKeyEquivalent{"\uF70F", MenuKeyEquivalent::controlFlag}},
        {"shift-A", {0, shift}, "a", MenuKeyEquivalent{"a", MenuKeyEquivalent::shiftFlag}},
        {"upper-case character lowered", {0, command}, "A", MenuKeyEquivalent{"a", MenuKeyEquivalent::commandFlag}},
        {"non-ASCII lowered", {41, {}}, "Ö", MenuKeyEquivalent{"ö", 0}},
        {"all four",
         {0, control | option | shift | command},
         "a",
         MenuKeyEquivalent{"a", MenuKeyEquivalent::controlFlag | MenuKeyEquivalent::optionFlag |
                                    MenuKeyEquivalent::shiftFlag | MenuKeyEquivalent::commandFlag}},
        {"types nothing", {10, command}, std::nullopt, std::nullopt},
        {"types empty text", {10, command}, "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MenuKeyEquivalent::make(c.combo, c.character), c.expected) << c.name;
}

// Only the four known flags reach the mask; an extra bit next to command is dropped.
TEST(MenuKeyEquivalentTest, OtherModifierBitsSetNothing) {
    const auto equivalent = MenuKeyEquivalent::make({0, KeyModifiers{0x100} | command}, "a");
    ASSERT_TRUE(equivalent);
    EXPECT_EQ(equivalent->modifiers, MenuKeyEquivalent::commandFlag);
}

// The two callbacks log policy changes and activations in order, so a test sees exactly what the
// counter triggered.
class RegularAppWindowsTest : public ::testing::Test {
protected:
    std::vector<std::string> calls;
    RegularAppWindows windows{[this](ActivationPolicy policy) {
                                  calls.push_back(policy == ActivationPolicy::regular ? "regular" : "accessory");
                              },
                              [this] { calls.push_back("activate"); }};
};

// Only the first open switches to regular, every open activates, and only the close that brings
// the count to zero switches back to accessory.
TEST_F(RegularAppWindowsTest, RegularWhileAnyWindowIsOpen) {
    windows.windowOpened();  // settings
    windows.windowOpened();  // onboarding
    EXPECT_EQ(windows.openCount(), 2);
    windows.windowClosed();
    EXPECT_THAT(calls, ElementsAre("regular", "activate", "activate"));
    windows.windowClosed();
    EXPECT_THAT(calls, ElementsAre("regular", "activate", "activate", "accessory"));
    EXPECT_EQ(windows.openCount(), 0);
}

// A close with nothing open keeps the count at zero instead of going negative, so the next open
// still counts as the first.
TEST_F(RegularAppWindowsTest, AnUnmatchedCloseChangesNothing) {
    windows.windowClosed();
    EXPECT_EQ(windows.openCount(), 0);
    EXPECT_THAT(calls, IsEmpty());
    windows.windowOpened();
    EXPECT_THAT(calls, ElementsAre("regular", "activate"));
}

// activateApp brings the app forward without counting, so it needs no matching close.
TEST_F(RegularAppWindowsTest, ReshowingActivatesWithoutCounting) {
    windows.windowOpened();
    calls.clear();
    windows.activateApp();
    EXPECT_EQ(windows.openCount(), 1);
    EXPECT_THAT(calls, ElementsAre("activate"));
}

}  // namespace
}  // namespace vexmoor
