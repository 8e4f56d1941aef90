#include "PaletteCore/Shortcuts/KeyText.hpp"

#include "PaletteCore/Shortcuts/KeyStroke.hpp"
#include "PaletteCore/Support/Unicode.hpp"

namespace vexmoor::KeyText {

std::string modifiers(KeyModifiers modifiers) {
    std::string out;
    for (const auto& [modifier, name] : modifierNames)
        if (modifiers.contains(modifier)) {
            out += name;
            out += '+';
        }
    return out;
}

std::string keyName(std::string_view cubaseName) {
    for (const auto& [cubase, name] : keyNames)
        if (cubase == cubaseName) return std::string(name);
    constexpr std::string_view pad = "Pad";
    if (unicode::hasCharacterPrefix(cubaseName, pad) && unicode::characterCount(cubaseName) > 3)
        return "Keypad " + std::string(unicode::trimmedHorizontalWhitespace(cubaseName.substr(pad.size())));
    return std::string(cubaseName);
}

std::string combination(KeyModifiers modifiers, std::string_view cubaseName) {
    return KeyText::modifiers(modifiers) + keyName(cubaseName);
}

std::string stroke(const KeyStroke& stroke) { return combination(stroke.modifiers(), stroke.key()); }

}  // namespace vexmoor::KeyText
