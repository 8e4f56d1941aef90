#pragma once

#include "PaletteCore/Model/CommandKey.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vexmoor {

// Command ids and the commands they stand for: a catalog's commands, a
// registry's active commands, the ids baked into one script.
using CommandIdMap = std::map<std::int64_t, CommandKey>;

// 32-bit FNV-1a.
struct FNV1a32 {
    static constexpr std::uint32_t offsetBasis = 0x811C9DC5u;
    static constexpr std::uint32_t prime = 16777619u;

    std::uint32_t state = offsetBasis;

    void combine(std::string_view bytes) {
        for (unsigned char b : bytes) state = (state ^ b) * prime;
    }

    friend bool operator==(const FNV1a32&, const FNV1a32&) = default;
};

class CatalogFingerprint {
public:
    CatalogFingerprint() = delete;

    // Eight lower-case hexadecimal digits over the lines
    // "<id>\t<category>\t<name>\n" in ascending id order. Texts are hashed
    // byte for byte: the same text in another normal form is another
    // catalog, as it is to the script that binds it.
    static std::string make(const CommandIdMap& commands);
};

}  // namespace vexmoor
