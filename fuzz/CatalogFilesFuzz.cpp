// The catalog's own files: the cache, the registry and a manifest. Whatever
// one of them reads, writing it and reading that again gives the same value
// and the same bytes. A registry read from a file stays readable after the
// next reconciliation, and one recovered from a manifest is readable too:
// a file the pipeline writes must never be one it cannot read.

#include "FuzzSupport.hpp"

#include "PaletteCore/Catalog/CatalogCache.hpp"
#include "PaletteCore/Catalog/CatalogError.hpp"
#include "PaletteCore/Catalog/CommandManifest.hpp"
#include "PaletteCore/Catalog/CommandRegistry.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <optional>
#include <vector>

using namespace vexmoor;

namespace {

const Date reconciledAt = Date{} + std::chrono::hours(24 * 365 * 55);

template <class T>
std::optional<T> roundTrip(std::string_view text, const char* property) {
    std::optional<T> value;
    try {
        value = T::decode(text);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
    const std::string written = value->encoded();
    const T read = T::decode(written);
    fuzz::require(read == *value, property);
    fuzz::require(read.encoded() == written, property);
    return value;
}

// Every command again, missing ones back, and a new one: a registry with an
// id left takes it, and what it writes then reads back.
void reconcileOnce(CommandRegistry registry) {
    std::vector<CommandKey> commands;
    for (const CommandRegistry::Entry& entry : registry.entries()) commands.push_back(entry.key);
    commands.push_back({"Fuzz", "A command not seen before"});
    const bool full = registry.nextId() == CommandRegistry::idLimit ||
                      registry.id(commands.back()).has_value();
    try {
        registry.reconcile(commands, {}, reconciledAt);
    } catch (const CatalogError&) {
        fuzz::require(full, "a registry with ids left takes a new command");
        return;
    }
    fuzz::require(CommandRegistry::decode(registry.encoded()) == registry, "a reconciled registry reads back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);
    roundTrip<CatalogCache>(text, "a cache reads back as itself");
    if (const auto manifest = roundTrip<CommandManifest>(text, "a manifest reads back as itself")) {
        const CommandRegistry recovered =
            CommandRegistry::recover(manifest->product, {*manifest}, manifest->commands, reconciledAt);
        fuzz::require(CommandRegistry::decode(recovered.encoded()) == recovered, "a recovered registry reads back");
    }
    if (const auto registry = roundTrip<CommandRegistry>(text, "a registry reads back as itself"))
        reconcileOnce(*registry);
    return 0;
}
