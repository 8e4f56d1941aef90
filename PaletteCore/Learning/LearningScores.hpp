#pragma once

#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

// Learned points of every item of one list (entry i belongs to item i), as
// of one model and one moment.
struct LearningScores {
    std::vector<double> contextual;  // 0 up to 10: use in the current context
    std::vector<double> sequence;    // 0 up to 6: follows the item run last
    std::vector<double> recency;     // 0 to 4: ran lately

    static constexpr double maxTotal = 20;

    // The three added, capped at `maxTotal`.
    double total(std::size_t i) const;

    friend bool operator==(const LearningScores&, const LearningScores&) = default;
};

// What was picked after typing one query.
struct QueryMemoryScores {
    std::map<std::string, std::int64_t, unicode::CanonicalLess> picks;  // item storage key → picks
    std::int64_t total = 0;                                             // sum of `picks`

    static constexpr double maxScore = 12.0;
    static constexpr std::int64_t minPicksForExact = 2;
    static constexpr double exactShare = 0.6;
    static const QueryMemoryScores& empty();

    // 12 × picks / (total + 1).
    double score(const ItemRef& item) const;
    // At least 2 picks making at least 0.6 of all: the item counts as an
    // exact match of the query.
    bool elevates(const ItemRef& item) const;
    // The same by the item's storage key.
    double score(std::string_view storageKey) const;
    bool elevates(std::string_view storageKey) const;
    // The same from an item's picks and the query's total.
    static double score(std::int64_t picks, std::int64_t total);
    static bool elevates(std::int64_t picks, std::int64_t total);
    // The sum of the picks, saturating: stored counts are taken as they are.
    static std::int64_t addPicks(std::int64_t total, std::int64_t picks);

    friend bool operator==(const QueryMemoryScores&, const QueryMemoryScores&) = default;
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::LearningScores, s, s.contextual, s.sequence, s.recency);
VEXMOOR_HASH_FIELDS(vexmoor::QueryMemoryScores, s, s.picks, s.total);
