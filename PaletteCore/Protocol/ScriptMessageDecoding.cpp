#include "PaletteCore/Protocol/ScriptMessage.hpp"
#include "PaletteCore/Protocol/ScriptMessageError.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <type_traits>

namespace vexmoor {
namespace {

using Reader = JSONObjectReader;

// Record members read with a decoding function of their own; errors carry
// the key in their coding path like the reader's own members.
template <class Decode>
auto requiredMember(const Reader& r, std::string_view key, Decode decode) {
    const Json* value = r.find(key);
    // Missing or null: the reader throws its keyNotFound / valueNotFound.
    if (!value || value->is_null()) (void)r.required<Json>(key);
    try {
        return decode(*value);
    } catch (const DecodingError& e) {
        throw e.within(key);
    }
}

template <class Decode>
auto optionalMember(const Reader& r, std::string_view key, Decode decode)
    -> std::optional<std::invoke_result_t<Decode, const Json&>> {
    if (!r.has(key)) return std::nullopt;
    return requiredMember(r, key, decode);
}

// Every element must decode; none is ever skipped.
template <class Decode>
auto listOf(Decode decode) {
    return [decode](const Json& json) {
        if (!json.is_array()) jsondetail::typeMismatch("Array", json);
        std::vector<std::invoke_result_t<Decode, const Json&>> out;
        out.reserve(json.size());
        for (std::size_t i = 0; i < json.size(); ++i) {
            try {
                out.push_back(decode(json[i]));
            } catch (const DecodingError& e) {
                throw e.within("[" + std::to_string(i) + "]");
            }
        }
        return out;
    };
}

ScriptHello decodeHello(const Reader& r) {
    ScriptHello hello{
        .proto = r.optional<std::int64_t>("proto"),
        .scriptRev = r.optional<std::int64_t>("scriptRev"),
        .hash = r.optional<std::string>("hash"),
        .hot = r.optional<std::string>("hot"),
        .commands = r.optional<std::int64_t>("commands"),
        .maxId = r.optional<std::int64_t>("maxId"),
        .bankSize = r.optional<std::int64_t>("bankSize"),
        .insertSlots = r.optional<std::int64_t>("insertSlots"),
        .features = r.value<std::set<std::string>>("features", {}),
        .app = r.optional<std::string>("app"),
        .version = r.optional<std::string>("version"),
    };
    // The one tolerant field of the protocol: a bad list reads as empty.
    try {
        hello.bindErrors = r.value<std::vector<std::int64_t>>("bindErrors", {});
    } catch (const DecodingError&) {
        hello.bindErrors.clear();
    }
    return hello;
}

ScriptContextUpdate::Track decodeTrack(const Json& json) {
    Reader r(json);
    return {.uid = r.optional<std::string>("uid"),
            .name = r.optional<std::string>("name"),
            .color = r.optional<std::vector<double>>("color"),
            .type = r.optional<std::string>("type")};
}

ScriptContextUpdate::TrackStateFields decodeTrackState(const Json& json) {
    Reader r(json);
    return {.mute = r.optional<bool>("mute"),
            .solo = r.optional<bool>("solo"),
            .rec = r.optional<bool>("rec"),
            .monitor = r.optional<bool>("monitor"),
            .editor = r.optional<bool>("editor"),
            .instrument = r.optional<bool>("instrument")};
}

ScriptContextUpdate::Transport decodeTransport(const Json& json) {
    Reader r(json);
    return {.play = r.optional<bool>("play"),
            .rec = r.optional<bool>("rec"),
            .cycle = r.optional<bool>("cycle"),
            .metronome = r.optional<bool>("metronome")};
}

ScriptContextUpdate::SlotStateFields decodeSlotState(const Json& json) {
    Reader r(json);
    return {.index = r.required<std::int64_t>("index"),
            .name = r.optional<std::string>("name"),
            .vendor = r.optional<std::string>("vendor"),
            .version = r.optional<std::string>("version"),
            .format = r.optional<std::string>("format"),
            .bypass = r.optional<bool>("bypass"),
            .on = r.optional<bool>("on"),
            .edit = r.optional<bool>("edit")};
}

ScriptContextUpdate decodeContextUpdate(const Reader& r) {
    return {.tag = r.optional<ScriptTag>("tag"),
            .isFull = r.value<bool>("isFull", false),
            .epoch = r.required<std::int64_t>("epoch"),
            .settled = r.required<bool>("settled"),
            .track = optionalMember(r, "track", decodeTrack),
            .trackState = optionalMember(r, "trackState", decodeTrackState),
            .transport = optionalMember(r, "transport", decodeTransport),
            .slotStates = optionalMember(r, "slotStates", listOf(decodeSlotState))};
}

ScriptSlotList::Slot decodeListedSlot(const Json& json) {
    Reader r(json);
    return {.index = r.required<std::int64_t>("index"),
            .isEmpty = r.required<bool>("isEmpty"),
            .name = r.optional<std::string>("name"),
            .uid = r.optional<std::string>("uid")};
}

ScriptSlotList decodeSlotList(const Reader& r) {
    return {.tag = r.required<ScriptTag>("tag"),
            .epoch = r.optional<std::int64_t>("epoch"),
            .slots = requiredMember(r, "slots", listOf(decodeListedSlot))};
}

ScriptMessage::Queued decodeQueued(const Reader& r) {
    return {.tag = r.required<ScriptTag>("tag"), .pending = r.required<std::int64_t>("pending")};
}

ScriptDone decodeDone(const Reader& r) {
    return {
        .tag = r.required<ScriptTag>("tag"), .ok = r.value<bool>("ok", true), .slot = r.optional<std::int64_t>("slot")};
}

ScriptMessage::Cancelled decodeCancelled(const Reader& r) {
    return {.tag = r.required<ScriptTag>("tag"), .dropped = r.required<std::vector<ScriptTag>>("dropped")};
}

ScriptPluginChunk::Entry decodePluginEntry(const Json& json) {
    Reader r(json);
    return {.name = r.required<std::string>("name"),
            .vendor = r.optional<std::string>("vendor"),
            .version = r.optional<std::string>("version"),
            .format = r.optional<std::string>("format"),
            .subCategories = r.optional<std::string>("subCategories"),
            .uid = r.required<std::string>("uid")};
}

ScriptPluginChunk decodePluginChunk(const Reader& r) {
    return {.tag = r.required<ScriptTag>("tag"),
            .slot = r.required<std::int64_t>("slot"),
            .collection = r.optional<std::string>("collection"),
            .from = r.required<std::int64_t>("from"),
            .total = r.required<std::int64_t>("total"),
            .entries = requiredMember(r, "entries", listOf(decodePluginEntry))};
}

ScriptAvailability decodeAvailability(const Reader& r) {
    return {.tag = r.required<ScriptTag>("tag"),
            .available = r.required<std::vector<std::int64_t>>("available"),
            .unavailable = r.required<std::vector<std::int64_t>>("unavailable"),
            .unknown = r.required<std::vector<std::int64_t>>("unknown")};
}

ScriptInspection::Node decodeNode(const Json& json) {
    Reader r(json);
    return {.id = r.required<std::int64_t>("id"),
            .depth = r.required<std::int64_t>("depth"),
            .type = r.optional<std::string>("type"),
            .title = r.optional<std::string>("title"),
            .uid = r.optional<std::string>("uid"),
            .children = r.required<std::int64_t>("children"),
            .parameters = r.optional<std::int64_t>("parameters")};
}

ScriptInspection decodeInspection(const Reader& r) {
    return {.tag = r.required<ScriptTag>("tag"),
            .slot = r.required<std::int64_t>("slot"),
            .nodes = requiredMember(r, "nodes", listOf(decodeNode))};
}

ScriptFailure decodeFailure(const Reader& r) {
    auto tag = r.optional<ScriptTag>("tag");
    auto rawCode = r.optional<std::string>("code");
    std::optional<PaletteErrorCode> code;
    if (rawCode) code = fromString<PaletteErrorCode>(*rawCode);
    return ScriptFailure(tag, code, std::move(rawCode), r.optional<std::string>("detail"));
}

using PayloadDecoder = ScriptMessage (*)(const Reader&);

struct MessageType {
    std::string_view name;
    PayloadDecoder decode;
};

// "t" values, compared exactly and case-sensitively.
constexpr MessageType messageTypes[] = {
    {"hello", [](const Reader& r) { return ScriptMessage::hello(decodeHello(r)); }},
    {"pong", [](const Reader& r) { return ScriptMessage::pong(decodeHello(r)); }},
    {"bye", [](const Reader&) { return ScriptMessage::bye(); }},
    {"ctx", [](const Reader& r) { return ScriptMessage(decodeContextUpdate(r)); }},
    {"slots", [](const Reader& r) { return ScriptMessage(decodeSlotList(r)); }},
    {"queued", [](const Reader& r) { return ScriptMessage(decodeQueued(r)); }},
    {"done", [](const Reader& r) { return ScriptMessage(decodeDone(r)); }},
    {"cancelled", [](const Reader& r) { return ScriptMessage(decodeCancelled(r)); }},
    {"plugins", [](const Reader& r) { return ScriptMessage(decodePluginChunk(r)); }},
    {"availability", [](const Reader& r) { return ScriptMessage(decodeAvailability(r)); }},
    {"inspect", [](const Reader& r) { return ScriptMessage(decodeInspection(r)); }},
    {"error", [](const Reader& r) { return ScriptMessage(decodeFailure(r)); }},
};

}  // namespace

ScriptMessage ScriptMessage::decode(std::string_view text) {
    Json json;
    try {
        json = parseJSONText(text);
    } catch (const DecodingError&) {
        throw ScriptMessageError::invalidJSON();
    }

    std::string type;
    try {
        type = Reader(json).required<std::string>("t");
    } catch (const DecodingError& e) {
        throw ScriptMessageError::invalidMessage(std::nullopt, e.what());
    }

    for (const auto& known : messageTypes) {
        if (known.name != type) continue;
        // The payload keys sit beside "t"; a corrupted value here (a tag out
        // of range) is an invalid message, never invalid JSON.
        try {
            return known.decode(Reader(json));
        } catch (const DecodingError& e) {
            throw ScriptMessageError::invalidMessage(std::move(type), e.what());
        }
    }
    return unrecognized(std::move(type));
}

}  // namespace vexmoor
