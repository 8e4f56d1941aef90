#include "PaletteCore/Model/Plugin.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>

namespace vexmoor {

Plugin Plugin::make(std::string uid, std::string name, std::string vendor, std::vector<std::string> subCategories,
                    PluginFormat format, std::optional<std::string> version, std::vector<std::string> collections) {
    return {.uid = unicode::uppercased(uid),
            .name = std::move(name),
            .vendor = std::move(vendor),
            .subCategories = std::move(subCategories),
            .format = format,
            .version = std::move(version),
            .collections = std::move(collections)};
}

bool Plugin::isInstrument() const {
    return std::any_of(subCategories.begin(), subCategories.end(), [](const std::string& s) {
        return unicode::equalIgnoringCase(s, "Instrument") || unicode::equalIgnoringCase(s, "ContentPlayer");
    });
}

Json JSONCodec<Plugin>::encode(const Plugin& p) {
    return JSONObjectWriter()
        .set("uid", p.uid)
        .set("name", p.name)
        .set("vendor", p.vendor)
        .set("subCategories", p.subCategories)
        .set("format", p.format)
        .setOptional("version", p.version)
        .set("collections", p.collections)
        .take();
}

Plugin JSONCodec<Plugin>::decode(const Json& json) {
    JSONObjectReader r(json);
    return {.uid = r.required<std::string>("uid"),
            .name = r.required<std::string>("name"),
            .vendor = r.required<std::string>("vendor"),
            .subCategories = r.required<std::vector<std::string>>("subCategories"),
            .format = r.required<PluginFormat>("format"),
            .version = r.optional<std::string>("version"),
            .collections = r.required<std::vector<std::string>>("collections")};
}

}  // namespace vexmoor
