#include "PaletteCore/Learning/LearningScores.hpp"

#include "PaletteCore/Learning/LearningModel.hpp"
#include "PaletteCore/Search/TextNormalizer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexmoor {

double LearningScores::total(std::size_t i) const {
    return std::min(contextual[i] + sequence[i] + recency[i], maxTotal);
}

const QueryMemoryScores& QueryMemoryScores::empty() {
    static const QueryMemoryScores scores;
    return scores;
}

double QueryMemoryScores::score(const ItemRef& item) const {
    auto it = picks.find(item.storageKey());
    if (it == picks.end()) return 0;
    return maxScore * static_cast<double>(it->second) / (static_cast<double>(total) + 1);
}

bool QueryMemoryScores::elevates(const ItemRef& item) const {
    auto it = picks.find(item.storageKey());
    if (it == picks.end()) return false;
    return it->second >= minPicksForExact && static_cast<double>(it->second) >= exactShare * static_cast<double>(total);
}

namespace {

// One bucket of the scoring chain with its totals, computed once per call.
struct Level {
    const LearningModel::CounterMap* counters;
    double total;     // decayed strengths in key order
    double distinct;  // counters in the bucket
};

double decayedTotal(const LearningModel::CounterMap& counters, std::int64_t at) {
    double total = 0;
    for (const auto& [key, counter] : counters) total += counter.decayed(at);
    return total;
}

}  // namespace

LearningScores LearningModel::scores(std::span<const ItemRef> items, std::span<const double> priors,
                                     const UsageContext& context, Date now) const {
    const std::size_t n = items.size();
    LearningScores out{.contextual = std::vector<double>(n, 0.0),
                       .sequence = std::vector<double>(n, 0.0),
                       .recency = std::vector<double>(n, 0.0)};
    if (n == 0) return out;

    std::vector<std::string> keys;
    keys.reserve(n);
    for (const auto& item : items) keys.push_back(item.storageKey());

    // Contextual: from the prior estimate, each bucket from the most general
    // to the most specific pulls the item's share toward what it counted,
    // weighted by the bucket's distinct count.
    double priorSum = 0;
    for (double prior : priors) priorSum += prior;
    std::vector<Level> levels;
    const auto chain = context.scoringChain();
    for (auto key = chain.rbegin(); key != chain.rend(); ++key) {
        auto bucket = buckets_.find(*key);
        if (bucket == buckets_.end() || bucket->second.empty()) continue;
        levels.push_back(
            {&bucket->second, decayedTotal(bucket->second, seq_), static_cast<double>(bucket->second.size())});
    }
    const double itemCount = static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A missing prior counts as none rather than reading past the list.
        const double prior = i < priors.size() ? priors[i] : 0.0;
        double share = priorSum > 0 ? Scoring::priorShare * prior / priorSum + (1 - Scoring::priorShare) / itemCount
                                    : 1 / itemCount;
        for (const Level& level : levels) {
            auto counter = level.counters->find(keys[i]);
            const double hits = counter == level.counters->end() ? 0 : counter->second.decayed(seq_);
            share = (share * level.distinct + hits) / (level.total + level.distinct);
        }
        out.contextual[i] = Scoring::contextScale * share / (share + Scoring::contextHalfPoint);
    }

    const std::int64_t nowMs = millisecondsSince1970(now);

    // Sequence: only while the last run is recent.
    if (lastEvent_ && withinSequenceWindow(nowMs, lastEvent_->milliseconds)) {
        auto successors = sequences_.find(lastEvent_->item);
        if (successors != sequences_.end() && !successors->second.empty()) {
            const CounterMap& counters = successors->second;
            const double total = decayedTotal(counters, seq_);
            for (std::size_t i = 0; i < n; ++i) {
                if (unicode::equal(keys[i], lastEvent_->item)) continue;
                auto counter = counters.find(keys[i]);
                if (counter == counters.end()) continue;
                const double p = counter->second.decayed(seq_) / (total + 1);
                out.sequence[i] = Scoring::sequenceScale * p / (p + Scoring::sequenceHalfPoint);
            }
        }
    }

    // Recency: a run stamped after now counts as just now.
    for (std::size_t i = 0; i < n; ++i) {
        auto run = lastRuns_.find(keys[i]);
        if (run == lastRuns_.end()) continue;
        // In doubles: exact for real times, and no overflow for odd ones.
        const double age = (static_cast<double>(nowMs) - static_cast<double>(run->second.milliseconds)) / 1000;
        out.recency[i] =
            age >= 0 ? Scoring::recencyScale * std::pow(2.0, -age / Scoring::recencyHalfLife) : Scoring::recencyScale;
    }
    return out;
}

QueryMemoryScores LearningModel::queryMemory(std::string_view query) const {
    auto memory = queries_.find(TextNormalizer::normalize(query));
    if (memory == queries_.end()) return QueryMemoryScores::empty();
    QueryMemoryScores scores;
    for (const auto& [key, picks] : memory->second.picks) {
        scores.picks.emplace(key, picks);
        // Saturates: stored counts are taken as they are.
        scores.total = picks > std::numeric_limits<std::int64_t>::max() - scores.total
                           ? std::numeric_limits<std::int64_t>::max()
                           : scores.total + picks;
    }
    return scores;
}

}  // namespace vexmoor
