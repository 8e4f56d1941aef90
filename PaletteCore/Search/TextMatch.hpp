#pragma once

#include "PaletteCore/Support/Hashing.hpp"

#include <cstdint>

namespace vexmoor {

// How well a query's text matched one item of a search index.
struct TextMatch {
    std::int32_t item = 0;  // position in the index's items
    double textScore = 0;   // 0...1
    bool isExact = false;   // the whole normalized query is an exact key of the item

    friend bool operator==(const TextMatch&, const TextMatch&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::TextMatch> {
    std::size_t operator()(const vexmoor::TextMatch& match) const noexcept {
        std::size_t seed = std::hash<std::int32_t>{}(match.item);
        vexmoor::hashAppend(seed, match.textScore);
        vexmoor::hashAppend(seed, match.isExact);
        return seed;
    }
};
