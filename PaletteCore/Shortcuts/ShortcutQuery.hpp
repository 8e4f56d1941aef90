#pragma once

#include "PaletteCore/Model/KeyCombo.hpp"
#include "PaletteCore/Shortcuts/KeyStroke.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// Reads a keystroke or a modifier set that the user types in words or
// symbols: "cmd+shift+p", "⌘⇧P", "ctrl opt", "page up".
namespace vexmoor::ShortcutQuery {

struct ModifierSymbol {
    std::string_view symbol;
    KeyModifiers modifier;
};
inline constexpr std::array<ModifierSymbol, 4> modifierSymbols = {{
    {"\u2318", KeyModifiers::command()},
    {"\u2325", KeyModifiers::option()},
    {"\u2303", KeyModifiers::control()},
    {"\u21e7", KeyModifiers::shift()},
}};

struct ModifierWord {
    std::string_view word;  // lower case
    KeyModifiers modifier;
};
inline constexpr std::array<ModifierWord, 8> modifierWords = {{
    {"cmd", KeyModifiers::command()},
    {"command", KeyModifiers::command()},
    {"opt", KeyModifiers::option()},
    {"option", KeyModifiers::option()},
    {"alt", KeyModifiers::option()},
    {"ctrl", KeyModifiers::control()},
    {"control", KeyModifiers::control()},
    {"shift", KeyModifiers::shift()},
}};

// Typed key word (lower case, no blanks) to Cubase key name: 47 names and
// symbols, "f1" to "f20", and the keypad keys behind "pad", "keypad", "kp"
// or "num" ("kp*" is "Pad *"). 127 entries.
const std::unordered_map<std::string, std::string>& keyAliases();

// Modifiers, then one key; nothing when no key can be read.
std::optional<KeyStroke> parseStroke(std::string_view text);
// The set when the text holds nothing but modifiers (the empty text gives
// the empty set), otherwise nothing.
std::optional<KeyModifiers> parseModifiers(std::string_view text);

struct ModifierScan {
    KeyModifiers modifiers;
    std::optional<std::string> rest;  // trimmed, absent when empty
};
// The front end of both parsers. A modifier word directly followed by
// anything but a separator, a blank or a symbol is not a modifier, so
// "cmd1" stays a word while "cmd 1" is command with "1".
ModifierScan consumeModifiers(std::string_view text);
// The Cubase key name of what follows the modifiers.
std::optional<std::string> keyName(std::string_view rest);

}  // namespace vexmoor::ShortcutQuery
