/*
 * Reads back what an installed script records about itself and the command table it embeds.
 * fromText splits the text into lines by its own line-break rules and picks four values out by
 * exact line prefixes. readText loads a bounded UTF-8 file, and commands hands that text to
 * commandsInText. commandsInText cuts the JSON configuration object out between fixed markers and
 * parses its "commands" array.
 */
#include "PaletteServices/Engine/InstalledScript.hpp"

#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Support/DecimalInteger.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/Unicode.hpp"


namespace vexmoor {
namespace {

// The length of the line break starting at `at`, or 0: line feed, carriage
// return (with a following line feed as one break), vertical tab, form
// feed, U+0085, U+2028 and U+2029.
std::size_t lineBreakLength(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '\n' || c == '\v' || c == '\f') return 1;
    // CR LF is one break of two bytes, so it never produces an extra empty line.
    if (c == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    const auto next = [&](std::size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0; };
    if (c == 0xC2 && next(1) == 0x85) return 2;
    if (c == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) return 3;
    return 0;
}

// The text after `key` up to the next double quote; nothing when the line
// has no further quote.
std::optional<std::string> quoted(std::string_view line, std::string_view key) {
    // Callers have checked that the line starts with `key`, so the rest begins right after its
    // opening quote; the line "hash": "abc", gives abc.
    const auto rest = line.substr(key.size());
    const auto quote = rest.find('"');
    if (quote == std::string_view::npos) return std::nullopt;
    return std::string(rest.substr(0, quote));
}

}  // namespace

InstalledScript InstalledScript::fromText(std::string_view text) {
    InstalledScript script;
    auto& [hash, hotHash, scriptRev, slotViewers] = script;
    constexpr std::string_view revKey = "var SCRIPT_REV = ";
    constexpr std::string_view hashKey = "\"hash\": \"";
    constexpr std::string_view hotHashKey = "\"hotHash\": \"";
    constexpr std::string_view slotViewersKey = "\"slotViewers\": ";

    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        std::size_t breakLength = 0;
        while (end < text.size() && (breakLength = lineBreakLength(text, end)) == 0) ++end;
        const std::string_view line = text.substr(start, end - start);
        start = end + breakLength;
        if (line.empty()) continue;

        // Only the first SCRIPT_REV line is used. The rest of it, trimmed of spaces and tabs, is
        // read as a decimal integer, and a leading plus sign is accepted.
        if (!scriptRev && line.starts_with(revKey)) {
            scriptRev = parseDecimalInteger(unicode::trimmedHorizontalWhitespace(line.substr(revKey.size())),
                                            PlusSign::accepted);
        } else {
            bool taken = false;
            if (!hash && line.starts_with(hashKey)) taken = (hash = quoted(line, hashKey)).has_value();
            if (!taken && !hotHash && line.starts_with(hotHashKey))
                taken = (hotHash = quoted(line, hotHashKey)).has_value();
            if (!taken && !slotViewers && line.starts_with(slotViewersKey))
                slotViewers = line.substr(slotViewersKey.size()).starts_with("true");
        }
        if (hash && hotHash && scriptRev && slotViewers) break;
    }
    return script;
}

std::optional<std::string> InstalledScript::readText(const std::filesystem::path& url) {
    auto contents = fileio::readBoundedFile(url, maxFileBytes);
    if (contents.errorNumber != 0) return std::nullopt;
    if (unicode::validUTF8(contents.data) != contents.data) return std::nullopt;
    return std::move(contents.data);
}

std::optional<CommandIdMap> InstalledScript::commands(const std::filesystem::path& url) {
    const auto text = readText(url);
    if (!text) return std::nullopt;
    return commandsInText(*text);
}

std::optional<CommandIdMap> InstalledScript::commandsInText(std::string_view text) {
    // The object is found by its exact layout: a brace on its own line followed by the hash
    // member, and the array closing on its own line before the final brace. The parsed cut spans
    // both markers.
    constexpr std::string_view opening = "{\n\"hash\": ";
    constexpr std::string_view closing = "\n]\n}";
    const auto begin = text.find(opening);
    if (begin == std::string_view::npos) return std::nullopt;
    const auto end = text.find(closing, begin + opening.size());
    if (end == std::string_view::npos) return std::nullopt;

    Json config;
    try {
        config = parseJSONText(text.substr(begin, end + closing.size() - begin));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
    if (!config.is_object()) return std::nullopt;
    const auto member = config.find("commands");
    if (member == config.end() || !member->is_array()) return std::nullopt;

    CommandIdMap table;
    // An element's id is its position in the array, and skipped elements count too. So [["A","x"],
    // 5, ["B","y"]] gives 0 → A/x and 2 → B/y.
    std::int64_t id = 0;
    for (const auto& element : *member) {
        if (element.is_array() && element.size() == 2 && element[0].is_string() && element[1].is_string())
            table[id] = CommandKey{.category = element[0].get<std::string>(), .name = element[1].get<std::string>()};
        ++id;
    }
    return table;
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::InstalledScript>::operator()(const vexmoor::InstalledScript& script) const noexcept {
    // Hashes the same four fields the defaulted operator== compares, so equal values hash alike.
    return vexmoor::hashFields(script.hash, script.hotHash, script.scriptRev, script.slotViewers);
}
