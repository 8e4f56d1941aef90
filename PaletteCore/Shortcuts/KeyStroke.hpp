#pragma once

#include "PaletteCore/Model/KeyCombo.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

// One keystroke as Cubase names it in its key-command file: modifiers plus
// a key name ("P", "F5", "Pad *", "Left Arrow").
class KeyStroke {
public:
    struct ModifierPrefix {
        std::string_view prefix;
        KeyModifiers modifier;
    };
    // Cubase prints command first, not in bit order.
    static constexpr std::array<ModifierPrefix, 4> modifierPrefixes = {{
        {"Command+", KeyModifiers::command()},
        {"Control+", KeyModifiers::control()},
        {"Option+", KeyModifiers::option()},
        {"Shift+", KeyModifiers::shift()},
    }};

    KeyStroke() = default;
    // A one-character key is stored upper-cased when that is still one
    // character ("p" becomes "P", "ß" stays); longer names stay as given.
    KeyStroke(KeyModifiers modifiers, std::string key);
    // Takes the key exactly as given, as a stored stroke reads back.
    static KeyStroke verbatim(KeyModifiers modifiers, std::string key);

    // Parses "Command+Shift+P"; nothing only for the empty text. Prefixes
    // come in any order and a prefix with nothing after it is the key.
    static std::optional<KeyStroke> fromCubaseNotation(std::string_view text);

    KeyModifiers modifiers() const { return modifiers_; }
    const std::string& key() const { return key_; }

    // Prefixes of the four members, then the key; other bits print nothing.
    std::string cubaseNotation() const;
    std::string description() const { return cubaseNotation(); }
    // The symbol form of Cubase's notation ("⇧⌘P").
    std::string displayString() const;

    // Same raw modifiers and the same key text (canonically equivalent
    // texts being the same, case-sensitive).
    friend bool operator==(const KeyStroke& a, const KeyStroke& b);

private:
    KeyModifiers modifiers_;
    std::string key_;
};

// {"key": string, "modifiers": integer}, both required; read verbatim.
template <>
struct JSONCodec<KeyStroke> {
    static Json encode(const KeyStroke& stroke);
    static KeyStroke decode(const Json& json);
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::KeyStroke> {
    std::size_t operator()(const vexmoor::KeyStroke& stroke) const;
};
