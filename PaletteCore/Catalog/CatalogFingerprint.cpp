#include "PaletteCore/Catalog/CatalogFingerprint.hpp"

#include <charconv>
#include <cstdio>

namespace vexmoor {

std::string CatalogFingerprint::make(const CommandIdMap& commands) {
    FNV1a32 hash;
    char digits[24];
    for (const auto& [id, key] : commands) {
        const auto end = std::to_chars(digits, digits + sizeof digits, id).ptr;
        hash.combine(std::string_view(digits, static_cast<std::size_t>(end - digits)));
        hash.combine("\t");
        hash.combine(key.category);
        hash.combine("\t");
        hash.combine(key.name);
        hash.combine("\n");
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash.state));
    return text;
}

}  // namespace vexmoor
