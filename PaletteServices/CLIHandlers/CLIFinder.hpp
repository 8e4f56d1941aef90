#pragma once

#include "PaletteCore/CLI/CLICommandRecords.hpp"
#include "PaletteCore/CLI/CLIError.hpp"
#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Ranking/Ranker.hpp"
#include "PaletteCore/Shortcuts/ShortcutIndex.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The rows of `find`, for the app over its live index and for the tool over
// the newest catalog cache. Reads the palette's query grammar: plain text,
// or one of the six slash commands that narrow a search; any other command
// is refused with a CLIError.
namespace vexmoor::CLIFinder {

// Catalog commands by key, the first of a key kept; valid while the
// catalog is.
using CommandMap = std::unordered_map<CommandKey, const Command*>;

// At most `limit` rows (at least 1), in rank order; no match is no error.
std::vector<CLIFoundItem> find(std::string_view text, std::size_t limit, const Ranker& ranker,
                               const ShortcutIndex& shortcuts, const Catalog& catalog);
// The same with the catalog's commands already mapped, for a caller that
// finds over one catalog many times.
std::vector<CLIFoundItem> find(std::string_view text, std::size_t limit, const Ranker& ranker,
                               const ShortcutIndex& shortcuts, const CommandMap& commands);

CommandMap commandsByKey(const Catalog& catalog);
// "command" and the other command kinds' names, "plugin", "instrument",
// "app", "macro", "chain".
std::string kindName(const SearchItem::Kind& kind);
// One row; a command row takes its qualified name, id and keys from the
// catalog command of its key, and has none without one.
CLIFoundItem foundItem(const SearchItem& item, const CommandMap& commands, bool isExact, std::optional<double> score,
                       std::optional<std::string> family);

}  // namespace vexmoor::CLIFinder
