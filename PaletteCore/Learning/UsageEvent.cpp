#include "PaletteCore/Learning/UsageEvent.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <algorithm>

namespace vexmoor {
namespace {

template <class E>
std::string_view component(E value) {
    return value == E::unknown ? UsageContext::wildcard : toString(value);
}

template <class E>
std::optional<E> parseComponent(std::string_view piece) {
    if (piece == UsageContext::wildcard) return E::unknown;
    return fromString<E>(piece);
}

}  // namespace

const UsageContext& UsageContext::unknown() {
    static const UsageContext context;
    return context;
}

UsageContext UsageContext::from(const RankingContext& context) {
    return {.selection = context.selection, .window = context.window, .track = context.track};
}

std::string UsageContext::key(SelectionKind selection, WindowKind window, TrackKind track) {
    std::string out;
    out.reserve(32);
    out.append(component(selection)).append("|").append(component(window)).append("|").append(component(track));
    return out;
}

std::string UsageContext::key() const { return key(selection, window, track); }

std::optional<UsageContext> UsageContext::fromKey(std::string_view text) {
    const auto first = text.find('|');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = text.find('|', first + 1);
    if (second == std::string_view::npos || text.find('|', second + 1) != std::string_view::npos) return std::nullopt;
    auto selection = parseComponent<SelectionKind>(text.substr(0, first));
    auto window = parseComponent<WindowKind>(text.substr(first + 1, second - first - 1));
    auto track = parseComponent<TrackKind>(text.substr(second + 1));
    if (!selection || !window || !track) return std::nullopt;
    return UsageContext{.selection = *selection, .window = *window, .track = *track};
}

std::vector<std::string> UsageContext::specificBuckets() const {
    std::vector<std::string> keys = {key()};
    if (track != TrackKind::unknown) keys.push_back(key(selection, window, TrackKind::unknown));
    return keys;
}

std::vector<std::string> UsageContext::bucketChain() const {
    std::vector<std::string> keys;
    for (std::string candidate : {key(), key(selection, window, TrackKind::unknown),
                                  key(selection, WindowKind::unknown, TrackKind::unknown), std::string(globalBucket)})
        if (std::find(keys.begin(), keys.end(), candidate) == keys.end()) keys.push_back(std::move(candidate));
    return keys;
}

std::vector<std::string> UsageContext::scoringChain() const {
    std::vector<std::string> keys = bucketChain();
    if (selection != SelectionKind::unknown && keys.size() > 1) keys.pop_back();
    return keys;
}

Json JSONCodec<UsageContext>::encode(const UsageContext& context) {
    return context.key();
}

UsageContext JSONCodec<UsageContext>::decode(const Json& json) {
    const auto text = fromJSON<std::string>(json);
    if (auto context = UsageContext::fromKey(text)) return *context;
    throw DecodingError(DecodingError::Kind::dataCorrupted, "Invalid usage context " + text);
}

Json JSONCodec<UsageEvent>::encode(const UsageEvent& event) {
    return JSONObjectWriter()
        .set("ctx", event.ctx)
        .set("item", event.item)
        .setOptional("prev", event.prev)
        .setOptional("query", event.query)
        .set("seq", event.seq)
        .set("t", secondsSince1970(event.t))
        .take();
}

UsageEvent JSONCodec<UsageEvent>::decode(const Json& json) {
    JSONObjectReader r(json);
    const double seconds = r.required<double>("t");
    const auto t = dateFromSecondsSince1970(seconds);
    if (!t)
        throw DecodingError(DecodingError::Kind::dataCorrupted,
                            "Parsed JSON number <" + r.json()["t"].dump() + "> does not fit in Date.", "t");
    return {.seq = r.required<std::int64_t>("seq"),
            .t = *t,
            .item = r.required<ItemRef>("item"),
            .ctx = r.required<UsageContext>("ctx"),
            .prev = r.optional<ItemRef>("prev"),
            .query = r.optional<std::string>("query")};
}

std::string UsageLog::line(const UsageEvent& event) {
    std::string text = writeJSONText(toJSON(event));
    text += '\n';
    return text;
}

std::vector<UsageEvent> UsageLog::events(std::string_view bytes) {
    std::vector<UsageEvent> out;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view piece = bytes.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        try {
            out.push_back(decodeJSONText<UsageEvent>(piece));
        } catch (const DecodingError&) {
            // the header line, a line cut short by a crash, an unknown item
        }
    }
    return out;
}

std::vector<UsageEvent> UsageLog::trimmed(std::vector<UsageEvent> events, std::size_t limit) {
    if (events.size() > limit) events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(limit));
    return events;
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::UsageContext>::operator()(const vexmoor::UsageContext& c) const noexcept {
    std::size_t seed = 0;
    vexmoor::hashAppend(seed, std::string_view(vexmoor::toString(c.selection)));
    vexmoor::hashAppend(seed, std::string_view(vexmoor::toString(c.window)));
    vexmoor::hashAppend(seed, std::string_view(vexmoor::toString(c.track)));
    return seed;
}

std::size_t std::hash<vexmoor::UsageEvent>::operator()(const vexmoor::UsageEvent& e) const {
    std::size_t seed = 0;
    vexmoor::hashAppend(seed, e.seq);
    vexmoor::hashAppend(seed, e.t.time_since_epoch().count());
    vexmoor::hashAppend(seed, e.item);
    vexmoor::hashAppend(seed, e.ctx);
    vexmoor::hashAppend(seed, e.prev.has_value());
    if (e.prev) vexmoor::hashAppend(seed, *e.prev);
    vexmoor::hashAppend(seed, e.query.has_value());
    if (e.query) vexmoor::hashAppend(seed, *e.query);
    return seed;
}
