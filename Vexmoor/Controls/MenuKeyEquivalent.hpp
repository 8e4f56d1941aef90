#pragma once

#include "PaletteCore/Model/KeyCombo.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace vexmoor {

// A key combination as a menu item's key equivalent: the key's character
// (function keys as the private-use characters U+F704…U+F70F) and the
// modifier mask, in the flag values of the menu model.
struct MenuKeyEquivalent {
    static constexpr std::uint64_t controlFlag = 0x40000;
    static constexpr std::uint64_t optionFlag = 0x80000;
    static constexpr std::uint64_t shiftFlag = 0x20000;
    static constexpr std::uint64_t commandFlag = 0x100000;

    std::string key;
    std::uint64_t modifiers = 0;

    // `character` is what the key types with no modifier held. None when
    // the combination has no usable key. Shift comes from the mask alone,
    // never from the case of the key.
    static std::optional<MenuKeyEquivalent> make(const KeyCombo& combo, const std::optional<std::string>& character);

    friend bool operator==(const MenuKeyEquivalent&, const MenuKeyEquivalent&) = default;
};

// The keys of the application menu's Settings… and Quit, which the tray
// menu shows beside the same commands: "Ctrl+," and "Ctrl+Q", spelled as
// every key of ours is, which is also Qt's text for the key sequence.
namespace ApplicationMenuKeys {
std::string settings();
std::string quit();
}  // namespace ApplicationMenuKeys

}  // namespace vexmoor
