#include "PaletteCore/Learning/LearningModel.hpp"

#include "PaletteCore/Search/TextNormalizer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_set>

namespace vexmoor {
namespace {

// Counts that a hand-edited snapshot might hold near the top of the range
// must not wrap.
std::int64_t incremented(std::int64_t value) {
    return value == std::numeric_limits<std::int64_t>::max() ? value : value + 1;
}

template <class Iterator>
struct Ranked {
    double strength;
    std::size_t position;  // in key order
    Iterator entry;
};

// Stronger first, equal strengths by key ascending (map order).
template <class Iterator>
bool stronger(const Ranked<Iterator>& a, const Ranked<Iterator>& b) {
    if (a.strength != b.strength) return a.strength > b.strength;
    return a.position < b.position;
}

template <class Map>
std::vector<Ranked<typename Map::const_iterator>> rankedByStrength(const Map& counters, std::int64_t at) {
    std::vector<Ranked<typename Map::const_iterator>> ranked;
    ranked.reserve(counters.size());
    std::size_t position = 0;
    for (auto it = counters.begin(); it != counters.end(); ++it)
        ranked.push_back({it->second.decayed(at), position++, it});
    return ranked;
}

std::vector<ItemRef> itemsFromKeys(const std::vector<std::string_view>& keys) {
    std::vector<ItemRef> items;
    items.reserve(keys.size());
    for (auto key : keys)
        if (auto item = ItemRef::fromStorageKey(key)) items.push_back(std::move(*item));
    return items;
}

}  // namespace

double LearningModel::Counter::decayed(std::int64_t target) const {
    if (target <= seq) return value;
    // Exact in unsigned arithmetic for any two stored numbers.
    const auto gap = static_cast<double>(static_cast<std::uint64_t>(target) - static_cast<std::uint64_t>(seq));
    return value * std::pow(2.0, gap / -Limits::halfLife);
}

LearningModel::LearningModel(std::span<const UsageEvent> events) {
    for (const auto& event : events) record(event);
}

void LearningModel::bump(CounterMap& counters, const std::string& key, std::int64_t at) {
    auto [it, inserted] = counters.try_emplace(key, Counter{.value = 1.0, .seq = at, .count = 1});
    if (inserted) return;
    Counter& counter = it->second;
    counter.value = counter.decayed(at) + 1;
    counter.seq = at;
    counter.count = incremented(counter.count);
}

bool LearningModel::withinSequenceWindow(std::int64_t laterMs, std::int64_t earlierMs) {
    std::int64_t gap = 0;
    if (__builtin_sub_overflow(laterMs, earlierMs, &gap)) return laterMs < earlierMs;
    return gap <= Limits::sequenceWindowMs;
}

void LearningModel::record(const UsageEvent& event) {
    const std::int64_t ms = millisecondsSince1970(event.t);
    const std::string itemKey = event.item.storageKey();

    for (const auto& bucket : event.ctx.bucketChain()) bump(buckets_[bucket], itemKey, event.seq);

    if (const CommandKey* command = event.item.commandKey()) usedCategories_.insert(command->category);

    // Reads the previous item's last run before this event replaces it, so
    // an item run twice within the window follows itself.
    if (event.prev) {
        const std::string prevKey = event.prev->storageKey();
        auto last = lastRuns_.find(prevKey);
        if (last != lastRuns_.end() && withinSequenceWindow(ms, last->second.milliseconds)) {
            CounterMap& successors = sequences_[prevKey];
            bump(successors, itemKey, event.seq);
            if (successors.size() > Limits::maxSuccessors)
                successors = keepingStrongest(successors, Limits::maxSuccessors, event.seq);
        }
    }

    if (event.query) {
        for (const auto& prefix : queryPrefixes(*event.query)) {
            QueryMemory& memory = queries_[prefix];
            memory.lastSeq = event.seq;
            auto& picks = memory.picks[itemKey];
            picks = incremented(picks);
        }
    }

    lastRuns_[itemKey] = LastRun{.seq = event.seq, .milliseconds = ms};
    lastEvent_ = LastEvent{.item = itemKey, .seq = event.seq, .milliseconds = ms};
    seq_ = std::max(seq_, event.seq);

    if (lastPruneSeq_ / Limits::pruneInterval < event.seq / Limits::pruneInterval) {
        prune();
        lastPruneSeq_ = event.seq;
    }
}

LearningModel::CounterMap LearningModel::keepingStrongest(const CounterMap& counters, std::size_t limit,
                                                          std::int64_t at) {
    if (counters.size() <= limit) return counters;
    auto ranked = rankedByStrength(counters, at);
    const auto end = ranked.begin() + static_cast<std::ptrdiff_t>(limit);
    std::nth_element(ranked.begin(), end, ranked.end(), stronger<CounterMap::const_iterator>);
    // Back into key order, so every insertion goes at the end.
    std::sort(ranked.begin(), end, [](const auto& a, const auto& b) { return a.position < b.position; });
    CounterMap kept;
    for (auto it = ranked.begin(); it != end; ++it) kept.emplace_hint(kept.end(), it->entry->first, it->entry->second);
    return kept;
}

void LearningModel::prune() {
    pruneBuckets();

    for (auto it = sequences_.begin(); it != sequences_.end();) {
        std::erase_if(it->second, [&](const auto& entry) { return entry.second.decayed(seq_) < Limits::pruneBelow; });
        it = it->second.empty() ? sequences_.erase(it) : std::next(it);
    }

    pruneQueries();

    std::unordered_set<std::string_view, unicode::CanonicalHash, unicode::CanonicalEqual> counted;
    for (const auto& [bucket, counters] : buckets_)
        for (const auto& [item, counter] : counters) counted.insert(item);
    std::erase_if(lastRuns_, [&](const auto& entry) { return !counted.contains(entry.first); });
}

void LearningModel::pruneBuckets() {
    std::size_t total = 0;
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        CounterMap& counters = it->second;
        std::erase_if(counters, [&](const auto& entry) { return entry.second.decayed(seq_) < Limits::pruneBelow; });
        if (counters.size() > Limits::maxPerBucket) counters = keepingStrongest(counters, Limits::maxPerBucket, seq_);
        total += counters.size();
        it = counters.empty() ? buckets_.erase(it) : std::next(it);
    }
    if (total <= Limits::maxEntries) return;

