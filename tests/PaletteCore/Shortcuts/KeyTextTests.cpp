#include "PaletteCore/Shortcuts/KeyText.hpp"

#include "PaletteCore/Shortcuts/KeyStroke.hpp"
#include "ShortcutTestSupport.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

TEST(KeyTextTest, KeysOfOurOwnReadTheLinuxWay) {
    // Stored command is pressed as Ctrl, stored control as Super.
    const KeyModifiers ctrl = KeyModifiers::command();
    const KeyModifiers super = KeyModifiers::control();
    struct Row {
        KeyStroke stroke;
        std::string shown;
    } rows[] = {
        // The development build's palette hot key, as stored and as shown.
        {KeyStroke(ctrl | KeyModifiers::shift() | super, "P"), "Ctrl+Shift+Super+P"},
        {KeyStroke(ctrl, "K"), "Ctrl+K"},
        {KeyStroke(test::allModifiers, "F5"), "Ctrl+Alt+Shift+Super+F5"},
        {KeyStroke(KeyModifiers::option() | KeyModifiers::shift(), "Return"), "Alt+Shift+Enter"},
        {KeyStroke(ctrl, "Backspace"), "Ctrl+Backspace"},
        {KeyStroke(ctrl, "."), "Ctrl+."},
        {KeyStroke(super, "Pad0"), "Super+Keypad 0"},
        {KeyStroke({}, "Space"), "Space"},
        // Bits beyond the four members show nothing.
        {KeyStroke(KeyModifiers{24}, "Esc"), "Ctrl+Esc"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stroke.cubaseNotation());
        EXPECT_EQ(KeyText::stroke(row.stroke), row.shown);
    }
    EXPECT_EQ(KeyText::modifiers({}), "");
    EXPECT_EQ(KeyText::modifiers(ctrl | KeyModifiers::shift()), "Ctrl+Shift+");
}

TEST(KeyTextTest, CubaseKeyNamesAsLinuxSpellsThem) {
    struct Row {
        const char* cubase;
        const char* shown;
    } rows[] = {
        {"Return", "Enter"},
        {"Enter", "Keypad Enter"},
        {"Del", "Delete"},
        {"PgUp", "Page Up"},
        {"PgDown", "Page Down"},
        {"Left Arrow", "Left"},
        {"Down Arrow", "Down"},
        {"Equals", "="},
        {"Pad *", "Keypad *"},
        {"Pad9", "Keypad 9"},
        {"Pad", "Pad"},
        {"Tab", "Tab"},
        {"Backspace", "Backspace"},
        {"F12", "F12"},
        {"Ä", "Ä"},
    };
    for (const auto& row : rows) EXPECT_EQ(KeyText::keyName(row.cubase), row.shown) << row.cubase;
}

}  // namespace
}  // namespace vexmoor
