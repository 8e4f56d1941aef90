#pragma once

#include "PaletteCore/Catalog/CommandManifest.hpp"
#include "PaletteCore/Cubase/DirectoryListing.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteServices/Engine/CatalogBuild.hpp"
#include "PaletteServices/Engine/CatalogTarget.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

class Log;

// Turns one target's preference files into a catalog build: from the
// catalog cache while its sources are unchanged, else by parsing Cubase's
// files and reconciling the stable ids under "registry.lock" (shared with
// the command-line tool), then writing the cache and the catalog's
// manifest. Stateless; synchronous; never throws: every failure becomes the
// build's state or one of its failures, and, mostly, a line in the
// "catalog" log.
namespace CatalogPipeline {

// Cubase's files are read whole; one larger than this (far above any real
// one) is treated as unreadable rather than read into memory.
inline constexpr std::size_t maxSourceBytes = std::size_t{64} << 20;

// `fallback`: the catalog kept when "Key Commands.xml" cannot be used (the
// cache's catalog when none is given). `forceParse`: ignore a current
// cache. `installedScript`: where the installed script is, when it counts
// as installed. Blocks while another thread or process holds the registry
// lock.
CatalogBuild load(const CatalogTarget& target, const AppPaths& paths, const DirectoryListing& listing,
                  const std::optional<Catalog>& fallback, bool forceParse,
                  const std::optional<std::filesystem::path>& installedScript, Date now);

// Writes "manifests/<hash>.json" unless a file of that name exists. A
// failure is logged and given back in the user's words.
std::optional<std::string> ensure(const CommandManifest& manifest, const AppPaths& paths);

// `failures` with each sentence once, in the order first said: the
// manifests of one run go to one folder, whose failure is said once.
std::vector<std::string> distinct(std::vector<std::string> failures);

// The app actions offered on this desktop, which a search snapshot's
// origin records: the snapshot written here and offline find's check of it
// both take them from here, so that they cannot disagree.
SearchIndexFactory::MenuMapOffer menuMapOffer();

const Log& logger();

}  // namespace CatalogPipeline

}  // namespace vexmoor
