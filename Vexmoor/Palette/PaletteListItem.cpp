/*
 * Builds the flat list of header and row items from sections, gives each item a string key, and
 * computes a minimal edit script between two key lists. keys maps items to their keys in order.
 * keyedDiff compares two such lists, so a list model can remove and insert only what changed.
 */
#include "Vexmoor/Palette/PaletteListItem.hpp"

#include <algorithm>

namespace vexmoor {

namespace {
// Joining the parts with this character keeps two different section and row id pairs from forming
// the same key, as long as no id contains it.
constexpr char unitSeparator = '\x1f';
}

std::string PaletteListItem::key() const {
    if (const auto* h = std::get_if<Header>(&value)) {
        // The leading h or r keeps a header's key apart from every row's key.
        return std::string("h") + unitSeparator + h->sectionID;
    }
    const auto& r = std::get<Row>(value);
    return std::string("r") + unitSeparator + r.sectionID + unitSeparator + r.row.id;
}

std::vector<PaletteListItem> PaletteListItem::items(const std::vector<PaletteSection>& sections) {
    std::vector<PaletteListItem> result;
    for (const auto& section : sections) {
        if (section.rows.empty()) continue;
        if (section.title && !section.title->empty()) {
            result.push_back({Header{section.id, *section.title}});
        }
        for (const auto& row : section.rows) result.push_back({Row{section.id, row}});
    }
    return result;
}

std::vector<std::string> keys(const std::vector<PaletteListItem>& items) {
    std::vector<std::string> result;
    result.reserve(items.size());
    for (const auto& item : items) result.push_back(item.key());
    return result;
}

KeyedDiff keyedDiff(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // Myers' greedy forward search, keeping each round's furthest reaching
    // x per diagonal so the path can be walked back.
    const auto n = static_cast<std::ptrdiff_t>(a.size());
    const auto m = static_cast<std::ptrdiff_t>(b.size());
    // No script is longer than removing all of a and inserting all of b, so d never has to exceed
    // n + m.
    const std::ptrdiff_t max = n + m;
    const std::ptrdiff_t offset = max + 1;
    // The search reads diagonals k-1 and k+1, so it spans -max-1 to max+1; offset shifts these to
    // non-negative indices.
    std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * max + 3), 0);
    std::vector<std::vector<std::ptrdiff_t>> trace;

    auto at = [&](std::vector<std::ptrdiff_t>& arr, std::ptrdiff_t k) -> std::ptrdiff_t& {
        return arr[static_cast<std::size_t>(k + offset)];
    };

    std::ptrdiff_t finalD = 0;
    for (std::ptrdiff_t d = 0; d <= max; ++d) {
        // Each round's v is saved before it changes, so trace[d] holds the values that round d
        // read, for the walk back.
        trace.push_back(v);
        bool done = false;
        for (std::ptrdiff_t k = -d; k <= d; k += 2) {
            // Step down (insert from b) from diagonal k+1 at the lower edge or when it reaches
            // further; otherwise step right (remove from a) from k-1. For d = 0 this reads 0, so x
            // starts at 0.
            std::ptrdiff_t x = (k == -d || (k != d && at(v, k - 1) < at(v, k + 1))) ? at(v, k + 1) : at(v, k - 1) + 1;
            std::ptrdiff_t y = x - k;
            // Equal keys along the diagonal are kept items and cost nothing.
            while (x < n && y < m && a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) {
                ++x;
                ++y;
            }
            at(v, k) = x;
            // Both lists are used up, so d is the number of edits.
            if (x >= n && y >= m) {
                done = true;
                break;
            }
        }
        if (done) {
            finalD = d;
            break;
        }
    }

    KeyedDiff diff;
    std::ptrdiff_t x = n;
    std::ptrdiff_t y = m;
    for (std::ptrdiff_t d = finalD; d > 0; --d) {
        auto& prev = trace[static_cast<std::size_t>(d)];
        const std::ptrdiff_t k = x - y;
        // This repeats the forward choice on the same saved values, so it recovers the move that
        // reached diagonal k.
        const bool down = k == -d || (k != d && at(prev, k - 1) < at(prev, k + 1));
        const std::ptrdiff_t prevK = down ? k + 1 : k - 1;
        const std::ptrdiff_t prevX = at(prev, prevK);
        const std::ptrdiff_t prevY = prevX - prevK;
        // Steps back over the matched run to the point just after the edit.
        while (x > prevX && y > prevY) {
            --x;
            --y;
        }
        if (down) {
            // A down move inserts b[prevY]; a right move removes a[prevX].
            diff.insertions.push_back(static_cast<std::size_t>(prevY));
        } else {
            diff.removals.push_back(static_cast<std::size_t>(prevX));
        }
        x = prevX;
        y = prevY;
    }
    // The walk back collects edits from the end, so reversing gives ascending offsets.
    std::reverse(diff.removals.begin(), diff.removals.end());
    std::reverse(diff.insertions.begin(), diff.insertions.end());
    return diff;
}

}  // namespace vexmoor
