#pragma once

#include "PaletteCore/Catalog/PluginCollection.hpp"
#include "PaletteCore/Model/Command.hpp"
#include "PaletteCore/Model/Plugin.hpp"
#include "PaletteCore/Support/Hashing.hpp"

#include <string>
#include <vector>

namespace vexmoor {

// What the system knows of one Cubase installation. Its file form is the
// catalog cache.
struct Catalog {
    std::vector<Command> commands;  // in order of first appearance in the key-command file
    std::vector<Plugin> plugins;    // sorted, each with its collections
    std::vector<PluginCollection> collections;
    std::string fingerprint;  // names the command set; see CatalogFingerprint

    // No commands, plug-ins or collections; the fingerprint of no commands.
    static const Catalog& empty();

    friend bool operator==(const Catalog&, const Catalog&) = default;
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::Catalog, c, c.commands, c.plugins, c.collections, c.fingerprint);