    // The weakest counters of all buckets go; equal strengths go by bucket
    // key descending, then item key descending (the exact reverse of the
    // strength order extended to buckets).
    struct Entry {
        double strength;
        std::size_t bucketPosition, itemPosition;
        KeyedMap<CounterMap>::iterator bucket;
        CounterMap::iterator counter;
    };
    std::vector<Entry> entries;
    entries.reserve(total);
    std::size_t bucketPosition = 0;
    for (auto bucket = buckets_.begin(); bucket != buckets_.end(); ++bucket, ++bucketPosition) {
        std::size_t itemPosition = 0;
        for (auto counter = bucket->second.begin(); counter != bucket->second.end(); ++counter)
            entries.push_back({counter->second.decayed(seq_), bucketPosition, itemPosition++, bucket, counter});
    }
    const auto weaker = [](const Entry& a, const Entry& b) {
        if (a.strength != b.strength) return a.strength < b.strength;
        if (a.bucketPosition != b.bucketPosition) return a.bucketPosition > b.bucketPosition;
        return a.itemPosition > b.itemPosition;
    };
    const auto cut = entries.begin() + static_cast<std::ptrdiff_t>(total - Limits::maxEntries);
    std::nth_element(entries.begin(), cut, entries.end(), weaker);
    for (auto it = entries.begin(); it != cut; ++it) it->bucket->second.erase(it->counter);
    std::erase_if(buckets_, [](const auto& entry) { return entry.second.empty(); });
}

