/*
 * Records, once per search index, the UTF-16 range of each scalar of each normalized word in every
 * item's title. Words are stored flat in words_, and itemWords_ gives each item's first word plus
 * one closing entry, so an item's words are a slice. A word whose scalars sit one unit each at
 * consecutive units keeps only its start unit. Any other word copies its ranges into listed_.
 * range() rebuilds one scalar's range from whichever form the word has.
 */
#include "PaletteCore/Search/TitleWords.hpp"

#include "PaletteCore/Search/SearchIndex.hpp"
#include "PaletteCore/Search/TextNormalizer.hpp"

#include <limits>

namespace vexmoor {

namespace {

// Scalar k at unit start + k, one unit each, with room to spare.
bool inOrder(const std::vector<UTF16Range>& ranges) {
    // An empty word counts as in order.
    if (ranges.empty()) return true;
    const std::size_t start = ranges.front().lowerBound;
    // Rejects any word whose last unit end, start + size, would not fit the uint32_t start field.
    if (start + ranges.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    for (std::size_t k = 0; k < ranges.size(); ++k)
        if (ranges[k] != UTF16Range{start + k, start + k + 1}) return false;
    return true;
}

}  // namespace

TitleWords::TitleWords(const SearchIndex& index) : indexIdentity_(index.identity()) {
    const std::size_t n = index.items().size();
    itemWords_.reserve(n + 1);
    words_.reserve(n * 4);
    Tokenizer tokenizer;
    for (std::size_t i = 0; i < n; ++i) {
        // Pushed before the skip checks, so a skipped item still gets an empty slice and wordCount
        // 0.
        itemWords_.push_back(static_cast<std::int32_t>(words_.size()));
        const std::int32_t field = index.itemFieldStart()[i];
        // Items with no fields, or whose first field is not a title, are skipped.
        if (field == index.itemFieldEnd()[i] ||
            index.fieldKind()[static_cast<std::size_t>(field)] != SearchIndex::FieldKind::title)
            continue;
        // As highlights split a title when no words were made.
        TextNormalizer::tokenize(index.items()[i].title, true, tokenizer);
        for (const std::vector<UTF16Range>& ranges : tokenizer.scalarRanges) {
            Word& word = words_.emplace_back();
            word.scalars = static_cast<std::int32_t>(ranges.size());
            if (inOrder(ranges)) {
                // An empty word stores start 0 with zero scalars, so range() answers none for
                // every offset.
                word.start = ranges.empty() ? 0 : static_cast<std::uint32_t>(ranges.front().lowerBound);
            } else {
                word.listed = static_cast<std::int32_t>(listed_.size());
                listed_.insert(listed_.end(), ranges.begin(), ranges.end());
            }
        }
    }
    // The closing entry lets wordCount read i + 1 for the last item.
    itemWords_.push_back(static_cast<std::int32_t>(words_.size()));
}

std::int32_t TitleWords::wordCount(std::int32_t item) const {
    const auto i = static_cast<std::size_t>(item);
    // The item must be below the index's item count.
    return itemWords_[i + 1] - itemWords_[i];
}

std::optional<UTF16Range> TitleWords::range(std::int32_t item, std::int32_t word, std::int32_t offset) const {
    const Word& w = words_[static_cast<std::size_t>(itemWords_[static_cast<std::size_t>(item)] + word)];
    // Only offset is checked; item must be valid and word below wordCount(item).
    if (offset < 0 || offset >= w.scalars) return std::nullopt;
    if (w.listed >= 0) return listed_[static_cast<std::size_t>(w.listed + offset)];
    const std::size_t unit = std::size_t{w.start} + static_cast<std::size_t>(offset);
    return UTF16Range{unit, unit + 1};
}

}  // namespace vexmoor
