#pragma once

#include "PaletteCore/Model/CommandKey.hpp"
#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Search/RankingContext.hpp"

#include <unordered_map>
#include <vector>

namespace vexmoor {

// Commands typically wanted in a situation, for ranking and suggesting
// before anything has been learned.
struct ColdStartTable {
    struct Row {
        ContextPredicate predicate;
        std::vector<CommandKey> items;  // most wanted first

        friend bool operator==(const Row&, const Row&) = default;
    };

    std::vector<Row> rows;
    double rankWeight = defaultRankWeight;  // weight of a row's first command

    static constexpr double defaultRankWeight = 20.0;
    // The built-in table; made once.
    static const ColdStartTable& standard();

    // Every command cited by a row that applies in the context: the command
    // at position p (from 1) of such a row adds rankWeight / p. Commands are
    // keyed whether or not any catalog has them.
    std::unordered_map<ItemRef, double> weights(const RankingContext& context) const;
    // The rows' commands in row order, once per citation.
    std::vector<CommandKey> citedCommands() const;

    friend bool operator==(const ColdStartTable&, const ColdStartTable&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::ColdStartTable::Row> {
    std::size_t operator()(const vexmoor::ColdStartTable::Row& row) const;
};

template <>
struct std::hash<vexmoor::ColdStartTable> {
    std::size_t operator()(const vexmoor::ColdStartTable& table) const;
};
