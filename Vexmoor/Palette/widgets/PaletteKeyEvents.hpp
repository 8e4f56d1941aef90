#pragma once

#include "Vexmoor/Support/PaletteKeyTranslator.hpp"

#include <optional>

class QKeyEvent;

namespace vexmoor::PaletteKeyEvents {

// The key press as a Mac key code with its modifiers, from the event's
// native scan code; none for a key without one.
std::optional<KeyCombo> keyCombo(const QKeyEvent& event);

// What the palette does with the key press; none: the search field takes it.
std::optional<PaletteKeyAction> action(const QKeyEvent& event, const PaletteMode& mode, bool fieldHasSelection);

}  // namespace vexmoor::PaletteKeyEvents
