#include "PaletteCore/Learning/LearningScores.hpp"

#include "PaletteCore/Learning/ItemLearning.hpp"
#include "PaletteCore/Learning/LearningModel.hpp"
#include "PaletteCore/Search/TextNormalizer.hpp"

#include <algorithm>
#include <limits>

namespace vexmoor {

double LearningScores::total(std::size_t i) const {
    return std::min(contextual[i] + sequence[i] + recency[i], maxTotal);
}

const QueryMemoryScores& QueryMemoryScores::empty() {
    static const QueryMemoryScores scores;
    return scores;
}

double QueryMemoryScores::score(const ItemRef& item) const { return score(std::string_view(item.storageKey())); }

bool QueryMemoryScores::elevates(const ItemRef& item) const { return elevates(std::string_view(item.storageKey())); }

double QueryMemoryScores::score(std::string_view storageKey) const {
    auto it = picks.find(storageKey);
    return it == picks.end() ? 0 : score(it->second, total);
}

bool QueryMemoryScores::elevates(std::string_view storageKey) const {
    auto it = picks.find(storageKey);
    return it != picks.end() && elevates(it->second, total);
}

double QueryMemoryScores::score(std::int64_t picks, std::int64_t total) {
    return maxScore * static_cast<double>(picks) / (static_cast<double>(total) + 1);
}

bool QueryMemoryScores::elevates(std::int64_t picks, std::int64_t total) {
    return picks >= minPicksForExact && static_cast<double>(picks) >= exactShare * static_cast<double>(total);
}

std::int64_t QueryMemoryScores::addPicks(std::int64_t total, std::int64_t picks) {
    return picks > std::numeric_limits<std::int64_t>::max() - total ? std::numeric_limits<std::int64_t>::max()
                                                                    : total + picks;
}

LearningScores LearningModel::scores(std::span<const ItemRef> items, std::span<const double> priors,
                                     const UsageContext& context, Date now) const {
    std::vector<std::string> keys;
    keys.reserve(items.size());
    for (const auto& item : items) keys.push_back(item.storageKey());
    const ItemKeys itemKeys(std::move(keys));
    return ItemLearning(*this, itemKeys).scores(priors, context, now);
}

QueryMemoryScores LearningModel::queryMemory(std::string_view query) const {
    auto memory = queries_.find(TextNormalizer::normalize(query));
    if (memory == queries_.end()) return QueryMemoryScores::empty();
    QueryMemoryScores scores;
    for (const auto& [key, picks] : memory->second.picks) {
        scores.picks.emplace(key, picks);
        scores.total = QueryMemoryScores::addPicks(scores.total, picks);
    }
    return scores;
}

const LearningModel::QueryMemory* LearningModel::queryMemory(std::string_view query, Tokenizer& words,
                                                             std::string& key) const {
    TextNormalizer::normalize(query, words, key);
    auto memory = queries_.find(std::string_view(key));
    return memory == queries_.end() ? nullptr : &memory->second;
}

}  // namespace vexmoor
