#pragma once

#include "PaletteCore/CLI/CLICommandRecords.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteCore/Support/ISODate.hpp"

#include <filesystem>
#include <optional>
#include <variant>

namespace vexmoor {

// `find` without the app: the newest catalog cache and the user's library,
// macros and chains that the app left in its data folder, with the app
// actions the app offers on this desktop, ranked by text only (no context,
// learning, favorites, availability or menu paths) by the same finder as
// the app's. Reads the data folder, never writes, moves or locks anything
// in it. The search snapshot in the cache folder answers when it was made
// from those very files and actions; otherwise the index is built from
// them and a new snapshot written for the next run. Staged snapshots that
// runs ended mid-write left in the cache folder are removed once old.
namespace OfflineFind {

// Why there are no rows: no catalog cache at all, or the newest one is
// damaged (it cannot be read, decoded or indexed; an older cache is not
// tried instead).
enum class UnusableCache { missing, damaged };

// The rows, or why there are none. The finder's CLIError (an empty text, a
// bad slash command) is passed on.
std::variant<CLIFindResult, UnusableCache> find(const CLIFindArgs& args, const AppPaths& paths, Date now);

// The "catalog-cache-*.json" of the data folder modified last; of equal
// dates the first listed. Hidden files of atomic writes never count.
std::optional<std::filesystem::path> newestCatalogCache(const AppPaths& paths);

}  // namespace OfflineFind

}  // namespace vexmoor
