#include "PaletteCore/Learning/ItemLearning.hpp"

#include <cmath>

namespace vexmoor {

using Scoring = LearningModel::Scoring;

ItemLearning::ItemLearning(const LearningModel& model, const ItemKeys& items) : model_(&model), items_(&items) {
    const std::int64_t seq = model.seq();
    // The item that ran last gets none, even where it followed itself.
    if (const auto& last = model.lastEvent()) {
        auto successors = model.sequences().find(last->item);
        if (successors != model.sequences().end() && !successors->second.empty()) {
            double total = 0;
            for (const auto& [item, counter] : successors->second) total += counter.decayed(seq);
            for (const auto& [item, counter] : successors->second) {
                if (unicode::equal(item, last->item)) continue;
                const double p = counter.decayed(seq) / (total + 1);
                const double score = Scoring::sequenceScale * p / (p + Scoring::sequenceHalfPoint);
                items.forEach(item, [&](std::int32_t i) { successors_.emplace_back(i, score); });
            }
        }
    }
    for (const auto& [item, run] : model.lastRuns()) {
        const std::int64_t milliseconds = run.milliseconds;
        items.forEach(item, [&](std::int32_t i) { lastRuns_.emplace_back(i, milliseconds); });
    }
}

const ItemLearning::Bucket* ItemLearning::bucket(const std::string& key) {
    auto [entry, isNew] = buckets_.try_emplace(key);
    if (isNew) {
        auto counters = model_->buckets().find(key);
        if (counters != model_->buckets().end() && !counters->second.empty()) {
            const std::int64_t seq = model_->seq();
            Bucket& made = entry->second.emplace();
            for (const auto& [item, counter] : counters->second) made.total += counter.decayed(seq);
            made.distinct = static_cast<double>(counters->second.size());
            for (const auto& [item, counter] : counters->second) {
                const double strength = counter.decayed(seq);
                items_->forEach(item, [&](std::int32_t i) { made.hits.emplace_back(i, strength); });
            }
        }
    }
    return entry->second ? &*entry->second : nullptr;
}

std::vector<double> ItemLearning::contextual(std::span<const double> priors, const UsageContext& context) {
    const std::size_t n = items_->size();
    std::vector<double> share(n);
    if (n == 0) return share;
    // From the prior estimate, each bucket from the most general to the
    // most specific pulls the item's share toward what it counted,
    // weighted by the bucket's distinct count.
    double priorSum = 0;
    for (double prior : priors) priorSum += prior;
    const double itemCount = static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A missing prior counts as none rather than reading past the list.
        const double prior = i < priors.size() ? priors[i] : 0.0;
        share[i] = priorSum > 0 ? Scoring::priorShare * prior / priorSum + (1 - Scoring::priorShare) / itemCount
                                : 1 / itemCount;
    }
    const auto chain = context.scoringChain();
    std::vector<double> hits(n, 0.0);
    for (auto key = chain.rbegin(); key != chain.rend(); ++key) {
        const Bucket* b = bucket(*key);
        if (!b) continue;
        for (const auto& [i, strength] : b->hits) hits[static_cast<std::size_t>(i)] = strength;
        const double total = b->total;
        const double distinct = b->distinct;
        for (std::size_t i = 0; i < n; ++i) share[i] = (share[i] * distinct + hits[i]) / (total + distinct);
        for (const auto& [i, strength] : b->hits) hits[static_cast<std::size_t>(i)] = 0;
    }
    for (double& s : share) s = Scoring::contextScale * s / (s + Scoring::contextHalfPoint);
    return share;
}

std::vector<double> ItemLearning::sequence(Date now) const {
    std::vector<double> out(items_->size(), 0.0);
    const auto& last = model_->lastEvent();
    if (!last || !LearningModel::withinSequenceWindow(millisecondsSince1970(now), last->milliseconds)) return out;
    for (const auto& [i, score] : successors_) out[static_cast<std::size_t>(i)] = score;
    return out;
}

std::vector<double> ItemLearning::recency(Date now) const {
    std::vector<double> out(items_->size(), 0.0);
    const std::int64_t nowMs = millisecondsSince1970(now);
    for (const auto& [i, milliseconds] : lastRuns_) {
        // In doubles: exact for real times, and no overflow for odd ones. A
        // run stamped after now counts as just now.
        const double age = (static_cast<double>(nowMs) - static_cast<double>(milliseconds)) / 1000;
        out[static_cast<std::size_t>(i)] =
            age >= 0 ? Scoring::recencyScale * std::pow(2.0, -age / Scoring::recencyHalfLife) : Scoring::recencyScale;
    }
    return out;
}

LearningScores ItemLearning::scores(std::span<const double> priors, const UsageContext& context, Date now) {
    return {.contextual = contextual(priors, context), .sequence = sequence(now), .recency = recency(now)};
}

}  // namespace vexmoor
