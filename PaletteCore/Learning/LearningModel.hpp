#pragma once

#include "PaletteCore/Learning/LearningScores.hpp"
#include "PaletteCore/Learning/UsageEvent.hpp"
#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Search/TextNormalizer.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/ISODate.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

// What the user runs, per context bucket, per predecessor, per typed query
// prefix, with the last run of every item. Time inside the model is counted
// in event numbers: counters halve every 500 events and the model prunes
// itself every 500 events. Items are keyed by their storage keys; keys are
// ordered and compared canonically, so every order below is total and
// independent of how a key was spelled.
//
// A plain value; not thread safe, copies are independent.
class LearningModel {
public:
    // A strength that decays with event numbers; rebased only when bumped.
    struct Counter {
        double value = 0;        // strength as of `seq`
        std::int64_t seq = 0;    // event number of the last bump
        std::int64_t count = 0;  // bumps since creation; never decays

        // The strength at a later event number.
        double decayed(std::int64_t target) const;

        friend bool operator==(const Counter&, const Counter&) = default;
    };

    template <class V>
    using KeyedMap = std::map<std::string, V, unicode::CanonicalLess>;
    using CounterMap = KeyedMap<Counter>;

    struct QueryMemory {
        std::int64_t lastSeq = 0;  // event number of the last pick
        KeyedMap<std::int64_t> picks;
        friend bool operator==(const QueryMemory&, const QueryMemory&) = default;
    };

    struct LastRun {
        std::int64_t seq = 0;
        std::int64_t milliseconds = 0;  // since 1970
        Date date() const { return dateFromMillisecondsSince1970(milliseconds); }
        friend bool operator==(const LastRun&, const LastRun&) = default;
    };

    struct LastEvent {
        std::string item;  // storage key
        std::int64_t seq = 0;
        std::int64_t milliseconds = 0;
        Date date() const { return dateFromMillisecondsSince1970(milliseconds); }
        friend bool operator==(const LastEvent&, const LastEvent&) = default;
    };

    struct Limits {
        static constexpr double halfLife = 500.0;         // events
        static constexpr std::size_t maxSuccessors = 20;  // per previous item, at every record
        static constexpr double sequenceWindow = 300.0;   // seconds
        static constexpr std::int64_t sequenceWindowMs = 300'000;
        static constexpr std::size_t minQueryLength = 2;  // characters
        // Longer than any Cubase command name (88 characters), so a pasted
        // title is still remembered; prefixes past it are not, which keeps
        // a pasted page from storing the square of its length.
        static constexpr std::size_t maxQueryLength = 100;  // characters
        static constexpr std::size_t maxQueryKeys = 2000;
        static constexpr double pruneBelow = 0.05;
        static constexpr std::size_t maxPerBucket = 300;
        static constexpr std::size_t maxEntries = 20000;  // bucket counters in all
        static constexpr std::int64_t pruneInterval = 500;
    };

    struct Scoring {
        static constexpr double contextScale = 10;
        static constexpr double contextHalfPoint = 0.02;
        static constexpr double priorShare = 0.9;
        static constexpr double sequenceScale = 6;
        static constexpr double sequenceHalfPoint = 0.15;
        static constexpr double recencyScale = 4;
        static constexpr double recencyHalfLife = 1800;  // seconds
    };

    // The snapshot's format.
    static constexpr std::int64_t schema = 1;
    static constexpr std::int64_t version = 1;
    class SnapshotError;

    LearningModel() = default;
    // Records the events in order.
    explicit LearningModel(std::span<const UsageEvent> events);

    // usage.json. Throws SnapshotError for another schema or version,
    // DecodingError for anything unreadable; nothing partial comes back.
    static LearningModel fromSnapshot(std::string_view data);
    std::string snapshotData() const;

    // Event numbers come from the caller: the model's `seq` + 1 for a new run.
    void record(const UsageEvent& event);
    // Drops weak counters and caps the sizes; `record` calls it every 500 events.
    void prune();

    // Global-bucket items, strongest first; keys that name no item are skipped.
    std::vector<ItemRef> mostUsed(std::size_t limit) const;
    // Most recent first.
    std::vector<ItemRef> recentItems(std::size_t limit) const;
    std::int64_t executions(const ItemRef& item, std::string_view bucket) const;
    double count(const ItemRef& item, std::string_view bucket) const;
    std::optional<LastRun> lastRun(const ItemRef& item) const;

    // The `limit` strongest at event `at`; equal strengths by key ascending.
    static CounterMap keepingStrongest(const CounterMap& counters, std::size_t limit, std::int64_t at);
    // Normalized prefixes of 2 to 100 characters, none ending in a blank.
    static std::vector<std::string> queryPrefixes(std::string_view query);

