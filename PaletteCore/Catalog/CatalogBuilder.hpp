#pragma once

#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Catalog/CommandRegistry.hpp"
#include "PaletteCore/Catalog/KeyCommandsDocument.hpp"
#include "PaletteCore/Catalog/PluginSources.hpp"

#include <string>

namespace vexmoor {

// Makes the catalog from what the pipeline has already read. The registry
// must have been reconciled with the same document first: the builder
// gives out no ids and leaves out every command without an active one.
class CatalogBuilder {
public:
    CatalogBuilder() = delete;

    // Commands in document order, the first of a repeated key counting;
    // plug-ins as the sources merge them. Pure; never fails.
    static Catalog build(const KeyCommandsDocument& keyCommands, const PluginSources& plugins,
                         const CommandRegistry& registry);

    // A "Process Plug-in" command is named by a plug-in's class id: it takes
    // the plug-in's readable name when `pluginNames` has one for the
    // upper-cased id.
    static std::string title(const CommandKey& key, const PluginNameTable& pluginNames);
};

}  // namespace vexmoor
