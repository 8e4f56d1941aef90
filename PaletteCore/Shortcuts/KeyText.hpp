#pragma once

#include "PaletteCore/Model/KeyCombo.hpp"

#include <array>
#include <string>
#include <string_view>

namespace vexmoor {

class KeyStroke;

// Keys of our own (the palette's, the hot keys, menus, the recorder, the
// tool) as a Linux desktop writes them: "Ctrl+Shift+Super+P". The stored
// flags keep their names: command is pressed as Ctrl and control as Super,
// so what is stored stays compatible. Cubase's own key commands keep their
// notation (ShortcutFormatter).
namespace KeyText {

struct ModifierName {
    KeyModifiers modifier;
    std::string_view name;
};
// Display order: Ctrl, Alt, Shift, Super.
inline constexpr std::array<ModifierName, 4> modifierNames = {{
    {KeyModifiers::command(), "Ctrl"},
    {KeyModifiers::option(), "Alt"},
    {KeyModifiers::shift(), "Shift"},
    {KeyModifiers::control(), "Super"},
}};

struct KeyName {
    std::string_view cubaseName;
    std::string_view name;
};
// Cubase's names that a Linux desktop spells otherwise; looked up exactly.
inline constexpr std::array<KeyName, 10> keyNames = {{
    {"Return", "Enter"},
    {"Enter", "Keypad Enter"},
    {"Del", "Delete"},
    {"PgUp", "Page Up"},
    {"PgDown", "Page Down"},
    {"Left Arrow", "Left"},
    {"Right Arrow", "Right"},
    {"Up Arrow", "Up"},
    {"Down Arrow", "Down"},
    {"Equals", "="},
}};

// Each held modifier's name followed by "+": "Ctrl+Shift+"; empty for
// none. Other bits show nothing.
std::string modifiers(KeyModifiers modifiers);
// A key named in Cubase notation as shown here: "Enter" for "Return",
// "Keypad 0" for "Pad0", "Keypad *" for "Pad *"; other names unchanged.
std::string keyName(std::string_view cubaseName);
// The modifiers, then the key: "Ctrl+K", "Alt+Shift+Enter".
std::string combination(KeyModifiers modifiers, std::string_view cubaseName);
std::string stroke(const KeyStroke& stroke);

}  // namespace KeyText
}  // namespace vexmoor
