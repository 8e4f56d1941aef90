/*
 * Builds the error's message from the column's name and the two counts, and keeps all three values
 * for callers to read.
 */
#include "PaletteCore/Search/SearchIndexError.hpp"

#include <string>

namespace vexmoor {

SearchIndexError::SearchIndexError(Column column, std::uint64_t needed, std::uint64_t limit)
    : std::runtime_error("search index too large: " + std::string(toString(column)) + " needs " +
                         std::to_string(needed) + ", the limit is " + std::to_string(limit)),
      column_(column),
      needed_(needed),
      limit_(limit) {}

}  // namespace vexmoor
