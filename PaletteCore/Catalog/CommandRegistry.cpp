#include "PaletteCore/Catalog/CommandRegistry.hpp"

#include "PaletteCore/Catalog/CatalogCoding.hpp"

#include <algorithm>
#include <unordered_set>

namespace vexmoor {

CommandRegistry::CommandRegistry(CubaseProduct product) : product_(product) {}

CommandRegistry::CommandRegistry(std::int64_t schema, CubaseProduct product, std::int64_t nextId,
                                 std::vector<Entry> entries)
    : schema_(schema), product_(product), nextId_(nextId), entries_(std::move(entries)) {
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    indexByKey_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) indexByKey_.try_emplace(entries_[i].key, i);
}

const CommandRegistry::Entry* CommandRegistry::entry(const CommandKey& key) const {
    const auto found = indexByKey_.find(key);
    return found == indexByKey_.end() ? nullptr : &entries_[found->second];
}

std::optional<std::int64_t> CommandRegistry::id(const CommandKey& key) const {
    if (const Entry* e = entry(key)) return e->id;
    return std::nullopt;
}

std::optional<std::int64_t> CommandRegistry::activeId(const CommandKey& key) const {
    const Entry* e = entry(key);
    if (!e || e->status != Status::active) return std::nullopt;
    return e->id;
}

CommandIdMap CommandRegistry::activeCommands() const {
    CommandIdMap commands;
    for (const Entry& e : entries_)
        if (e.status == Status::active) commands.emplace_hint(commands.end(), e.id, e.key);
    return commands;
}

std::string CommandRegistry::encoded() const {
    return CatalogCoding::text(JSONObjectWriter()
                                   .set("entries", entries_)
                                   .set("nextId", nextId_)
                                   .set("product", product_)
                                   .set("schema", schema_)
                                   .take());
}

CommandRegistry CommandRegistry::decode(std::string_view data) {
    const Json json = parseJSONText(data);
    const JSONObjectReader r(json);
    auto entries = r.required<std::vector<Entry>>("entries");
    const auto nextId = r.required<std::int64_t>("nextId");
    // Refused here rather than at the next new command, so the file counts
    // as corrupt and goes to recovery.
    if (nextId < 0 || nextId > idLimit)
        throw DecodingError(DecodingError::Kind::dataCorrupted,
                            "nextId " + std::to_string(nextId) + " lies outside 0..." + std::to_string(idLimit),
                            "nextId");

    std::unordered_set<std::int64_t> ids;
    std::unordered_set<CommandKey> keys;
    for (const Entry& e : entries)
        if (!ids.insert(e.id).second || !keys.insert(e.key).second)
            throw DecodingError(DecodingError::Kind::dataCorrupted, "Duplicate ids or commands", "entries");
    for (const Entry& e : entries)
        if (e.id < 0 || e.id >= nextId)
            throw DecodingError(DecodingError::Kind::dataCorrupted,
                                "nextId " + std::to_string(nextId) + " is not above every id", "nextId");

    const auto schema = r.required<std::int64_t>("schema");
    const auto product = r.required<CubaseProduct>("product");
    return CommandRegistry(schema, product, nextId, std::move(entries));
}

Json JSONCodec<CommandRegistry::Entry>::encode(const CommandRegistry::Entry& e) {
    return JSONObjectWriter()
        .set("category", e.key.category)
        .set("firstSeen", CatalogCoding::formatDate(e.firstSeen))
        .set("id", e.id)
        .set("lastSeen", CatalogCoding::formatDate(e.lastSeen))
        .set("name", e.key.name)
        .set("status", e.status)
        .setOptional("steps", e.macroSteps)
        .take();
}

CommandRegistry::Entry JSONCodec<CommandRegistry::Entry>::decode(const Json& json) {
    const JSONObjectReader r(json);
    CommandRegistry::Entry e;
    e.id = r.required<std::int64_t>("id");
    e.key.category = r.required<std::string>("category");
    e.key.name = r.required<std::string>("name");
    e.status = r.required<CommandRegistry::Status>("status");
    e.firstSeen = CatalogCoding::decodeDate(r, "firstSeen");
    e.lastSeen = CatalogCoding::decodeDate(r, "lastSeen");
    e.macroSteps = r.optional<std::vector<CommandKey>>("steps");
    return e;
}

}  // namespace vexmoor
