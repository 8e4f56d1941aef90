// The search path from typed text to highlights: the query parser, the
// normalizer, preparing a query, matching and highlighting, over titles
// that come from the input too. Every source range stays inside its text,
// every highlight inside its title, sorted and apart.
//
// Input: the query, then one title per line.

#include "FuzzSupport.hpp"

#include "PaletteCore/Model/Command.hpp"
#include "PaletteCore/Search/QueryParser.hpp"
#include "PaletteCore/Search/SearchIndex.hpp"
#include "PaletteCore/Search/SearchItem.hpp"
#include "PaletteCore/Search/SearchMatching.hpp"
#include "PaletteCore/Search/Synonyms.hpp"
#include "PaletteCore/Search/TextNormalizer.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <string>
#include <vector>

using namespace vexmoor;

namespace {

constexpr std::size_t maxTitles = 8;

// Source ranges of the words and of every scalar of each word.
void requireRangesInside(std::string_view text) {
    const std::size_t length = unicode::utf16Length(text);
    const Tokenizer tokens = TextNormalizer::tokenize(text, true);
    for (const NormalizedWord& word : tokens.words)
        fuzz::require(word.sourceRange.lowerBound < word.sourceRange.upperBound &&
                          word.sourceRange.upperBound <= length,
                      "a word's range lies inside its text");
    for (const auto& ranges : tokens.scalarRanges)
        for (const UTF16Range& range : ranges)
            fuzz::require(range.lowerBound <= range.upperBound && range.upperBound <= length,
                          "a scalar's range lies inside its text");
}

void requireHighlightsInside(const std::vector<UTF16Range>& ranges, std::string_view title) {
    const std::size_t length = unicode::utf16Length(title);
    std::size_t end = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        fuzz::require(!ranges[i].isEmpty(), "a highlight is not empty");
        fuzz::require(ranges[i].upperBound <= length, "a highlight lies inside its title");
        fuzz::require(i == 0 || ranges[i].lowerBound > end, "highlights are sorted and apart");
        end = ranges[i].upperBound;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = fuzz::text(data, size);
    const std::string_view query = input.substr(0, input.find('\n'));
    input.remove_prefix(std::min(input.size(), query.size() + 1));

    std::vector<SearchItem> items;
    while (!input.empty() && items.size() < maxTitles) {
        const std::string_view title = input.substr(0, input.find('\n'));
        input.remove_prefix(std::min(input.size(), title.size() + 1));
        const std::string name(title);
        items.push_back(SearchItem::command(
            Command::make(static_cast<std::int64_t>(items.size()), {"Edit", name}, name, {}), {}, {}));
    }
    static const SearchIndex* const standardTitles = [] {
        std::vector<SearchItem> titles;
        for (const char* name : {"Add Track: Audio", "Quantize", "Set Level 3", "Nudge +1 Frame", "Open MixWindow",
                                 "Select All", "Stra\u00dfe", "e\u0301tude 2"})
            titles.push_back(SearchItem::command(Command::make(0, {"Edit", name}, name, {}), {}, {}));
        return new SearchIndex(std::move(titles), Synonyms::standard());
    }();
    const SearchIndex fuzzedTitles(std::move(items), Synonyms::standard());

    QueryParser({"/"}).parse(query);
    requireRangesInside(query);
    for (const SearchItem& item : fuzzedTitles.items()) requireRangesInside(item.title);

    for (const SearchIndex* index : {standardTitles, &fuzzedTitles}) {
        const PreparedQuery prepared = index->prepare(query);
        for (const TextMatch& match : index->match(prepared, SearchScope::all())) {
            const auto& item = index->items()[static_cast<std::size_t>(match.item)];
            requireHighlightsInside(index->highlights(match.item, prepared), item.title);
        }
        index->search(query, SearchScope::all());
    }
    return 0;
}
