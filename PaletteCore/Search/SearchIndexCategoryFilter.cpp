#include "PaletteCore/Search/SearchIndex.hpp"

#include "PaletteCore/Search/TextNormalizer.hpp"

namespace vexmoor {
namespace {

// The words' texts run together: "Audio Export" and "audioexport" alike.
std::string compactForm(const std::vector<NormalizedWord>& words, std::size_t count) {
    std::string out;
    for (std::size_t w = 0; w < count; ++w) out.append(words[w].text);
    return out;
}

// What follows the word in the text, trimmed of tabs and space separators.
// The word's end is a UTF-16 offset; one falling inside a surrogate pair
// leaves a lone low surrogate, read as U+FFFD.
std::string remainder(std::string_view text, const NormalizedWord& word) {
    const std::size_t end = word.sourceRange.upperBound;
    std::size_t pos = 0;
    std::size_t units = 0;
    while (units < end && pos < text.size()) units += unicode::utf16Width(unicode::decodeScalar(text, pos));
    if (pos >= text.size()) return {};
    std::string rest = units > end ? "\uFFFD" : "";
    rest.append(unicode::validUTF8(text.substr(pos)));
    return std::string(unicode::trimmedHorizontalWhitespace(rest));
}

}  // namespace

SearchIndex::CategoryFilter SearchIndex::categoryFilter(std::string_view text) const {
    const std::vector<NormalizedWord> words = TextNormalizer::words(text);
    if (words.empty()) return {};

    struct Name {
        std::string compact;
        const std::string* name;
    };
    std::vector<Name> names;
    names.reserve(categories_.size());
    std::size_t longest = 0;  // in scalars: every word adds at least one
    for (const std::string& name : categories_) {
        const std::vector<NormalizedWord> nameWords = TextNormalizer::words(name);
        names.push_back({compactForm(nameWords, nameWords.size()), &name});
        longest = std::max(longest, unicode::scalarCount(unicode::nfc(names.back().compact)));
    }
    const auto namesWhere = [&](auto&& test) {
        SearchScope::CategorySet found;
        for (const Name& n : names)
            if (test(n.compact)) found.insert(*n.name);
        return found;
    };

    // The longest run of leading words that spells a category; runs of more
    // words than the longest name has characters cannot.
    std::string joined;
    std::size_t matchedWords = 0;
    for (std::size_t n = 1; n <= std::min(words.size(), longest); ++n) {
        joined.append(words[n - 1].text);
        for (const Name& name : names)
            if (unicode::equal(name.compact, joined)) {
                matchedWords = n;
                break;
            }
    }
    if (matchedWords > 0) {
        joined = compactForm(words, matchedWords);
        return {namesWhere([&](const std::string& compact) { return unicode::equal(compact, joined); }),
                remainder(text, words[matchedWords - 1])};
    }
    const std::string& first = words.front().text;
    return {namesWhere([&](const std::string& compact) { return unicode::hasCharacterPrefix(compact, first); }),
            remainder(text, words.front())};
}

}  // namespace vexmoor
