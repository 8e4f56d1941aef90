#pragma once

#include "PaletteCore/Model/Command.hpp"
#include "PaletteCore/Model/KeyCombo.hpp"
#include "PaletteCore/Shortcuts/KeyStroke.hpp"
#include "PaletteCore/Shortcuts/ShortcutIndex.hpp"
#include "PaletteCore/Support/EnumNames.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace vexmoor {

// Why a global hot key is refused: macOS takes no shortcut without a
// modifier, nor one with only option, or only option and shift.
enum class HotkeyRejection { noModifier, optionOnly, optionShiftOnly };

template <>
struct EnumTraits<HotkeyRejection> {
    static constexpr std::string_view typeName = "HotkeyRejection";
    static constexpr EnumCase<HotkeyRejection> cases[] = {
        {HotkeyRejection::noModifier, "noModifier"},
        {HotkeyRejection::optionOnly, "optionOnly"},
        {HotkeyRejection::optionShiftOnly, "optionShiftOnly"},
    };
};

// The judgement of one proposed hot key. Conflicts warn; they never refuse.
struct HotkeyCheck {
    std::optional<HotkeyRejection> rejection;
    std::optional<KeyStroke> stroke;       // what Cubase would see; absent when the key has no Cubase name
    std::vector<Command> cubaseConflicts;  // bound to `stroke`, in index order

    bool isAccepted() const { return !rejection; }

    friend bool operator==(const HotkeyCheck&, const HotkeyCheck&) = default;
};

namespace HotkeyValidator {

// Judged on the whole raw value: a set with any unnamed bit is accepted.
std::optional<HotkeyRejection> rejection(KeyModifiers modifiers);

// `character` is what the key types on the current layout with no modifier
// held, when known.
HotkeyCheck check(KeyCombo combo, std::optional<std::string_view> character, const ShortcutIndex& index);

}  // namespace HotkeyValidator
}  // namespace vexmoor

template <>
struct std::hash<vexmoor::HotkeyCheck> {
    std::size_t operator()(const vexmoor::HotkeyCheck& check) const;
};
