#include "PaletteCore/Shortcuts/ShortcutQuery.hpp"

#include "PaletteCore/Shortcuts/CubaseKeyName.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>
#include <utility>

namespace vexmoor::ShortcutQuery {
namespace {

constexpr std::pair<std::string_view, std::string_view> namedKeyAliases[] = {
    {"space", "Space"},
    {"spc", "Space"},
    {"\u2423", "Space"},
    {"return", "Return"},
    {"ret", "Return"},
    {"\u21a9", "Return"},
    {"enter", "Enter"},
    {"\u2324", "Enter"},
    {"tab", "Tab"},
    {"\u21e5", "Tab"},
    {"esc", "Esc"},
    {"escape", "Esc"},
    {"\u238b", "Esc"},
    // The Mac's delete key is Cubase's Backspace; "del" is forward delete.
    {"backspace", "Backspace"},
    {"delete", "Backspace"},
    {"\u232b", "Backspace"},
    {"del", "Del"},
    {"fwddel", "Del"},
    {"forwarddelete", "Del"},
    {"\u2326", "Del"},
    {"insert", "Insert"},
    {"ins", "Insert"},
    {"home", "Home"},
    {"\u2196", "Home"},
    {"end", "End"},
    {"\u2198", "End"},
    {"pgup", "PgUp"},
    {"pageup", "PgUp"},
    {"\u21de", "PgUp"},
    {"pgdown", "PgDown"},
    {"pgdn", "PgDown"},
    {"pagedown", "PgDown"},
    {"\u21df", "PgDown"},
    {"left", "Left Arrow"},
    {"leftarrow", "Left Arrow"},
    {"\u2190", "Left Arrow"},
    {"right", "Right Arrow"},
    {"rightarrow", "Right Arrow"},
    {"\u2192", "Right Arrow"},
    {"up", "Up Arrow"},
    {"uparrow", "Up Arrow"},
    {"\u2191", "Up Arrow"},
    {"down", "Down Arrow"},
    {"downarrow", "Down Arrow"},
    {"\u2193", "Down Arrow"},
    {"equals", "Equals"},
    {"=", "Equals"},
};

std::optional<KeyModifiers> symbolModifier(std::string_view character) {
    for (const auto& [symbol, modifier] : modifierSymbols)
        if (character == symbol) return modifier;
    return std::nullopt;
}

std::optional<KeyModifiers> wordModifier(std::string_view word) {
    const std::string lower = unicode::lowercased(word);
    for (const auto& [name, modifier] : modifierWords)
        if (lower == name) return modifier;
    return std::nullopt;
}

bool isSeparator(std::string_view character) { return character == "+" || character == "-"; }

// Blanks are U+0020 only; tabs and other spaces are characters here.
std::string_view withoutLeadingBlanks(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(' ');
    return begin == std::string_view::npos ? std::string_view() : text.substr(begin);
}

// The longest run of letters at the front.
std::string_view leadingWord(std::string_view text) {
    unicode::GraphemeCursor cursor(text);
    unicode::Grapheme g;
    std::size_t end = 0;
    while (cursor.next(g)) {
        std::size_t pos = 0;
        if (!unicode::isAlphabetic(unicode::decodeScalar(g.text, pos))) break;
        end = g.byteOffset + g.text.size();
    }
    return text.substr(0, end);
}

}  // namespace

const std::unordered_map<std::string, std::string>& keyAliases() {
    static const auto aliases = [] {
        std::unordered_map<std::string, std::string> map;
        for (const auto& [typed, name] : namedKeyAliases) map.emplace(typed, name);
        for (int n = 1; n <= 20; ++n) {
            const std::string number = std::to_string(n);
            map.emplace(std::string("f").append(number), std::string("F").append(number));
        }
        constexpr std::string_view keypadTexts[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        for (std::string_view prefix : {"pad", "keypad", "kp", "num"}) {
            const auto add = [&](std::string_view text) {
                std::string typed(prefix);
                typed.append(text);
                map.emplace(std::move(typed), CubaseKeyName::keypad(text));
            };
            for (std::string_view digit : keypadTexts) add(digit);
            for (std::string_view symbol : CubaseKeyName::keypadSymbols) add(symbol);
        }
        return map;
    }();
    return aliases;
}

ModifierScan consumeModifiers(std::string_view text) {
    KeyModifiers modifiers;
    std::string_view rest = unicode::trimmedHorizontalWhitespace(text);
    while (!rest.empty()) {
        const std::string_view first = unicode::firstCharacter(rest);
        if (auto modifier = symbolModifier(first)) {
            modifiers.insert(*modifier);
            rest = withoutLeadingBlanks(rest.substr(first.size()));
            // "⌘+" keeps the "+" as its key; "⌘+K" drops it as a separator.
            if (isSeparator(unicode::firstCharacter(rest)) && !withoutLeadingBlanks(rest.substr(1)).empty())
                rest.remove_prefix(1);
            rest = withoutLeadingBlanks(rest);
            continue;
        }

        const std::string_view word = leadingWord(rest);
        if (word.empty()) break;
        const auto modifier = wordModifier(word);
        if (!modifier) break;
        const std::string_view after = rest.substr(word.size());
        std::string_view next = withoutLeadingBlanks(after);
        const std::string_view nextCharacter = unicode::firstCharacter(next);
        if (isSeparator(nextCharacter)) {
            next.remove_prefix(1);
        } else if (!next.empty() && next.size() == after.size() && !symbolModifier(nextCharacter)) {
            break;
        }
        modifiers.insert(*modifier);
        rest = withoutLeadingBlanks(next);
    }
    rest = unicode::trimmedHorizontalWhitespace(rest);
    return {.modifiers = modifiers, .rest = rest.empty() ? std::nullopt : std::optional<std::string>(rest)};
}

std::optional<std::string> keyName(std::string_view rest) {
    std::string compact = unicode::lowercased(rest);
    std::erase(compact, ' ');
    const auto& aliases = keyAliases();
    if (const auto it = aliases.find(compact); it != aliases.end()) return it->second;
    if (!unicode::isSingleCharacter(rest)) return std::nullopt;
    std::string upper = unicode::uppercased(rest);
    return unicode::isSingleCharacter(upper) ? upper : std::string(rest);
}

std::optional<KeyStroke> parseStroke(std::string_view text) {
    ModifierScan scan = consumeModifiers(text);
    if (!scan.rest) return std::nullopt;
    auto name = keyName(*scan.rest);
    if (!name) return std::nullopt;
    return KeyStroke(scan.modifiers, std::move(*name));
}

std::optional<KeyModifiers> parseModifiers(std::string_view text) {
    ModifierScan scan = consumeModifiers(text);
    if (scan.rest) return std::nullopt;
    return scan.modifiers;
}

}  // namespace vexmoor::ShortcutQuery
