#include "PaletteCore/Learning/LearningModel.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

#include <cmath>
#include <string>

namespace vexmoor {
namespace {

using Model = LearningModel;

template <class T>
T element(const Json& array, std::size_t index) {
    if (index >= array.size())
        throw DecodingError(DecodingError::Kind::valueNotFound, "Unkeyed container is at end.",
                            "[" + std::to_string(index) + "]");
    try {
        return fromJSON<T>(array[index]);
    } catch (const DecodingError& e) {
        throw e.within("[" + std::to_string(index) + "]");
    }
}

}  // namespace

Json JSONCodec<Model::Counter>::encode(const Model::Counter& counter) {
    return Json::array({toJSON(counter.value), toJSON(counter.seq), toJSON(counter.count)});
}

Model::Counter JSONCodec<Model::Counter>::decode(const Json& json) {
    if (!json.is_array()) jsondetail::typeMismatch("Array", json);
    Model::Counter counter{.value = element<double>(json, 0),
                           .seq = element<std::int64_t>(json, 1),
                           .count = element<std::int64_t>(json, 2)};
    // A negative strength can make a scoring denominator zero and put NaN
    // into the ranking; such a snapshot is rebuilt from the log instead.
    if (!std::isfinite(counter.value) || counter.value < 0)
        throw DecodingError(DecodingError::Kind::dataCorrupted,
                            "Counter value " + json[0].dump() + " is not a finite number of at least 0.", "[0]");
    return counter;
}

Json JSONCodec<Model::QueryMemory>::encode(const Model::QueryMemory& memory) {
    return JSONObjectWriter().set("lastSeq", memory.lastSeq).set("picks", memory.picks).take();
}

Model::QueryMemory JSONCodec<Model::QueryMemory>::decode(const Json& json) {
    JSONObjectReader r(json);
    Model::QueryMemory memory{.lastSeq = r.required<std::int64_t>("lastSeq"),
                              .picks = r.required<Model::KeyedMap<std::int64_t>>("picks")};
    // Negative picks can make the query score 0 / 0.
    for (const auto& [key, picks] : memory.picks)
        if (picks < 0)
            throw DecodingError(DecodingError::Kind::dataCorrupted,
                                "Pick count " + std::to_string(picks) + " is negative.", "picks." + key);
    return memory;
}

Json JSONCodec<Model::LastRun>::encode(const Model::LastRun& run) {
    return JSONObjectWriter().set("milliseconds", run.milliseconds).set("seq", run.seq).take();
}

Model::LastRun JSONCodec<Model::LastRun>::decode(const Json& json) {
    JSONObjectReader r(json);
    return {.seq = r.required<std::int64_t>("seq"), .milliseconds = r.required<std::int64_t>("milliseconds")};
}

Json JSONCodec<Model::LastEvent>::encode(const Model::LastEvent& event) {
    return JSONObjectWriter()
        .set("item", event.item)
        .set("milliseconds", event.milliseconds)
        .set("seq", event.seq)
        .take();
}

Model::LastEvent JSONCodec<Model::LastEvent>::decode(const Json& json) {
    JSONObjectReader r(json);
    return {.item = r.required<std::string>("item"),
            .seq = r.required<std::int64_t>("seq"),
            .milliseconds = r.required<std::int64_t>("milliseconds")};
}

Json JSONCodec<Model>::encode(const Model& model) {
    return JSONObjectWriter()
        .set("schema", Model::schema)
        .set("version", Model::version)
        .set("seq", model.seq_)
        .set("lastPruneSeq", model.lastPruneSeq_)
        .set("buckets", model.buckets_)
        .set("sequences", model.sequences_)
        .set("queries", model.queries_)
        .set("lastRuns", model.lastRuns_)
        .set("usedCategories", model.usedCategories_)  // ascending: the set's order
        .setOptional("lastEvent", model.lastEvent_)
        .take();
}

Model JSONCodec<Model>::decode(const Json& json) {
    JSONObjectReader r(json);
    // Nothing else of another format is looked at.
    const auto schema = r.required<std::int64_t>("schema");
    const auto version = r.required<std::int64_t>("version");
    if (schema != Model::schema || version != Model::version) throw Model::SnapshotError(schema, version);

    // Caps and thresholds are not enforced here; the next prune trims.
    Model model;
    model.seq_ = r.required<std::int64_t>("seq");
    model.lastPruneSeq_ = r.required<std::int64_t>("lastPruneSeq");
    model.buckets_ = r.required<Model::KeyedMap<Model::CounterMap>>("buckets");
    model.sequences_ = r.required<Model::KeyedMap<Model::CounterMap>>("sequences");
    model.queries_ = r.required<Model::KeyedMap<Model::QueryMemory>>("queries");
    model.lastRuns_ = r.required<Model::KeyedMap<Model::LastRun>>("lastRuns");
    model.usedCategories_ = r.required<std::set<std::string, unicode::CanonicalLess>>("usedCategories");
    model.lastEvent_ = r.optional<Model::LastEvent>("lastEvent");
    return model;
}

LearningModel LearningModel::fromSnapshot(std::string_view data) {
    return fromJSON<LearningModel>(parseJSONText(data));
}

std::string LearningModel::snapshotData() const { return writeJSONText(toJSON(*this)); }

}  // namespace vexmoor