void LearningModel::pruneQueries() {
    if (queries_.size() <= Limits::maxQueryKeys) return;
    struct Entry {
        std::int64_t lastSeq;
        std::size_t position;
        KeyedMap<QueryMemory>::iterator query;
    };
    std::vector<Entry> entries;
    entries.reserve(queries_.size());
    std::size_t position = 0;
    for (auto it = queries_.begin(); it != queries_.end(); ++it)
        entries.push_back({it->second.lastSeq, position++, it});
    // Latest first, equal numbers by prefix ascending; the rest go.
    const auto keptFirst = [](const Entry& a, const Entry& b) {
        if (a.lastSeq != b.lastSeq) return a.lastSeq > b.lastSeq;
        return a.position < b.position;
    };
    const auto cut = entries.begin() + static_cast<std::ptrdiff_t>(Limits::maxQueryKeys);
    std::nth_element(entries.begin(), cut, entries.end(), keptFirst);
    for (auto it = cut; it != entries.end(); ++it) queries_.erase(it->query);
}

std::vector<ItemRef> LearningModel::mostUsed(std::size_t limit) const {
    auto global = buckets_.find(UsageContext::globalBucket);
    if (global == buckets_.end() || limit == 0) return {};
    auto ranked = rankedByStrength(global->second, seq_);
    const auto end = ranked.begin() + static_cast<std::ptrdiff_t>(std::min(limit, ranked.size()));
    std::partial_sort(ranked.begin(), end, ranked.end(), stronger<CounterMap::const_iterator>);
    std::vector<std::string_view> keys;
    for (auto it = ranked.begin(); it != end; ++it) keys.push_back(it->entry->first);
    return itemsFromKeys(keys);
}

std::vector<ItemRef> LearningModel::recentItems(std::size_t limit) const {
    struct Entry {
        std::int64_t seq;
        std::size_t position;
        std::string_view key;
    };
    std::vector<Entry> entries;
    entries.reserve(lastRuns_.size());
    std::size_t position = 0;
    for (const auto& [key, run] : lastRuns_) entries.push_back({run.seq, position++, key});
    const auto end = entries.begin() + static_cast<std::ptrdiff_t>(std::min(limit, entries.size()));
    std::partial_sort(entries.begin(), end, entries.end(), [](const Entry& a, const Entry& b) {
        if (a.seq != b.seq) return a.seq > b.seq;
        return a.position < b.position;
    });
    std::vector<std::string_view> keys;
    for (auto it = entries.begin(); it != end; ++it) keys.push_back(it->key);
    return itemsFromKeys(keys);
}

std::int64_t LearningModel::executions(const ItemRef& item, std::string_view bucket) const {
    auto b = buckets_.find(bucket);
    if (b == buckets_.end()) return 0;
    auto counter = b->second.find(item.storageKey());
    return counter == b->second.end() ? 0 : counter->second.count;
}

double LearningModel::count(const ItemRef& item, std::string_view bucket) const {
    auto b = buckets_.find(bucket);
    if (b == buckets_.end()) return 0;
    auto counter = b->second.find(item.storageKey());
    return counter == b->second.end() ? 0 : counter->second.decayed(seq_);
}

std::optional<LearningModel::LastRun> LearningModel::lastRun(const ItemRef& item) const {
    auto it = lastRuns_.find(item.storageKey());
    if (it == lastRuns_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> LearningModel::queryPrefixes(std::string_view query) {
    const std::string normalized = TextNormalizer::normalize(query);
    std::vector<std::string> prefixes;
    unicode::GraphemeCursor cursor(normalized);
    unicode::Grapheme character;
    std::size_t length = 0;
    while (length < Limits::maxQueryLength && cursor.next(character)) {
        ++length;
        if (length < Limits::minQueryLength || character.text == " ") continue;
        prefixes.emplace_back(normalized.substr(0, character.byteOffset + character.text.size()));
    }
    return prefixes;
}

LearningModel::SnapshotError::SnapshotError(std::int64_t schema, std::int64_t version)
    : std::runtime_error("learning snapshot of schema " + std::to_string(schema) + " version " +
                         std::to_string(version) + " is not readable"),
      schema_(schema),
      version_(version) {}

}  // namespace vexmoor
