#pragma once

#include "PaletteCore/Model/Plugin.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

// One plug-in class from one of Cubase's caches, before the caches are
// merged into the catalog's plug-ins.
struct PluginClassRecord {
    // The class category of the classes that become plug-ins.
    static constexpr std::string_view audioModuleClass = "Audio Module Class";

    std::string uid;   // upper case
    std::string name;  // may be empty
    std::string vendor;
    std::vector<std::string> subCategories;  // cache order
    std::string classCategory;
    std::optional<std::string> version;
    PluginFormat format = PluginFormat::vst3;
    std::optional<std::string> path;      // the module's file, when the cache gives it
    std::vector<std::string> compatUIDs;  // upper case: classes this one stands in for

    // Upper-cases `uid` and every compatible uid (full mapping, no locale).
    static PluginClassRecord make(std::string uid, std::string name, std::string vendor,
                                  std::vector<std::string> subCategories, std::string classCategory,
                                  std::optional<std::string> version, PluginFormat format,
                                  std::optional<std::string> path = std::nullopt,
                                  std::vector<std::string> compatUIDs = {});

    // Splits a "|"-separated list, trimming spaces and tabs (not line
    // breaks) from each piece and dropping empty ones: "Fx| Delay ||Stereo"
    // gives Fx, Delay, Stereo. An absent text gives nothing.
    static std::vector<std::string> splitSubCategories(std::optional<std::string_view> text);

    // A channel-strip module, never offered as a plug-in: a sub-category
    // beginning with "Channel " and none equal to "Fx".
    bool isChannelStripModule() const;

    friend bool operator==(const PluginClassRecord&, const PluginClassRecord&) = default;
};

// Plug-in uid to name. Canonically equivalent keys are one key.
using PluginNameTable = std::map<std::string, std::string, unicode::CanonicalLess>;
// The entries of a block list or blacklist.
using PluginEntrySet = std::set<std::string, unicode::CanonicalLess>;

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::PluginClassRecord, r, r.uid, r.name, r.vendor, r.subCategories, r.classCategory, r.version,
                    r.format, r.path, r.compatUIDs);
