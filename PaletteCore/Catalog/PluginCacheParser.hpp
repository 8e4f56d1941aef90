#pragma once

#include "PaletteCore/Catalog/CatalogError.hpp"
#include "PaletteCore/Catalog/PluginClassRecord.hpp"
#include "PaletteCore/Catalog/PluginCollection.hpp"
#include "PaletteCore/Catalog/VST2InfoParser.hpp"
#include "PaletteCore/Catalog/VST3CacheParser.hpp"

#include <string_view>
#include <vector>

// The readers of Cubase's plug-in caches. Each takes the whole file, reads
// it in one streaming pass and returns its whole result, or throws the
// stream's CatalogError (malformedXML, or unexpectedRoot naming the file)
// unchanged. Content they do not recognise is skipped, never reported.
// Pure: calls may run in parallel.
namespace vexmoor::PluginCacheParser {

// "Module Cache.xml" (root "ModuleManager"): the classes of each module
// entry, entries in file order and classes by index (2 before 10 before x),
// all of format vst3, without path or compatible uids.
std::vector<PluginClassRecord> parseModuleCache(std::string_view data);

// "VstPlugInfoV4.xml" (root "VstPlugInfo"): upper-case class id to name;
// the first name of a class id wins.
PluginNameTable parsePlugInfoV4(std::string_view data);

// "PluginManager.xml" (root "PluginManager"): the user's collections in file
// order, each with every plug-in inside it, folders included.
std::vector<PluginCollection> parsePluginManager(std::string_view data);

}  // namespace vexmoor::PluginCacheParser
