// Cubase's plug-in caches: every reader takes the input (only the one whose
// root element it names gets far), and whatever they read must merge into a
// catalog that comes back unchanged from its cache file.

#include "FuzzSupport.hpp"

#include "PaletteCore/Catalog/CatalogBuilder.hpp"
#include "PaletteCore/Catalog/CatalogCache.hpp"
#include "PaletteCore/Catalog/CatalogError.hpp"
#include "PaletteCore/Catalog/CommandRegistry.hpp"
#include "PaletteCore/Catalog/PluginCacheParser.hpp"
#include "PaletteCore/Catalog/PluginSources.hpp"
#include "PaletteCore/Catalog/VST2InfoParser.hpp"
#include "PaletteCore/Catalog/VST3CacheParser.hpp"

using namespace vexmoor;

namespace {

template <class T, class Read>
void readInto(T& field, Read read) {
    try {
        field = read();
    } catch (const CatalogError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);
    PluginSources sources;
    readInto(sources.vst3, [&] { return PluginCacheParser::parseVST3Cache(text); });
    readInto(sources.vst3Blocklist, [&] { return PluginCacheParser::parseVST3Blocklist(text); });
    readInto(sources.modules, [&] { return PluginCacheParser::parseModuleCache(text); });
    readInto(sources.vst2, [&] { return PluginCacheParser::parseVST2Infos(text); });
    readInto(sources.vst2Blacklist, [&] { return PluginCacheParser::parseVST2Blacklist(text); });
    readInto(sources.fallbackNames, [&] { return PluginCacheParser::parsePlugInfoV4(text); });
    readInto(sources.collections, [&] { return PluginCacheParser::parsePluginManager(text); });

    sources.readableNames();
    const Catalog catalog = CatalogBuilder::build({}, sources, CommandRegistry(CubaseProduct::cubase));
    const CatalogCache cache = CatalogCache::make(catalog, {});
    fuzz::require(CatalogCache::decode(cache.encoded()) == cache, "the catalog reads back from its cache");
    return 0;
}
