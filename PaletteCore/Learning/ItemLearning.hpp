#pragma once

#include "PaletteCore/Learning/LearningModel.hpp"
#include "PaletteCore/Learning/LearningScores.hpp"
#include "PaletteCore/Learning/UsageEvent.hpp"
#include "PaletteCore/Search/ItemKeys.hpp"
#include "PaletteCore/Support/ISODate.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vexmoor {

// A learning model read by item number for one list of items: the counters
// of each bucket, the successors of the item run last and the last runs
// are turned into items and strengths once, so that scoring the list again
// (in another context, at another moment) neither looks a key up nor
// decays a counter. Gives exactly what LearningModel::scores gives.
//
// Holds the model and the keys by reference: both must outlive it. Buckets
// are read on first use; not thread safe.
class ItemLearning {
public:
    ItemLearning(const LearningModel& model, const ItemKeys& items);

    // All three parts, as LearningModel::scores.
    LearningScores scores(std::span<const double> priors, const UsageContext& context, Date now);
    // Use in the context, from one prior weight per item.
    std::vector<double> contextual(std::span<const double> priors, const UsageContext& context);
    // Following the item run last, while that run is recent at `now`.
    std::vector<double> sequence(Date now) const;
    // Ran lately, as of `now`.
    std::vector<double> recency(Date now) const;

    const LearningModel& model() const { return *model_; }
    const ItemKeys& items() const { return *items_; }

private:
    // A counter of a bucket that names an item: the item and the strength.
    using Hit = std::pair<std::int32_t, double>;
    struct Bucket {
        double total = 0;     // decayed strengths in key order
        double distinct = 0;  // counters in the bucket
        std::vector<Hit> hits;
    };

    // nullptr for a bucket the model lacks or holds empty.
    const Bucket* bucket(const std::string& key);

    const LearningModel* model_;
    const ItemKeys* items_;
    std::unordered_map<std::string, std::optional<Bucket>> buckets_;  // none: lacking or empty
    // Items following the last run, with their scores.
    std::vector<Hit> successors_;
    // Items with a last run, with its time in milliseconds since 1970.
    std::vector<std::pair<std::int32_t, std::int64_t>> lastRuns_;
};

}  // namespace vexmoor
