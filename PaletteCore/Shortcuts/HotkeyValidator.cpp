#include "PaletteCore/Shortcuts/HotkeyValidator.hpp"

#include "PaletteCore/Shortcuts/CubaseKeyNotation.hpp"
#include "PaletteCore/Support/Hashing.hpp"

namespace vexmoor::HotkeyValidator {

std::optional<HotkeyRejection> rejection(KeyModifiers modifiers) {
    switch (modifiers.rawValue) {
        case 0:
            return HotkeyRejection::noModifier;
        case 2:
            return HotkeyRejection::optionOnly;
        case 6:
            return HotkeyRejection::optionShiftOnly;
        default:
            return std::nullopt;
    }
}

HotkeyCheck check(KeyCombo combo, std::optional<std::string_view> character, const ShortcutIndex& index) {
    HotkeyCheck result{.rejection = rejection(combo.modifiers), .stroke = CubaseKeyNotation::stroke(combo, character)};
    if (result.stroke) result.cubaseConflicts = index.commandsBoundTo(*result.stroke);
    return result;
}

}  // namespace vexmoor::HotkeyValidator

std::size_t std::hash<vexmoor::HotkeyCheck>::operator()(const vexmoor::HotkeyCheck& check) const {
    std::size_t seed = check.rejection ? static_cast<std::size_t>(*check.rejection) + 1 : 0;
    if (check.stroke) vexmoor::hashAppend(seed, *check.stroke);
    // Id and key are enough to tell commands apart; equal commands agree on them.
    for (const vexmoor::Command& command : check.cubaseConflicts) {
        vexmoor::hashAppend(seed, command.id);
        vexmoor::hashAppend(seed, command.key);
    }
    return seed;
}
