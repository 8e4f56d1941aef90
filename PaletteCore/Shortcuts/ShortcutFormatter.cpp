#include "PaletteCore/Shortcuts/ShortcutFormatter.hpp"

#include "PaletteCore/Shortcuts/KeyStroke.hpp"
#include "PaletteCore/Support/Unicode.hpp"

namespace vexmoor::ShortcutFormatter {

std::string display(KeyModifiers modifiers) {
    std::string out;
    for (const auto& [modifier, symbol] : modifierSymbols)
        if (modifiers.contains(modifier)) out += symbol;
    return out;
}

std::string displayName(std::string_view key) {
    for (const auto& [name, symbol] : keySymbols)
        if (name == key) return std::string(symbol);
    constexpr std::string_view pad = "Pad";
    if (unicode::hasCharacterPrefix(key, pad) && unicode::characterCount(key) > 3)
        return "Keypad " + std::string(unicode::trimmedHorizontalWhitespace(key.substr(pad.size())));
    return std::string(key);
}

std::string display(const KeyStroke& stroke) { return display(stroke.modifiers()) + displayName(stroke.key()); }

std::string displayCubaseNotation(std::string_view text) {
    if (auto stroke = KeyStroke::fromCubaseNotation(text)) return display(*stroke);
    return std::string(text);
}

std::optional<std::string> summary(std::span<const std::string> keys) {
    if (keys.empty()) return std::nullopt;
    std::string first = displayCubaseNotation(keys.front());
    if (keys.size() == 1) return first;
    return first + " +" + std::to_string(keys.size() - 1);
}

}  // namespace vexmoor::ShortcutFormatter
