/*
 * Builds maps of one catalog's commands by key and plug-ins by uid, keeping the first entry for a
 * repeated key, plus a shared set of upper-cased process-plug-in command names; the default
 * constructor leaves the set empty but non-null.
 */
#include "PaletteCore/Session/CatalogLookup.hpp"

#include "PaletteCore/Support/Unicode.hpp"

namespace vexmoor {

CatalogLookup::CatalogLookup() : processPluginUIDs(std::make_shared<const std::unordered_set<std::string>>()) {}

CatalogLookup::CatalogLookup(const Catalog& catalog) {
    std::unordered_set<std::string> processUIDs;
    for (const Command& command : catalog.commands) {
        commands.try_emplace(command.key, command);
        // Checked per command, so a process plug-in whose key repeats still adds its name.
        if (command.kind == CommandKind::processPlugin) processUIDs.insert(unicode::uppercased(command.key.name));
    }
    for (const Plugin& plugin : catalog.plugins) plugins.try_emplace(plugin.uid, plugin);
    processPluginUIDs = std::make_shared<const std::unordered_set<std::string>>(std::move(processUIDs));
}

}  // namespace vexmoor
