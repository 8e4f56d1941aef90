#pragma once

#include "PaletteCore/Model/KeyCombo.hpp"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexmoor {

class KeyStroke;

// Cubase's own key commands in the notation they are given: "⇧⌘P" for
// "Command+Shift+P". Keys of our own are spelled by KeyText.
namespace ShortcutFormatter {

struct ModifierSymbol {
    KeyModifiers modifier;
    std::string_view symbol;
};
// Display order, which is not Cubase's prefix order.
inline constexpr std::array<ModifierSymbol, 4> modifierSymbols = {{
    {KeyModifiers::control(), "\u2303"},
    {KeyModifiers::option(), "\u2325"},
    {KeyModifiers::shift(), "\u21e7"},
    {KeyModifiers::command(), "\u2318"},
}};

struct KeySymbol {
    std::string_view key;
    std::string_view symbol;
};
// Looked up exactly and case-sensitively.
inline constexpr std::array<KeySymbol, 15> keySymbols = {{
    {"Return", "\u21a9"},
    {"Enter", "\u2324"},
    {"Tab", "\u21e5"},
    {"Esc", "\u238b"},
    {"Backspace", "\u232b"},
    {"Del", "\u2326"},
    {"Home", "\u2196"},
    {"End", "\u2198"},
    {"PgUp", "\u21de"},
    {"PgDown", "\u21df"},
    {"Left Arrow", "\u2190"},
    {"Right Arrow", "\u2192"},
    {"Up Arrow", "\u2191"},
    {"Down Arrow", "\u2193"},
    {"Equals", "="},
}};

// The symbols of the four members; other bits show nothing.
std::string display(KeyModifiers modifiers);
// A key symbol, "Keypad 0" for "Pad0", otherwise the name unchanged.
std::string displayName(std::string_view key);
std::string display(const KeyStroke& stroke);
// The text unchanged when it is not Cubase notation.
std::string displayCubaseNotation(std::string_view text);
// The first binding and how many more: "⌘S +1". Nothing for no bindings.
std::optional<std::string> summary(std::span<const std::string> keys);

}  // namespace ShortcutFormatter
}  // namespace vexmoor
