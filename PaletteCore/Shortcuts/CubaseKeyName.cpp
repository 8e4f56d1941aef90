#include "PaletteCore/Shortcuts/CubaseKeyName.hpp"

#include "PaletteCore/Support/Unicode.hpp"

namespace vexmoor::CubaseKeyName {

std::string keypad(std::string_view text) {
    if (unicode::isSingleCharacter(text)) {
        // The character counts as numeric by its first scalar.
        std::size_t pos = 0;
        if (unicode::isNumeric(unicode::decodeScalar(text, pos))) return "Pad" + std::string(text);
    }
    return "Pad " + std::string(text);
}

}  // namespace vexmoor::CubaseKeyName
