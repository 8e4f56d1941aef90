#pragma once

#include <array>
#include <string>
#include <string_view>

// Cubase's names of the numeric-keypad keys.
namespace vexmoor::CubaseKeyName {

// "Pad" + a single numeric character ("Pad0"), otherwise "Pad " + the text
// ("Pad *", "Pad Enter").
std::string keypad(std::string_view text);

inline constexpr std::array<std::string_view, 5> keypadSymbols = {"*", "+", "-", ".", "/"};

// The digits, then the symbols, each through `keypad`.
inline constexpr std::array<std::string_view, 15> keypadKeys = {
    "Pad0", "Pad1", "Pad2",  "Pad3",  "Pad4",  "Pad5",  "Pad6",  "Pad7",
    "Pad8", "Pad9", "Pad *", "Pad +", "Pad -", "Pad .", "Pad /",
};

}  // namespace vexmoor::CubaseKeyName
