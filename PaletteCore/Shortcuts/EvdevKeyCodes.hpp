#pragma once

#include <cstdint>
#include <optional>
#include <span>

// The domain keeps Mac virtual key codes; Linux input reports evdev codes
// (linux/input-event-codes.h). Keys are matched by their place on the
// keyboard, so the table says nothing about the characters they type.
namespace vexmoor::EvdevKeyCodes {

struct KeyCodePair {
    std::uint16_t macKeyCode;
    std::uint16_t evdevCode;
    friend bool operator==(const KeyCodePair&, const KeyCodePair&) = default;
};

// One row per key; no Mac code and no evdev code appears twice. Sorted by
// Mac key code.
std::span<const KeyCodePair> table();

std::optional<std::uint16_t> evdevCode(std::uint16_t macKeyCode);
std::optional<std::uint16_t> macKeyCode(std::uint16_t evdevCode);

// X servers number their keycodes as evdev codes plus 8.
inline constexpr std::uint16_t xKeycodeOffset = 8;

}  // namespace vexmoor::EvdevKeyCodes
