/*
 * Spells a stored combination for display. The character lookup is asked on every call,
 * CubaseKeyNotation names the stroke when it can, and the key code is the fallback.
 */
#include "Vexmoor/Controls/KeyComboFormatter.hpp"

#include "PaletteCore/Shortcuts/CubaseKeyNotation.hpp"
#include "PaletteCore/Shortcuts/KeyText.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteServices/HotKeys/KeyboardLayout.hpp"

namespace vexmoor {

KeyComboFormatter KeyComboFormatter::currentLayout(KeyboardLayout& layout) {
    // The layout is captured by reference and asked with no modifiers held, giving the key's
    // unshifted character.
    return {[&layout](std::uint16_t keyCode) { return layout.character(keyCode, KeyModifiers{}); }};
}

std::string KeyComboFormatter::display(const KeyCombo& combo) const {
    // Without a character function the notation is tried with no character.
    const auto typed = character ? character(combo.keyCode) : std::nullopt;
    std::optional<std::string_view> characterView;
    if (typed) characterView = *typed;
    if (const auto stroke = CubaseKeyNotation::stroke(combo, characterView)) return KeyText::stroke(*stroke);
    // A key the notation cannot name reads, for code 200 with Ctrl held, as the modifiers' text
    // followed by "Key 200".
    return KeyText::modifiers(combo.modifiers) + L("Key %ld", static_cast<long>(combo.keyCode));
}

}  // namespace vexmoor
