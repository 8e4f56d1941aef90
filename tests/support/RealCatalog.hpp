#pragma once

#include "PaletteCore/Catalog/CatalogBuilder.hpp"
#include "PaletteCore/Catalog/KeyCommandsParser.hpp"
#include "PaletteCore/Catalog/PluginCacheParser.hpp"
#include "support/TestSupport.hpp"

#include <chrono>
#include <filesystem>

namespace vexmoor::test {

// The catalog of one real Cubase preferences folder, built the way the
// engine does: its key commands and collections, a fresh registry.
struct RealCatalog {
    KeyCommandsDocument document;
    CommandRegistry registry{CubaseProduct::cubase};
    RegistryChanges changes;
    Catalog catalog;

    explicit RealCatalog(const std::filesystem::path& folder, Date now = std::chrono::floor<Date::duration>(std::chrono::system_clock::now())) {
        document = KeyCommandsParser::parse(readFile(folder / "Key Commands.xml"));
        const PluginSources plugins{.collections =
                                        PluginCacheParser::parsePluginManager(readFile(folder / "PluginManager.xml"))};
        changes = registry.reconcile(document, now);
        catalog = CatalogBuilder::build(document, plugins, registry);
    }
};

}  // namespace vexmoor::test
