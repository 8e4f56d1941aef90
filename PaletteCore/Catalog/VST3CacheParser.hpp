#pragma once

#include "PaletteCore/Catalog/CatalogError.hpp"
#include "PaletteCore/Catalog/PluginClassRecord.hpp"

#include <string_view>
#include <vector>

namespace vexmoor::PluginCacheParser {

// "vst3plugins.xml" (root "plugins"): the classes of every module in
// document order, of format vst3, with the module's path and the class's
// compatible uids.
std::vector<PluginClassRecord> parseVST3Cache(std::string_view data);

// "vst3blocklist.xml" (root "plugins"): the blocked module paths, trimmed,
// as written (a final slash included).
PluginEntrySet parseVST3Blocklist(std::string_view data);

}  // namespace vexmoor::PluginCacheParser
