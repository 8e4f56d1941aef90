#pragma once

#include "PaletteCore/Model/Command.hpp"
#include "PaletteCore/Shortcuts/KeyStroke.hpp"

#include <array>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexmoor {

// The Cubase commands bound to each keystroke, and the common keys still
// free under a set of modifiers. Immutable once built.
class ShortcutIndex {
public:
    // Letters, digits, F1 to F12 and the keypad keys; nothing else is ever
    // offered as free.
    static const std::array<std::string_view, 63> freeCandidateKeys;

    ShortcutIndex() = default;
    // Key texts that are not Cubase notation are skipped; a command listing
    // one stroke twice is indexed once.
    explicit ShortcutIndex(const std::vector<Command>& commands);

    // In the order of the list the index was built from.
    const std::vector<Command>& commandsBoundTo(const KeyStroke& stroke) const;
    bool isBound(const KeyStroke& stroke) const;
    // The candidate keys with exactly these modifiers that nothing is bound
    // to, in candidate order.
    std::vector<KeyStroke> freeStrokes(KeyModifiers modifiers) const;

    const std::unordered_map<KeyStroke, std::vector<Command>>& commandsByStroke() const { return commandsByStroke_; }

private:
    std::unordered_map<KeyStroke, std::vector<Command>> commandsByStroke_;
};

}  // namespace vexmoor