    // The three learned scores of every item. `priors` holds one weight per
    // item (cold start plus positive context points); `context` is the
    // ranking context's usage context.
    // ItemLearning gives the same for a list scored again and again.
    LearningScores scores(std::span<const ItemRef> items, std::span<const double> priors, const UsageContext& context,
                          Date now) const;
    QueryMemoryScores queryMemory(std::string_view query) const;
    // What is stored for the query, without copying it; nullptr for
    // nothing. The query is normalized into `key` with `words`, whose
    // buffers the caller keeps for the next query.
    const QueryMemory* queryMemory(std::string_view query, Tokenizer& words, std::string& key) const;

    std::int64_t seq() const { return seq_; }
    const KeyedMap<CounterMap>& buckets() const { return buckets_; }
    const KeyedMap<CounterMap>& sequences() const { return sequences_; }
    const KeyedMap<QueryMemory>& queries() const { return queries_; }
    const KeyedMap<LastRun>& lastRuns() const { return lastRuns_; }
    const std::set<std::string, unicode::CanonicalLess>& usedCategories() const { return usedCategories_; }
    const std::optional<LastEvent>& lastEvent() const { return lastEvent_; }

    friend bool operator==(const LearningModel&, const LearningModel&) = default;

private:
    friend struct JSONCodec<LearningModel>;
    friend struct std::hash<LearningModel>;
    friend class ItemLearning;

    static void bump(CounterMap& counters, const std::string& key, std::int64_t at);
    // later − earlier ≤ the sequence window, a negative gap included,
    // without overflow for any stored values.
    static bool withinSequenceWindow(std::int64_t laterMs, std::int64_t earlierMs);
    void pruneBuckets();
    void pruneQueries();

    std::int64_t seq_ = 0;
    KeyedMap<CounterMap> buckets_;
    KeyedMap<CounterMap> sequences_;
    KeyedMap<QueryMemory> queries_;
    KeyedMap<LastRun> lastRuns_;
    std::set<std::string, unicode::CanonicalLess> usedCategories_;
    std::optional<LastEvent> lastEvent_;
    std::int64_t lastPruneSeq_ = 0;
};

// A snapshot of another format: the model is rebuilt from the usage log.
class LearningModel::SnapshotError : public std::runtime_error {
public:
    enum class Kind { incompatible };

    SnapshotError(std::int64_t schema, std::int64_t version);

    Kind kind() const noexcept { return Kind::incompatible; }
    std::int64_t schema() const noexcept { return schema_; }
    std::int64_t version() const noexcept { return version_; }

    friend bool operator==(const SnapshotError& a, const SnapshotError& b) {
        return a.schema_ == b.schema_ && a.version_ == b.version_;
    }

private:
    std::int64_t schema_;
    std::int64_t version_;
};

// A counter is the array [value, seq, count].
template <>
struct JSONCodec<LearningModel::Counter> {
    static Json encode(const LearningModel::Counter& counter);
    static LearningModel::Counter decode(const Json& json);
};
template <>
struct JSONCodec<LearningModel::QueryMemory> {
    static Json encode(const LearningModel::QueryMemory& memory);
    static LearningModel::QueryMemory decode(const Json& json);
};
template <>
struct JSONCodec<LearningModel::LastRun> {
    static Json encode(const LearningModel::LastRun& run);
    static LearningModel::LastRun decode(const Json& json);
};
template <>
struct JSONCodec<LearningModel::LastEvent> {
    static Json encode(const LearningModel::LastEvent& event);
    static LearningModel::LastEvent decode(const Json& json);
};
template <>
struct JSONCodec<LearningModel> {
    static Json encode(const LearningModel& model);
    static LearningModel decode(const Json& json);
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::LearningModel::Counter, c, c.value, c.seq, c.count);
VEXMOOR_HASH_FIELDS(vexmoor::LearningModel::QueryMemory, q, q.lastSeq, q.picks);
VEXMOOR_HASH_FIELDS(vexmoor::LearningModel::LastRun, r, r.seq, r.milliseconds);
VEXMOOR_HASH_FIELDS(vexmoor::LearningModel::LastEvent, e, e.item, e.seq, e.milliseconds);
VEXMOOR_HASH_FIELDS(vexmoor::LearningModel, m, m.seq_, m.buckets_, m.sequences_, m.queries_, m.lastRuns_,
                    m.usedCategories_, m.lastEvent_, m.lastPruneSeq_);
