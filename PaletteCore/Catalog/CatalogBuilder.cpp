/*
 * Turns a key-command document, plug-in sources and a command registry into a catalog. build keeps
 * each key's first entry that has an active registry id, titled by title, then adds the merged
 * plug-ins, the collections and a fingerprint of the id-to-key pairs it kept.
 */
#include "PaletteCore/Catalog/CatalogBuilder.hpp"

#include "PaletteCore/Catalog/CommandTitle.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <unordered_set>

namespace vexmoor {

Catalog CatalogBuilder::build(const KeyCommandsDocument& keyCommands, const PluginSources& plugins,
                              const CommandRegistry& registry) {
    const auto names = plugins.readableNames();
    Catalog catalog;
    CommandIdMap ids;
    std::unordered_set<CommandKey> seen;
    seen.reserve(keyCommands.commands.size());
    catalog.commands.reserve(keyCommands.commands.size());
    for (const KeyCommandEntry& entry : keyCommands.commands) {
        // A repeated key is skipped, so each command keeps the place of its first entry.
        if (!seen.insert(entry.key).second) continue;
        const auto id = registry.activeId(entry.key);
        if (!id) continue;
        catalog.commands.push_back(Command::make(*id, entry.key, title(entry.key, names), entry.keys));
        ids.emplace(*id, entry.key);
    }
    catalog.plugins = plugins.merged();
    catalog.collections = plugins.collections;
    catalog.fingerprint = CatalogFingerprint::make(ids);
    return catalog;
}

std::string CatalogBuilder::title(const CommandKey& key, const PluginNameTable& pluginNames) {
    if (commandKind(key.category) == CommandKind::processPlugin) {
        // Names are looked up uppercased; a process-plugin key with no readable name falls back to
        // its own name below.
        const auto found = pluginNames.find(unicode::uppercased(key.name));
        if (found != pluginNames.end()) return CommandTitle::make(key.category, found->second);
    }
    return CommandTitle::make(key.category, key.name);
}

}  // namespace vexmoor
