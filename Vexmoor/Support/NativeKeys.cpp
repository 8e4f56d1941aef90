/*
 * Turns X key events into a KeyCombo: the scan code is shifted back to an evdev code and mapped to
 * a Mac key code, and the Qt modifiers are renamed so that Ctrl becomes command.
 */
#include "Vexmoor/Support/NativeKeys.hpp"

#include "PaletteCore/Shortcuts/EvdevKeyCodes.hpp"

namespace vexmoor {

KeyModifiers NativeKeys::modifiers(Qt::KeyboardModifiers modifiers) {
    KeyModifiers result;
    if (modifiers & Qt::ControlModifier) result.insert(KeyModifiers::command());
    if (modifiers & Qt::AltModifier) result.insert(KeyModifiers::option());
    if (modifiers & Qt::ShiftModifier) result.insert(KeyModifiers::shift());
    if (modifiers & Qt::MetaModifier) result.insert(KeyModifiers::control());
    return result;
}

std::optional<KeyCombo> NativeKeys::keyCombo(std::uint32_t nativeScanCode, Qt::KeyboardModifiers modifiers) {
    // Below the offset the subtraction would wrap, and the upper bound keeps the difference within
    // 16 bits.
    if (nativeScanCode < EvdevKeyCodes::xKeycodeOffset || nativeScanCode > 0xFFFF) return std::nullopt;
    const auto evdev = static_cast<std::uint16_t>(nativeScanCode - EvdevKeyCodes::xKeycodeOffset);
    const auto mac = EvdevKeyCodes::macKeyCode(evdev);
    if (!mac) return std::nullopt;
    return KeyCombo{*mac, NativeKeys::modifiers(modifiers)};
}

}  // namespace vexmoor
