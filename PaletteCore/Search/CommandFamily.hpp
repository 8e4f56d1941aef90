#pragma once

#include "PaletteCore/Search/SearchItem.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vexmoor {

// Key commands that differ only by one number in their name ("Set Level 1",
// "Set Level 2", ...), shown once through a representative with the range
// of values as its label.
struct CommandFamily {
    // Item indices: numbered members by value, then "x" members; at least 3.
    std::vector<std::int32_t> members;
    std::string label;  // "1…8", "-1…+2", "1…8, X"

    std::int32_t representative() const { return members.front(); }

    // The families among the items, ordered by representative. Throws
    // SearchIndexError when an item index would not fit 32 bits.
    static std::vector<CommandFamily> detect(const std::vector<SearchItem>& items);

    friend bool operator==(const CommandFamily&, const CommandFamily&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::CommandFamily> {
    std::size_t operator()(const vexmoor::CommandFamily& family) const noexcept;
};
