#pragma once

#include "PaletteCore/Cubase/CubaseInstallation.hpp"
#include "PaletteCore/Cubase/CubaseProduct.hpp"
#include "PaletteCore/Cubase/DirectoryListing.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vexmoor {

// The Cubase or Nuendo installation whose preference files the catalog is
// built from.
struct CatalogTarget {
    CubaseProduct product = CubaseProduct::cubase;
    std::int64_t majorVersion = 0;
    std::optional<std::string> version;  // known from a running instance only
    std::filesystem::path preferencesDirectory;
    CubaseArchitecture architecture = CubaseArchitecture::unknown;

    // The best guess without a running Cubase: the product and version of
    // the newest catalog cache in the data folder, else the best of the
    // "<Product> <major>" folders in <home>/Library/Preferences (Cubase
    // before Nuendo, then the higher version). Reads no file.
    static std::optional<CatalogTarget> discover(const AppPaths& paths, const std::filesystem::path& home,
                                                 const DirectoryListing& listing);

    // "catalog-cache-<product>-<version>.json" with the product lower-cased:
    // the product and version, or nothing.
    static std::optional<std::pair<CubaseProduct, std::int64_t>> parseCacheName(std::string_view name);

    // A decimal version: ASCII digits only, no sign, within 64 bits.
    static std::optional<std::int64_t> parseVersion(std::string_view text);

    friend bool operator==(const CatalogTarget&, const CatalogTarget&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::CatalogTarget> {
    std::size_t operator()(const vexmoor::CatalogTarget& target) const noexcept;
};
