// The catalog's own files: the cache, the registry and a manifest. Whatever
// one of them reads, writing it and reading that again gives the same value
// and the same bytes.

#include "FuzzSupport.hpp"

#include "PaletteCore/Catalog/CatalogCache.hpp"
#include "PaletteCore/Catalog/CommandManifest.hpp"
#include "PaletteCore/Catalog/CommandRegistry.hpp"

#include <optional>

using namespace vexmoor;

namespace {

template <class T>
void roundTrip(std::string_view text, const char* property) {
    std::optional<T> value;
    try {
        value = T::decode(text);
    } catch (const DecodingError&) {
        return;
    }
    const std::string written = value->encoded();
    const T read = T::decode(written);
    fuzz::require(read == *value, property);
    fuzz::require(read.encoded() == written, property);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);
    roundTrip<CatalogCache>(text, "a cache reads back as itself");
    roundTrip<CommandManifest>(text, "a manifest reads back as itself");
    roundTrip<CommandRegistry>(text, "a registry reads back as itself");
    return 0;
}
