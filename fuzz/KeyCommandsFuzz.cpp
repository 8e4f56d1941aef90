// "Key Commands.xml" as Cubase might write it, or garbled: the reader either
// gives a document or a CatalogError. What it gives must survive the rest of
// the catalog pipeline: every key string reads as a stroke whose notation
// reads back the same, and the catalog built from the document comes back
// unchanged from its cache file.

#include "FuzzSupport.hpp"

#include "PaletteCore/Catalog/CatalogBuilder.hpp"
#include "PaletteCore/Catalog/CatalogCache.hpp"
#include "PaletteCore/Catalog/CatalogError.hpp"
#include "PaletteCore/Catalog/CommandRegistry.hpp"
#include "PaletteCore/Catalog/KeyCommandsParser.hpp"
#include "PaletteCore/Shortcuts/KeyStroke.hpp"

using namespace vexmoor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeyCommandsDocument document;
    try {
        document = KeyCommandsParser::parse(fuzz::text(data, size));
    } catch (const CatalogError&) {
        return 0;
    }
    for (const KeyCommandEntry& entry : document.commands) {
        for (const std::string& key : entry.keys) {
            const auto stroke = KeyStroke::fromCubaseNotation(key);
            if (!stroke) continue;
            fuzz::require(KeyStroke::fromCubaseNotation(stroke->cubaseNotation()) == stroke,
                          "a key string's notation reads back as the same stroke");
        }
    }

    CommandRegistry registry(CubaseProduct::cubase);
    try {
        registry.reconcile(document, Date{});
    } catch (const CatalogError&) {
        return 0;  // more commands than ids
    }
    fuzz::require(CommandRegistry::decode(registry.encoded()) == registry, "the registry reads back");
    const Catalog catalog = CatalogBuilder::build(document, {}, registry);
    const CatalogCache cache = CatalogCache::make(catalog, {});
    fuzz::require(CatalogCache::decode(cache.encoded()) == cache, "the catalog reads back from its cache");
    return 0;
}
