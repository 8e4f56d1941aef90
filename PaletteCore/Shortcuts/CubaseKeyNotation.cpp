#include "PaletteCore/Shortcuts/CubaseKeyNotation.hpp"

#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>

namespace vexmoor::CubaseKeyNotation {

const std::array<NamedKey, 51> layoutIndependentKeys = {{
    {36, "Return"},
    {48, "Tab"},
    {49, "Space"},
    {51, "Backspace"},
    {53, "Esc"},
    {114, "Insert"},
    {115, "Home"},
    {116, "PgUp"},
    {117, "Del"},
    {119, "End"},
    {121, "PgDown"},
    {123, "Left Arrow"},
    {124, "Right Arrow"},
    {125, "Down Arrow"},
    {126, "Up Arrow"},
    {76, "Enter"},
    {65, "Pad ."},
    {67, "Pad *"},
    {69, "Pad +"},
    {75, "Pad /"},
    {78, "Pad -"},
    // Keypad digits 0 to 9; there is no 90 among them.
    {82, "Pad0"},
    {83, "Pad1"},
    {84, "Pad2"},
    {85, "Pad3"},
    {86, "Pad4"},
    {87, "Pad5"},
    {88, "Pad6"},
    {89, "Pad7"},
    {91, "Pad8"},
    {92, "Pad9"},
    // F1 to F20.
    {122, "F1"},
    {120, "F2"},
    {99, "F3"},
    {118, "F4"},
    {96, "F5"},
    {97, "F6"},
    {98, "F7"},
    {100, "F8"},
    {101, "F9"},
    {109, "F10"},
    {103, "F11"},
    {111, "F12"},
    {105, "F13"},
    {107, "F14"},
    {113, "F15"},
    {106, "F16"},
    {64, "F17"},
    {79, "F18"},
    {80, "F19"},
    {90, "F20"},
}};

std::optional<std::string> keyNameForKeyCode(std::uint16_t keyCode) {
    for (const auto& [code, name] : layoutIndependentKeys)
        if (code == keyCode) return std::string(name);
    return std::nullopt;
}

std::optional<std::string> keyNameForCharacter(std::string_view character) {
    if (!unicode::isSingleCharacter(character)) return std::nullopt;
    if (character == " ") return "Space";
    if (character == "=") return "Equals";
    if (character == "\r") return "Return";
    if (character == "\t") return "Tab";
    std::size_t pos = 0;
    if (unicode::hasOtherGeneralCategory(unicode::decodeScalar(character, pos))) return std::nullopt;
    std::string upper = unicode::uppercased(character);
    std::string name = unicode::isSingleCharacter(upper) ? std::move(upper) : std::string(character);
    // A mark would join the "+" before it into one character, and the
    // notation would not read back ("Shift+" followed by U+0305).
    if (!unicode::hasCharacterPrefix("+" + name, "+")) return std::nullopt;
    return name;
}

std::optional<KeyStroke> stroke(std::string_view character, KeyModifiers modifiers) {
    auto name = keyNameForCharacter(character);
    if (!name) return std::nullopt;
    return KeyStroke(modifiers, std::move(*name));
}

std::optional<KeyStroke> stroke(KeyCombo combo, std::optional<std::string_view> character) {
    if (auto name = keyNameForKeyCode(combo.keyCode)) return KeyStroke(combo.modifiers, std::move(*name));
    if (std::ranges::find(unnamedKeypadKeys, combo.keyCode) != unnamedKeypadKeys.end()) return std::nullopt;
    if (!character) return std::nullopt;
    return stroke(*character, combo.modifiers);
}

}  // namespace vexmoor::CubaseKeyNotation
