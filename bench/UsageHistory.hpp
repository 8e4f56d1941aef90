#pragma once

#include "PaletteCore/Learning/UsageEvent.hpp"
#include "PaletteCore/Search/SearchIndex.hpp"

#include <chrono>
#include <cstdint>
#include <vector>

namespace vexmoor::bench {

// A user's history of `length` runs over the index's items: a few hundred
// items run most of the time, in changing contexts, each after the one
// before, a third of them picked through a typed prefix of their title.
// The same on every platform.
inline std::vector<UsageEvent> usageHistory(const SearchIndex& index, std::size_t length = 20000) {
    const UsageContext contexts[] = {
        {SelectionKind::audio, WindowKind::project, TrackKind::audio},
        {SelectionKind::midi, WindowKind::keyEditor, TrackKind::instrument},
        {SelectionKind::nothing, WindowKind::project},
        {SelectionKind::unknown, WindowKind::mixConsole, TrackKind::group},
        {SelectionKind::other},
    };
    std::vector<UsageEvent> events;
    events.reserve(length);
    std::uint64_t state = 42;
    const auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 33;
    };
    const auto n = static_cast<std::uint64_t>(index.count());
    const Date start = *dateFromSecondsSince1970(1718000000);
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint64_t pick = next() % 4 == 0 ? next() % n : (next() % 300) * 7 % n;
        const SearchItem& item = index.items()[pick];
        UsageEvent e{.seq = static_cast<std::int64_t>(i + 1),
                     .t = start + std::chrono::seconds(i * 20),
                     .item = item.ref,
                     .ctx = contexts[next() % 5]};
        if (!events.empty()) e.prev = events.back().item;
        if (next() % 3 == 0) e.query = item.title.substr(0, 2 + next() % 5);
        events.push_back(std::move(e));
    }
    return events;
}

}  // namespace vexmoor::bench
