#pragma once

#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteCore/Support/EnumNames.hpp"

#include <filesystem>

namespace vexmoor {

// The host served. Its raw value names preference folders, registry files
// and manifests; its JSON form is that text.
enum class CubaseProduct { cubase, nuendo };

template <>
struct EnumTraits<CubaseProduct> {
    static constexpr std::string_view typeName = "CubaseProduct";
    static constexpr EnumCase<CubaseProduct> cases[] = {
        {CubaseProduct::cubase, "Cubase"},
        {CubaseProduct::nuendo, "Nuendo"},
    };
};

// Where the generated MIDI Remote script of this build goes:
// <home>/Documents/Steinberg/<product>/MIDI Remote/Driver Scripts/Local/Tesk/<device>.
std::filesystem::path scriptDirectory(CubaseProduct product, const std::filesystem::path& home, AppVariant variant);

}  // namespace vexmoor
