/*
 * Turns a Qt key press into palette terms: the native scan code becomes a key combo, which the key
 * translator reads with the mode and the field's selection; no combo means no action.
 */
#include "Vexmoor/Palette/widgets/PaletteKeyEvents.hpp"

#include "Vexmoor/Support/NativeKeys.hpp"

#include <QKeyEvent>

namespace vexmoor {

std::optional<KeyCombo> PaletteKeyEvents::keyCombo(const QKeyEvent& event) {
    return NativeKeys::keyCombo(event.nativeScanCode(), event.modifiers());
}

std::optional<PaletteKeyAction> PaletteKeyEvents::action(const QKeyEvent& event, const PaletteMode& mode,
                                                         bool fieldHasSelection) {
    const auto combo = keyCombo(event);
    if (!combo) return std::nullopt;
    return PaletteKeyTranslator::action(combo->keyCode, combo->modifiers, mode, fieldHasSelection);
}

}  // namespace vexmoor
