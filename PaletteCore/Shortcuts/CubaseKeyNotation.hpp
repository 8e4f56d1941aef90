#pragma once

#include "PaletteCore/Model/KeyCombo.hpp"
#include "PaletteCore/Shortcuts/KeyStroke.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What Cubase records for a key combination. Named keys keep their name on
// every keyboard layout; a character key is named after the character the
// current layout types for it, which the caller supplies.
namespace vexmoor::CubaseKeyNotation {

struct NamedKey {
    std::uint16_t keyCode;
    std::string_view name;
};

// The 51 keys whose Cubase name does not depend on the layout.
extern const std::array<NamedKey, 51> layoutIndependentKeys;

// Keypad keys Cubase has no name for; they never give a stroke.
inline constexpr std::array<std::uint16_t, 3> unnamedKeypadKeys = {71, 81, 95};

std::optional<std::string> keyNameForKeyCode(std::uint16_t keyCode);

// The Cubase name of one typed character: "Space", "Equals", "Return",
// "Tab", otherwise the character upper-cased when that stays one character.
// Nothing for longer texts, for control, format, private-use and
// unassigned characters, and for marks that cannot stand after a "+".
std::optional<std::string> keyNameForCharacter(std::string_view character);

std::optional<KeyStroke> stroke(std::string_view character, KeyModifiers modifiers);

// `character` is what the key types on the current layout with no modifier
// held; absent when there is no layout or the key types nothing.
std::optional<KeyStroke> stroke(KeyCombo combo, std::optional<std::string_view> character);

}  // namespace vexmoor::CubaseKeyNotation
