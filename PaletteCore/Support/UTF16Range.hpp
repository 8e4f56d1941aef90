#pragma once

#include "PaletteCore/Support/Hashing.hpp"

#include <cstddef>

namespace vexmoor {

// A half-open range of UTF-16 code-unit offsets into a text: the unit in
// which every position the palette shows or highlights is counted (never
// bytes of the UTF-8 string).
struct UTF16Range {
    std::size_t lowerBound = 0;
    std::size_t upperBound = 0;

    std::size_t count() const { return upperBound - lowerBound; }
    bool isEmpty() const { return lowerBound == upperBound; }

    friend bool operator==(const UTF16Range&, const UTF16Range&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::UTF16Range> {
    std::size_t operator()(const vexmoor::UTF16Range& range) const noexcept {
        std::size_t seed = range.lowerBound;
        vexmoor::hashAppend(seed, range.upperBound);
        return seed;
    }
};
