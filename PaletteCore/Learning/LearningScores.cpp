#include "PaletteCore/Learning/LearningScores.hpp"

#include "PaletteCore/Learning/LearningModel.hpp"
#include "PaletteCore/Search/TextNormalizer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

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

// The positions of the items by storage key, so that each map of the model
// is walked once instead of being searched once per item.
class ItemPositions {
public:
    explicit ItemPositions(std::span<const std::string> keys) : next_(keys.size(), none) {
        first_.reserve(keys.size());
        for (std::size_t i = keys.size(); i-- > 0;) {
            auto [it, inserted] = first_.try_emplace(keys[i], i);
            if (!inserted) {
                next_[i] = it->second;
                it->second = i;
            }
        }
    }

    // Every position whose key is `key`, ascending.
    template <class F>
    void forEach(std::string_view key, F&& body) const {
        auto it = first_.find(key);
        if (it == first_.end()) return;
        for (std::size_t i = it->second; i != none; i = next_[i]) body(i);
    }

private:
    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::unordered_map<std::string_view, std::size_t, unicode::CanonicalHash, unicode::CanonicalEqual> first_;
    std::vector<std::size_t> next_;  // the next position with the same key
};

}  // namespace

LearningScores LearningModel::scores(std::span<const ItemRef> items, std::span<const double> priors,
                                     const UsageContext& context, Date now) const {
    std::vector<std::string> keys;
    keys.reserve(items.size());
    for (const auto& item : items) keys.push_back(item.storageKey());
    return scoresOfKeys(keys, priors, context, now);
}

LearningScores LearningModel::scoresOfKeys(std::span<const std::string> keys, std::span<const double> priors,
                                           const UsageContext& context, Date now) const {
    const std::size_t n = keys.size();
    LearningScores out{.contextual = std::vector<double>(n, 0.0),
                       .sequence = std::vector<double>(n, 0.0),
                       .recency = std::vector<double>(n, 0.0)};
    if (n == 0) return out;

    const ItemPositions positions(keys);

    // Contextual: from the prior estimate, each bucket from the most general
    // to the most specific pulls the item's share toward what it counted,
    // weighted by the bucket's distinct count.
    double priorSum = 0;
    for (double prior : priors) priorSum += prior;
    const double itemCount = static_cast<double>(n);
    std::vector<double> share(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A missing prior counts as none rather than reading past the list.
        const double prior = i < priors.size() ? priors[i] : 0.0;
        share[i] = priorSum > 0 ? Scoring::priorShare * prior / priorSum + (1 - Scoring::priorShare) / itemCount
                                : 1 / itemCount;
    }
    const auto chain = context.scoringChain();
    std::vector<double> hits(n);
    for (auto key = chain.rbegin(); key != chain.rend(); ++key) {
        auto bucket = buckets_.find(*key);
        if (bucket == buckets_.end() || bucket->second.empty()) continue;
        const double total = decayedTotal(bucket->second, seq_);
        const auto distinct = static_cast<double>(bucket->second.size());
        std::fill(hits.begin(), hits.end(), 0.0);
        for (const auto& [item, counter] : bucket->second) {
            const double strength = counter.decayed(seq_);
            positions.forEach(item, [&](std::size_t i) { hits[i] = strength; });
        }
        for (std::size_t i = 0; i < n; ++i) share[i] = (share[i] * distinct + hits[i]) / (total + distinct);
    }
    for (std::size_t i = 0; i < n; ++i)
        out.contextual[i] = Scoring::contextScale * share[i] / (share[i] + Scoring::contextHalfPoint);

    const std::int64_t nowMs = millisecondsSince1970(now);

    // Sequence: only while the last run is recent; the item that ran last
    // gets none, even where it followed itself.
    if (lastEvent_ && withinSequenceWindow(nowMs, lastEvent_->milliseconds)) {
        auto successors = sequences_.find(lastEvent_->item);
        if (successors != sequences_.end() && !successors->second.empty()) {
            const double total = decayedTotal(successors->second, seq_);
            for (const auto& [item, counter] : successors->second) {
                if (unicode::equal(item, lastEvent_->item)) continue;
                const double p = counter.decayed(seq_) / (total + 1);
                const double score = Scoring::sequenceScale * p / (p + Scoring::sequenceHalfPoint);
                positions.forEach(item, [&](std::size_t i) { out.sequence[i] = score; });
            }
        }
    }

    // Recency: a run stamped after now counts as just now.
    for (const auto& [item, run] : lastRuns_) {
        // In doubles: exact for real times, and no overflow for odd ones.
        const double age = (static_cast<double>(nowMs) - static_cast<double>(run.milliseconds)) / 1000;
        const double score =
            age >= 0 ? Scoring::recencyScale * std::pow(2.0, -age / Scoring::recencyHalfLife) : Scoring::recencyScale;
        positions.forEach(item, [&](std::size_t i) { out.recency[i] = score; });
    }
    return out;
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
