#include "PaletteServices/CLIHandlers/ScriptMessageJSON.hpp"

#include "PaletteCore/Support/Overloaded.hpp"

#include <initializer_list>
#include <utility>

namespace vexmoor::ScriptMessageJSON {
namespace {

using Member = std::pair<std::string, std::optional<JSONValue>>;

// The members that have a value; of two with one key, the later wins.
JSONValue object(std::initializer_list<Member> members) {
    JSONValue::Object out;
    for (const auto& [key, value] : members)
        if (value) out.insert_or_assign(key, *value);
    return out;
}

template <class T>
std::optional<JSONValue> optional(const std::optional<T>& value) {
    if (!value) return std::nullopt;
    return JSONValue(*value);
}

std::optional<JSONValue> optional(const std::optional<ScriptTag>& tag) {
    if (!tag) return std::nullopt;
    return JSONValue(tag->rawValue());
}

JSONValue ints(const std::vector<std::int64_t>& values) {
    JSONValue::Array out;
    out.reserve(values.size());
    for (std::int64_t value : values) out.emplace_back(value);
    return out;
}

JSONValue tags(const std::vector<ScriptTag>& values) {
    JSONValue::Array out;
    out.reserve(values.size());
    for (ScriptTag tag : values) out.emplace_back(tag.rawValue());
    return out;
}

template <class T, class Convert>
JSONValue array(const std::vector<T>& values, Convert convert) {
    JSONValue::Array out;
    out.reserve(values.size());
    for (const T& value : values) out.push_back(convert(value));
    return out;
}

JSONValue helloValue(std::string_view type, const ScriptHello& hello) {
    // A set: already ascending.
    JSONValue::Array features(hello.features.begin(), hello.features.end());
    return object({
        {"t", JSONValue(std::string(type))},
        {"proto", optional(hello.proto)},
        {"scriptRev", optional(hello.scriptRev)},
        {"hash", optional(hello.hash)},
        {"hot", optional(hello.hot)},
        {"commands", optional(hello.commands)},
        {"maxId", optional(hello.maxId)},
        {"bankSize", optional(hello.bankSize)},
        {"insertSlots", optional(hello.insertSlots)},
        {"features", JSONValue(std::move(features))},
        {"app", optional(hello.app)},
        {"version", optional(hello.version)},
        {"bindErrors", ints(hello.bindErrors)},
    });
}

JSONValue trackValue(const ScriptContextUpdate::Track& track) {
    std::optional<JSONValue> color;
    if (track.color) color = array(*track.color, [](double component) { return JSONValue(component); });
    return object({
        {"uid", optional(track.uid)},
        {"name", optional(track.name)},
        {"color", color},
        {"type", optional(track.type)},
    });
}

JSONValue trackStateValue(const ScriptContextUpdate::TrackStateFields& state) {
    return object({
        {"mute", optional(state.mute)},
        {"solo", optional(state.solo)},
        {"rec", optional(state.rec)},
        {"monitor", optional(state.monitor)},
        {"editor", optional(state.editor)},
        {"instrument", optional(state.instrument)},
    });
}

JSONValue transportValue(const ScriptContextUpdate::Transport& transport) {
    return object({
        {"play", optional(transport.play)},
        {"rec", optional(transport.rec)},
        {"cycle", optional(transport.cycle)},
        {"metronome", optional(transport.metronome)},
    });
}

JSONValue slotStateValue(const ScriptContextUpdate::SlotStateFields& slot) {
    return object({
        {"i", JSONValue(slot.index)},
        {"name", optional(slot.name)},
        {"vendor", optional(slot.vendor)},
        {"version", optional(slot.version)},
        {"format", optional(slot.format)},
        {"bypass", optional(slot.bypass)},
        {"on", optional(slot.on)},
        {"edit", optional(slot.edit)},
    });
}

JSONValue contextValue(const ScriptContextUpdate& update) {
    std::optional<JSONValue> track, trackState, transport, slotStates;
    if (update.track) track = trackValue(*update.track);
    if (update.trackState) trackState = trackStateValue(*update.trackState);
    if (update.transport) transport = transportValue(*update.transport);
    if (update.slotStates) slotStates = array(*update.slotStates, slotStateValue);
    return object({
        {"t", JSONValue("ctx")},
        {"tag", optional(update.tag)},
        {"full", JSONValue(update.isFull)},
        {"epoch", JSONValue(update.epoch)},
        {"settled", JSONValue(update.settled)},
        {"track", track},
        {"trackState", trackState},
        {"transport", transport},
        {"slotStates", slotStates},
    });
}

JSONValue slotsValue(const ScriptSlotList& list) {
    return object({
        {"t", JSONValue("slots")},
        {"tag", JSONValue(list.tag.rawValue())},
        {"epoch", optional(list.epoch)},
        {"slots", array(list.slots,
                        [](const ScriptSlotList::Slot& slot) {
                            return object({
                                {"i", JSONValue(slot.index)},
                                {"empty", JSONValue(slot.isEmpty)},
                                {"name", optional(slot.name)},
                                {"uid", optional(slot.uid)},
                            });
                        })},
    });
}

JSONValue pluginsValue(const ScriptPluginChunk& chunk) {
    return object({
        {"t", JSONValue("plugins")},
        {"tag", JSONValue(chunk.tag.rawValue())},
        {"slot", JSONValue(chunk.slot)},
        {"collection", optional(chunk.collection)},
        {"from", JSONValue(chunk.from)},
        {"total", JSONValue(chunk.total)},
        {"entries", array(chunk.entries,
                          [](const ScriptPluginChunk::Entry& entry) {
                              return object({
                                  {"name", JSONValue(entry.name)},
                                  {"vendor", optional(entry.vendor)},
                                  {"version", optional(entry.version)},
                                  {"format", optional(entry.format)},
                                  {"subCategories", optional(entry.subCategories)},
                                  {"uid", JSONValue(entry.uid)},
                              });
                          })},
    });
}

JSONValue inspectValue(const ScriptInspection& inspection) {
    return object({
        {"t", JSONValue("inspect")},
        {"tag", JSONValue(inspection.tag.rawValue())},
        {"slot", JSONValue(inspection.slot)},
        {"nodes", array(inspection.nodes,
                        [](const ScriptInspection::Node& node) {
                            return object({
                                {"id", JSONValue(node.id)},
                                {"depth", JSONValue(node.depth)},
                                {"type", optional(node.type)},
                                {"title", optional(node.title)},
                                {"uid", optional(node.uid)},
                                {"children", JSONValue(node.children)},
                                {"parameters", optional(node.parameters)},
                            });
                        })},
    });
}

}  // namespace

JSONValue value(const ScriptMessage& message) {
    using M = ScriptMessage;
    return std::visit(Overloaded{
                          [](const M::HelloCase& c) { return helloValue("hello", c.hello); },
                          [](const M::PongCase& c) { return helloValue("pong", c.hello); },
                          [](const M::ByeCase&) {
                              return object({{"t", JSONValue("bye")}});
                          },
                          [](const ScriptContextUpdate& update) { return contextValue(update); },
                          [](const ScriptSlotList& list) { return slotsValue(list); },
                          [](const M::Queued& q) {
                              return object({
                                  {"t", JSONValue("queued")},
                                  {"tag", JSONValue(q.tag.rawValue())},
                                  {"pending", JSONValue(q.pending)},
                              });
                          },
                          [](const ScriptDone& done) {
                              return object({
                                  {"t", JSONValue("done")},
                                  {"tag", JSONValue(done.tag.rawValue())},
                                  {"ok", JSONValue(done.ok)},
                                  {"slot", optional(done.slot)},
                              });
                          },
                          [](const M::Cancelled& c) {
                              return object({
                                  {"t", JSONValue("cancelled")},
                                  {"tag", JSONValue(c.tag.rawValue())},
                                  {"dropped", tags(c.dropped)},
                              });
                          },
                          [](const ScriptPluginChunk& chunk) { return pluginsValue(chunk); },
                          [](const ScriptAvailability& a) {
                              return object({
                                  {"t", JSONValue("availability")},
                                  {"tag", JSONValue(a.tag.rawValue())},
                                  {"available", ints(a.available)},
                                  {"unavailable", ints(a.unavailable)},
                                  {"unknown", ints(a.unknown)},
                              });
                          },
                          [](const ScriptInspection& inspection) { return inspectValue(inspection); },
                          [](const ScriptFailure& failure) {
                              // The text as the script sent it, not the decoded code.
                              return object({
                                  {"t", JSONValue("error")},
                                  {"tag", optional(failure.tag)},
                                  {"code", optional(failure.rawCode)},
                                  {"detail", optional(failure.detail)},
                              });
                          },
                          [](const M::UnrecognizedCase& c) {
                              return object({{"t", JSONValue(c.type)}});
                          },
                      },
                      message.value());
}

}  // namespace vexmoor::ScriptMessageJSON
