#include "PaletteCore/Catalog/CommandManifest.hpp"

#include "PaletteCore/Catalog/CatalogCoding.hpp"
#include "PaletteCore/Support/DecimalInteger.hpp"

namespace vexmoor {
namespace {

std::unordered_map<CommandKey, std::int64_t> inverse(const CommandIdMap& commands) {
    std::unordered_map<CommandKey, std::int64_t> ids;
    ids.reserve(commands.size());
    // Ascending ids: the first id a command meets is its smallest.
    for (const auto& [id, key] : commands) ids.try_emplace(key, id);
    return ids;
}

// An optional sign, then only digits, within the range of a 64-bit integer
// and not negative ("-0" is 0).
std::optional<std::int64_t> parseId(std::string_view text) {
    const auto value = parseDecimalInteger(text, PlusSign::accepted);
    if (value && *value < 0) return std::nullopt;
    return value;
}

CommandIdMap decodeCommands(const JSONObjectReader& reader) {
    const auto members = reader.required<std::map<std::string, std::string>>("commands");
    CommandIdMap commands;
    for (const auto& [member, value] : members) {
        const auto id = parseId(member);
        const auto slash = value.find('/');
        if (!id || slash == std::string::npos || slash == 0)
            throw DecodingError(DecodingError::Kind::dataCorrupted, "Invalid command " + member + ": " + value,
                                "commands");
        // "5" and "05" name one id: the first in key order keeps it.
        commands.try_emplace(*id, CommandKey{value.substr(0, slash), value.substr(slash + 1)});
    }
    return commands;
}

}  // namespace

CommandManifest CommandManifest::make(CommandIdMap commands, std::int64_t proto, std::int64_t scriptRev,
                                      std::int64_t bankSize, CubaseProduct product, std::string cubaseVersion,
                                      Date createdAt) {
    CommandManifest manifest{.hash = CatalogFingerprint::make(commands),
                             .proto = proto,
                             .scriptRev = scriptRev,
                             .bankSize = bankSize,
                             .product = product,
                             .cubaseVersion = std::move(cubaseVersion),
                             .createdAt = floorToSecond(createdAt),
                             .commands = std::move(commands)};
    manifest.idsByKey = inverse(manifest.commands);
    return manifest;
}

std::optional<std::int64_t> CommandManifest::resolve(const CommandKey& key) const {
    const auto found = idsByKey.find(key);
    if (found == idsByKey.end()) return std::nullopt;
    return found->second;
}

const CommandKey* CommandManifest::key(std::int64_t id) const {
    const auto found = commands.find(id);
    return found == commands.end() ? nullptr : &found->second;
}

std::string CommandManifest::encoded() const { return CatalogCoding::text(toJSON(*this)); }

CommandManifest CommandManifest::decode(std::string_view data) { return decodeJSONText<CommandManifest>(data); }

Json JSONCodec<CommandManifest>::encode(const CommandManifest& m) {
    Json commands = Json::object();
    for (const auto& [id, key] : m.commands) commands[std::to_string(id)] = key.qualified();
    return JSONObjectWriter()
        .set("bankSize", m.bankSize)
        .set("commands", commands)
        .set("createdAt", CatalogCoding::formatDate(m.createdAt))
        .set("cubaseVersion", m.cubaseVersion)
        .set("hash", m.hash)
        .set("product", m.product)
        .set("proto", m.proto)
        .set("schema", m.schema)
        .set("scriptRev", m.scriptRev)
        .take();
}

CommandManifest JSONCodec<CommandManifest>::decode(const Json& json) {
    const JSONObjectReader r(json);
    CommandManifest m;
    m.commands = decodeCommands(r);
    m.schema = r.required<std::int64_t>("schema");
    m.hash = r.required<std::string>("hash");
    m.proto = r.required<std::int64_t>("proto");
    m.scriptRev = r.required<std::int64_t>("scriptRev");
    m.bankSize = r.required<std::int64_t>("bankSize");
    m.product = r.required<CubaseProduct>("product");
    m.cubaseVersion = r.required<std::string>("cubaseVersion");
    m.createdAt = CatalogCoding::decodeDate(r, "createdAt");
    m.idsByKey = inverse(m.commands);
    return m;
}

}  // namespace vexmoor
