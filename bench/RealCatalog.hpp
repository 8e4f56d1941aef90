#pragma once

#include "BenchSupport.hpp"
#include "PaletteCore/Catalog/CatalogBuilder.hpp"
#include "PaletteCore/Catalog/KeyCommandsParser.hpp"
#include "PaletteCore/Catalog/PluginCacheParser.hpp"

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>

namespace vexmoor::bench {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The catalog of the real Cubase 14 folder (key commands and collections,
// a fresh registry), or nothing when the fixtures are absent.
inline std::optional<Catalog> realCubase14Catalog() {
    const auto fixtures = realFixtures();
    if (!fixtures) return std::nullopt;
    const auto folder = *fixtures / "cubase/Cubase 14";
    const auto document = KeyCommandsParser::parse(readFile(folder / "Key Commands.xml"));
    const PluginSources plugins{.collections =
                                    PluginCacheParser::parsePluginManager(readFile(folder / "PluginManager.xml"))};
    CommandRegistry registry(CubaseProduct::cubase);
    registry.reconcile(document, std::chrono::floor<Date::duration>(std::chrono::system_clock::now()));
    return CatalogBuilder::build(document, plugins, registry);
}

}  // namespace vexmoor::bench
