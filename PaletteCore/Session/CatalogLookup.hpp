#pragma once

#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Model/Command.hpp"
#include "PaletteCore/Model/CommandKey.hpp"
#include "PaletteCore/Model/Plugin.hpp"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace vexmoor {

// Look-ups into one catalog, built once per catalog.
struct CatalogLookup {
    // By key; of commands sharing a key, the first in catalog order.
    std::unordered_map<CommandKey, Command> commands;
    // By uid exactly as given; of plug-ins sharing a uid, the first.
    std::unordered_map<std::string, Plugin> plugins;
    // The upper-cased names of the "Process Plug-in" commands: those names
    // are plug-in uids. Shared, never null: every render's facts hold it.
    std::shared_ptr<const std::unordered_set<std::string>> processPluginUIDs;

    // Of an empty catalog.
    CatalogLookup();
    explicit CatalogLookup(const Catalog& catalog);
};

}  // namespace vexmoor
