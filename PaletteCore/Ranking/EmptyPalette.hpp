#pragma once

#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Support/ISODate.hpp"

#include <optional>
#include <vector>

namespace vexmoor {

// The last run the caller knows of.
struct RecentRun {
    ItemRef ref;
    Date date;

    friend bool operator==(const RecentRun&, const RecentRun&) = default;
};

// The rows of the palette with nothing typed, in display order. The
// ranker's `emptyPalette` never places one item twice.
struct EmptyPalette {
    std::optional<ItemRef> runAgain;
    std::vector<ItemRef> favorites;    // at most 4
    std::vector<ItemRef> suggestions;  // at most 4
    std::vector<ItemRef> recents;

    // runAgain when present, then favorites, suggestions and recents.
    std::vector<ItemRef> all() const;

    friend bool operator==(const EmptyPalette&, const EmptyPalette&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::RecentRun> {
    std::size_t operator()(const vexmoor::RecentRun& run) const;
};

template <>
struct std::hash<vexmoor::EmptyPalette> {
    std::size_t operator()(const vexmoor::EmptyPalette& palette) const;
};
