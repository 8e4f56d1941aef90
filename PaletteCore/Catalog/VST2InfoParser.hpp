#pragma once

#include "PaletteCore/Catalog/CatalogError.hpp"
#include "PaletteCore/Catalog/PluginClassRecord.hpp"

#include <string_view>
#include <vector>

namespace vexmoor::PluginCacheParser {

// "Vst2xPlugin Infos.xml" (root "Vst2xPlugins"): one record of format vst2
// per plug-in with a class id and a name, in document order.
std::vector<PluginClassRecord> parseVST2Infos(std::string_view data);

// "Vst2xPlugin Blacklist.xml" (root "Vst2xBlacklist"): every attribute name
// and value and every text below the "BlackList" member, trimmed.
PluginEntrySet parseVST2Blacklist(std::string_view data);

}  // namespace vexmoor::PluginCacheParser
