#pragma once

#include "PaletteCore/Model/KeyCombo.hpp"
#include "PaletteCore/Presentation/PaletteInput.hpp"
#include "PaletteCore/Presentation/PaletteViewState.hpp"

#include <cstdint>
#include <optional>

namespace vexmoor {

// The palette's answer for a key it takes from the search field.
struct PaletteKeyAction {
    enum class Kind {
        key,            // send `key` to the session
        copySelection,  // let the search field copy its selected text
    };
    Kind kind = Kind::key;
    PaletteKey key;  // for `key` only

    static PaletteKeyAction of(PaletteKey key) { return {Kind::key, key}; }
    static PaletteKeyAction copySelection() { return {Kind::copySelection, {}}; }

    friend bool operator==(const PaletteKeyAction& a, const PaletteKeyAction& b) {
        return a.kind == b.kind && (a.kind != Kind::key || a.key == b.key);
    }
};

// Which key presses the palette handles and which belong to the search
// field (typing, caret movement, the edit shortcuts). Pure, over fixed
// tables of Mac virtual key codes.
namespace PaletteKeyTranslator {

// `modifiers` hold only control, option, shift and command. None: the key
// goes to the search field.
std::optional<PaletteKeyAction> action(std::uint16_t keyCode, KeyModifiers modifiers, const PaletteMode& mode,
                                       bool fieldHasSelection);

}  // namespace PaletteKeyTranslator
}  // namespace vexmoor
