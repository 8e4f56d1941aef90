#include "PaletteCore/Catalog/CatalogCache.hpp"

#include "PaletteCore/Catalog/CatalogCoding.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <unordered_map>
#include <unordered_set>

namespace vexmoor {
namespace {

Json encodeCommand(const Command& c) {
    return JSONObjectWriter()
        .set("category", c.key.category)
        .set("id", c.id)
        .set("keys", c.keys)
        .set("name", c.key.name)
        .set("title", c.title)
        .take();
}

Command decodeCommand(const Json& json) {
    const JSONObjectReader r(json);
    auto id = r.required<std::int64_t>("id");
    CommandKey key{.category = r.required<std::string>("category"), .name = r.required<std::string>("name")};
    auto title = r.required<std::string>("title");
    auto keys = r.required<std::vector<std::string>>("keys");
    return Command::make(id, std::move(key), std::move(title), std::move(keys));
}

Json encodePlugin(const Plugin& p) {
    return JSONObjectWriter()
        .set("format", p.format)
        .set("kind", std::string(p.isInstrument() ? "instrument" : "effect"))
        .set("name", p.name)
        .set("subCategories", p.subCategories)
        .set("uid", p.uid)
        .set("vendor", p.vendor)
        .setOptional("version", p.version)
        .take();
}

// Keyed canonically, as merging the plug-in sources matches uids.
using CollectionNames =
    std::unordered_map<std::string, std::vector<std::string>, unicode::CanonicalHash, unicode::CanonicalEqual>;

Plugin decodePlugin(const Json& json, const CollectionNames& collectionsByUid) {
    const JSONObjectReader r(json);
    auto uid = r.required<std::string>("uid");
    auto name = r.required<std::string>("name");
    auto vendor = r.required<std::string>("vendor");
    auto subCategories = r.required<std::vector<std::string>>("subCategories");
    const auto format = r.required<PluginFormat>("format");
    auto version = r.optional<std::string>("version");
    auto plugin = Plugin::make(std::move(uid), std::move(name), std::move(vendor), std::move(subCategories), format,
                               std::move(version));
    r.required<std::string>("kind");
    if (const auto found = collectionsByUid.find(plugin.uid); found != collectionsByUid.end())
        plugin.collections = found->second;
    return plugin;
}

// Uid as written to the names of the collections listing it, each
// collection once however often it lists the uid, in collection order.
CollectionNames collectionNames(const std::vector<PluginCollection>& collections) {
    CollectionNames names;
    for (const PluginCollection& collection : collections) {
        std::unordered_set<std::string_view, unicode::CanonicalHash, unicode::CanonicalEqual> seen;
        for (const std::string& uid : collection.uids)
            if (seen.insert(uid).second) names[uid].push_back(collection.name);
    }
    return names;
}

// The member itself, not a copy: its elements are decoded in place so that
// their errors carry their path.
const Json& arrayMember(const JSONObjectReader& r, std::string_view key) {
    const Json* value = r.find(key);
    if (value && value->is_array()) return *value;
    r.required<std::vector<Json>>(key);  // throws the reader's error for this value
    throw DecodingError(DecodingError::Kind::typeMismatch, "Expected an array.", std::string(key));
}

}  // namespace

CatalogCache CatalogCache::make(Catalog catalog, std::vector<Source> sources) {
    return {.sources = std::move(sources), .catalog = std::move(catalog)};
}

std::string CatalogCache::encoded() const { return CatalogCoding::text(toJSON(*this)); }

CatalogCache CatalogCache::decode(std::string_view data) { return decodeJSONText<CatalogCache>(data); }

Json JSONCodec<CatalogCache>::encode(const CatalogCache& cache) {
    Json commands = Json::array();
    for (const Command& c : cache.catalog.commands) commands.push_back(encodeCommand(c));
    Json plugins = Json::array();
    for (const Plugin& p : cache.catalog.plugins) plugins.push_back(encodePlugin(p));
    return JSONObjectWriter()
        .set("collections", cache.catalog.collections)
        .set("commands", commands)
        .set("fingerprint", cache.catalog.fingerprint)
        .set("plugins", plugins)
        .set("schema", cache.schema)
        .set("sources", cache.sources)
        .take();
}

CatalogCache JSONCodec<CatalogCache>::decode(const Json& json) {
    const JSONObjectReader r(json);
    CatalogCache cache;
    Catalog& catalog = cache.catalog;
    catalog.collections = r.required<std::vector<PluginCollection>>("collections");
    const CollectionNames names = collectionNames(catalog.collections);

    const Json& commands = arrayMember(r, "commands");
    catalog.commands.reserve(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        try {
            catalog.commands.push_back(decodeCommand(commands[i]));
        } catch (const DecodingError& e) {
            throw e.within("[" + std::to_string(i) + "]").within("commands");
        }
    }
    const Json& plugins = arrayMember(r, "plugins");
    catalog.plugins.reserve(plugins.size());
    for (std::size_t i = 0; i < plugins.size(); ++i) {
        try {
            catalog.plugins.push_back(decodePlugin(plugins[i], names));
        } catch (const DecodingError& e) {
            throw e.within("[" + std::to_string(i) + "]").within("plugins");
        }
    }

    cache.schema = r.required<std::int64_t>("schema");
    cache.sources = r.required<std::vector<CatalogCache::Source>>("sources");
    catalog.fingerprint = r.required<std::string>("fingerprint");
    return cache;
}

Json JSONCodec<CatalogCache::Source>::encode(const CatalogCache::Source& s) {
    return JSONObjectWriter()
        .set("inode", s.inode)
        .set("mtime", s.mtime)
        .set("path", s.path)
        .set("size", s.size)
        .take();
}

CatalogCache::Source JSONCodec<CatalogCache::Source>::decode(const Json& json) {
    const JSONObjectReader r(json);
    return {.path = r.required<std::string>("path"),
            .inode = r.required<std::uint64_t>("inode"),
            .mtime = r.required<double>("mtime"),
            .size = r.required<std::int64_t>("size")};
}

}  // namespace vexmoor
