#pragma once

#include "PaletteCore/Model/KeyCombo.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vexmoor {

class KeyboardLayout;

// The text shown for a stored key combination, spelled as KeyText spells
// keys of our own: the modifiers, then the key named after the character it
// types on the layout in use, so one key code reads differently on
// different layouts.
struct KeyComboFormatter {
    // The character a key types with no modifier held; asked at every
    // formatting, so a layout change shows at the next redraw.
    std::function<std::optional<std::string>(std::uint16_t keyCode)> character;

    // The formatter over the layout in use; `layout` must outlive it.
    static KeyComboFormatter currentLayout(KeyboardLayout& layout);

    // "Ctrl+Alt+Shift+Super+" as held, then the key's name; a key with no
    // name on this layout reads "Key <code>" after the modifiers.
    std::string display(const KeyCombo& combo) const;
};

}  // namespace vexmoor
