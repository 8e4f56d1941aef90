#pragma once

#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Catalog/RegistryChanges.hpp"
#include "PaletteCore/Cubase/CubasePreferenceFiles.hpp"
#include "PaletteCore/Engine/EngineStatus.hpp"
#include "PaletteCore/Support/ISODate.hpp"
#include "PaletteServices/Engine/InstalledScript.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

// The result of one catalog load.
struct CatalogBuild {
    Catalog catalog;
    // ok from the cache or a parse; missing without "Key Commands.xml";
    // failed with the error's text when it or the registry failed.
    CatalogStatus::State state;
    bool hasPluginCaches = false;      // a VST3 plug-in cache or a module cache exists
    std::vector<MacroRename> renames;  // found by this load's reconcile
    Date builtAt{};                    // the cache file's date for a build from the cache
    bool fromCache = false;
    CubasePreferenceFiles files;  // the target's resolved sources
    std::optional<InstalledScript> installedScript;
    // What else failed (a plug-in cache not read, the cache or a manifest
    // not written), one sentence each in the user's words; the log has the
    // details. A failed build keeps those met before its failure, whose own
    // text is the state's. The engine adds what failed as renamed macros
    // took the library and the usage along.
    std::vector<std::string> failures;

    friend bool operator==(const CatalogBuild&, const CatalogBuild&) = default;
};

}  // namespace vexmoor
