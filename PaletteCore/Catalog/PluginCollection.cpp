/*
 * Builds plug-in collections with upper-cased uids and turns them into and back from JSON objects
 * with the keys name, type and uids.
 */
#include "PaletteCore/Catalog/PluginCollection.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/Unicode.hpp"

namespace vexmoor {

PluginCollection PluginCollection::make(std::string name, std::string type, std::vector<std::string> uids) {
    for (auto& uid : uids) uid = unicode::uppercased(uid);
    return {.name = std::move(name), .type = std::move(type), .uids = std::move(uids)};
}

Json JSONCodec<PluginCollection>::encode(const PluginCollection& c) {
    return JSONObjectWriter().set("name", c.name).set("type", c.type).set("uids", c.uids).take();
}

// All three keys are read with required, and the uids come back exactly as stored, without
// upper-casing.
PluginCollection JSONCodec<PluginCollection>::decode(const Json& json) {
    JSONObjectReader r(json);
    return {.name = r.required<std::string>("name"),
            .type = r.required<std::string>("type"),
            .uids = r.required<std::vector<std::string>>("uids")};
}

}  // namespace vexmoor
