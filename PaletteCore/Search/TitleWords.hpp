#pragma once

#include "PaletteCore/Support/UTF16Range.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace vexmoor {

class SearchIndex;

// Where the normalized words of every item's title lie in the title: the
// UTF-16 range of each scalar of each word, through which highlights map
// matched characters back. Made once per index, so that no keystroke
// splits a title again. Most words map their scalar k to the unit start + k
// (ASCII and other one-unit characters folded one to one); only the other
// words keep a range per scalar. Immutable; concurrent reads need no lock.
class TitleWords {
public:
    // Items whose first field is not their title (highlights are never
    // made for them) get no words.
    explicit TitleWords(const SearchIndex& index);

    // The index the words were made from (SearchIndex::identity).
    std::uint64_t indexIdentity() const { return indexIdentity_; }
    std::int32_t wordCount(std::int32_t item) const;
    // The range of scalar `offset` of word `word` of the item's title; none
    // past the word's end.
    std::optional<UTF16Range> range(std::int32_t item, std::int32_t word, std::int32_t offset) const;

private:
    struct Word {
        std::uint32_t start = 0;   // first unit, for a word listed in order
        std::int32_t scalars = 0;  // scalars of the normalized word
        std::int32_t listed = -1;  // its first range in listed_, or -1
    };

    std::uint64_t indexIdentity_ = 0;
    std::vector<std::int32_t> itemWords_;  // per item its first word; one more at the end
    std::vector<Word> words_;
    std::vector<UTF16Range> listed_;
};

}  // namespace vexmoor
