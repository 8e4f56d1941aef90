/*
 * Builds a menu item's key equivalent from a stored combination. The key is settled first: a
 * function key by its code, then the space bar, then the typed character lowercased. Any other key
 * gives none. The held modifiers are then mapped one by one onto the menu model's flags. Also
 * spells the two fixed application-menu keys.
 */
#include "Vexmoor/Controls/MenuKeyEquivalent.hpp"

#include "PaletteCore/Shortcuts/KeyText.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace vexmoor {

namespace {

// F1…F12 by key code; the characters are UTF-8 of U+F704…U+F70F.
constexpr std::array<std::pair<std::uint16_t, const char*>, 12> functionKeys{{
    {122, "\uF704"},
    {120, "\uF705"},
    {99, "\uF706"},
    {118, "\uF707"},
    {96, "\uF708"},
    {97, "\uF709"},
    {98, "\uF70A"},
    {100, "\uF70B"},
    {101, "\uF70C"},
    {109, "\uF70D"},
    {103, "\uF70E"},
    {111, "\uF70F"},
}};

constexpr std::uint16_t spaceKey = 49;

}  // namespace

std::optional<MenuKeyEquivalent> MenuKeyEquivalent::make(const KeyCombo& combo,
                                                         const std::optional<std::string>& character) {
    MenuKeyEquivalent result;
    const auto function = std::find_if(functionKeys.begin(), functionKeys.end(),
                                       [&](const auto& entry) { return entry.first == combo.keyCode; });
    // Function keys and the space bar are matched by key code before the typed character is looked
    // at.
    if (function != functionKeys.end()) {
        result.key = function->second;
    } else if (combo.keyCode == spaceKey) {
        result.key = " ";
    } else if (character && !character->empty()) {
        // Lowercased so the key's case never implies shift: a typed "Q" becomes "q", and shift
        // comes only from the mask.
        result.key = unicode::lowercased(*character);
    } else {
        // A missing or empty character on any other key leaves no usable key equivalent.
        return std::nullopt;
    }
    const auto m = combo.modifiers;
    // Each held modifier ORs in its own flag; control with shift gives 0x40000 | 0x20000 =
    // 0x60000.
    if (m.contains(KeyModifiers::control())) result.modifiers |= controlFlag;
    if (m.contains(KeyModifiers::option())) result.modifiers |= optionFlag;
    if (m.contains(KeyModifiers::shift())) result.modifiers |= shiftFlag;
    if (m.contains(KeyModifiers::command())) result.modifiers |= commandFlag;
    return result;
}

// Named by the character they type, as a menu's key sequence matches them.
std::string ApplicationMenuKeys::settings() { return KeyText::combination(KeyModifiers::command(), ","); }
std::string ApplicationMenuKeys::quit() { return KeyText::combination(KeyModifiers::command(), "Q"); }

}  // namespace vexmoor
