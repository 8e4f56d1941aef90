#pragma once

#include "PaletteCore/Model/ContextSnapshot.hpp"
#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Search/RankingContext.hpp"
#include "PaletteCore/Support/ISODate.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

// The selection, window and track of a run. Usage is counted per bucket,
// keyed by texts such as "audio|project|*" where "*" is an unknown kind.
struct UsageContext {
    SelectionKind selection = SelectionKind::unknown;
    WindowKind window = WindowKind::unknown;
    TrackKind track = TrackKind::unknown;

    static constexpr std::string_view wildcard = "*";
    static constexpr std::string_view globalBucket = "*|*|*";
    static const UsageContext& unknown();

    // Drops the transport state.
    static UsageContext from(const RankingContext& context);

    std::string key() const;
    std::string description() const { return key(); }
    static std::string key(SelectionKind selection, WindowKind window, TrackKind track);
    // Each piece is "*", the raw value "unknown", or another raw value of
    // its kind; exactly three pieces.
    static std::optional<UsageContext> fromKey(std::string_view key);

    // The full key, then the key with the track unknown when the track is
    // known: the buckets where an item counts as observed in this context.
    std::vector<std::string> specificBuckets() const;
    // Where an event in this context is counted, most specific first, each
    // key once, always ending with the global bucket.
    std::vector<std::string> bucketChain() const;
    // What scoring reads: with a known selection the global bucket is left
    // out, so scoring never falls back to context-free counts.
    std::vector<std::string> scoringChain() const;

    friend bool operator==(const UsageContext&, const UsageContext&) = default;
};

// One executed item.
struct UsageEvent {
    std::int64_t seq = 0;  // the model's number for the event
    Date t;
    ItemRef item;
    UsageContext ctx;
    std::optional<ItemRef> prev;  // the item run just before, as a sequence
    std::optional<std::string> query;

    friend bool operator==(const UsageEvent&, const UsageEvent&) = default;
};

// The codec of the lines of the usage log (usage-events.jsonl). The file
// itself, with its header and trimming, belongs to the storage layer.
struct UsageLog {
    static constexpr std::size_t maxEvents = 20000;

    // One JSON object and a line feed; throws EncodingError.
    static std::string line(const UsageEvent& event);
    // Every line that decodes, in file order; the header and damaged lines
    // are skipped without a word.
    static std::vector<UsageEvent> events(std::string_view bytes);
    // The last `limit` events.
    static std::vector<UsageEvent> trimmed(std::vector<UsageEvent> events, std::size_t limit);
};

// The key as a JSON string.
template <>
struct JSONCodec<UsageContext> {
    static Json encode(const UsageContext& context);
    static UsageContext decode(const Json& json);
};

// "t" is seconds since 1970 as a number, whatever other documents use.
template <>
struct JSONCodec<UsageEvent> {
    static Json encode(const UsageEvent& event);
    static UsageEvent decode(const Json& json);
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::UsageContext> {
    std::size_t operator()(const vexmoor::UsageContext& context) const noexcept;
};

template <>
struct std::hash<vexmoor::UsageEvent> {
    std::size_t operator()(const vexmoor::UsageEvent& event) const;
};
