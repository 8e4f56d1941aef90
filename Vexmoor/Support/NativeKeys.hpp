#pragma once

#include "PaletteCore/Model/KeyCombo.hpp"

#include <Qt>

#include <cstdint>
#include <optional>

namespace vexmoor::NativeKeys {

// The Mac virtual key code and modifiers of a key press the X server
// reported: the native scan code is the X keycode (evdev code + 8); Ctrl
// is command, the primary modifier of Linux desktop apps, Super control and
// Alt option. Other modifier flags (keypad, group switch) are dropped. None
// for a key without a Mac key code.
std::optional<KeyCombo> keyCombo(std::uint32_t nativeScanCode, Qt::KeyboardModifiers modifiers);

KeyModifiers modifiers(Qt::KeyboardModifiers modifiers);

}  // namespace vexmoor::NativeKeys
