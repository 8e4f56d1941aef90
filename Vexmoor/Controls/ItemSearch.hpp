#pragma once

#include "PaletteCore/Search/SearchItem.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

class SearchIndex;
class SearchScope;

// The item picker of the editors: a text search over the palette's index
// without context, learning, favorites or availability.
namespace ItemSearch {

using Filter = std::function<bool(const SearchItem&)>;

// The symbol name of an item's kind.
std::string symbol(const SearchItem::Kind& kind);
// The secondary line of an item; a plug-in without vendor and
// sub-categories gives an empty text.
std::optional<std::string> subtitle(const SearchItem& item);

// The query as searched: spaces and tabs trimmed at both ends.
std::string_view trimmedQuery(std::string_view query);

// Positions in `index.items()` of the rows to list: the matches of the
// trimmed query in search order that `include` admits, at most `limit`.
// Nothing for an empty query or a limit below 1.
std::vector<std::int32_t> rows(const SearchIndex& index, const SearchScope& scope, std::string_view query,
                               std::int64_t limit, const Filter& include = {});

}  // namespace ItemSearch
}  // namespace vexmoor
