#pragma once

#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

enum class PluginFormat { vst3, vst2 };

template <>
struct EnumTraits<PluginFormat> {
    static constexpr std::string_view typeName = "PluginFormat";
    static constexpr EnumCase<PluginFormat> cases[] = {{PluginFormat::vst3, "vst3"}, {PluginFormat::vst2, "vst2"}};
};

// An installed plug-in from Cubase's caches. `uid` is its identity.
struct Plugin {
    std::string uid;
    std::string name;
    std::string vendor;
    std::vector<std::string> subCategories;
    PluginFormat format = PluginFormat::vst3;
    std::optional<std::string> version;
    std::vector<std::string> collections;  // names of the Cubase collections listing it

    // Upper-cases the uid (full Unicode mapping, no locale): the way to make
    // a plug-in from a cache. Stored plug-ins are read as written.
    static Plugin make(std::string uid, std::string name, std::string vendor, std::vector<std::string> subCategories,
                       PluginFormat format, std::optional<std::string> version = std::nullopt,
                       std::vector<std::string> collections = {});

    // A sub-category equal to "Instrument" or "ContentPlayer", ignoring case.
    bool isInstrument() const;

    friend bool operator==(const Plugin&, const Plugin&) = default;
};

// "uid" is read as stored, without upper-casing.
template <>
struct JSONCodec<Plugin> {
    static Json encode(const Plugin& plugin);
    static Plugin decode(const Json& json);
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::Plugin, p, p.uid, p.name, p.vendor, p.subCategories, p.format, p.version, p.collections);
