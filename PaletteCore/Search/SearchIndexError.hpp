#pragma once

#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/ErrorValue.hpp"

#include <cstdint>
#include <stdexcept>

namespace vexmoor {

// The search index keeps positions, ids and offsets in signed 32-bit
// columns; an input that would need a larger value is refused rather than
// stored wrapped.
class SearchIndexError : public std::runtime_error, public Transferable<SearchIndexError> {
public:
    // Which count outgrew its column.
    enum class Column { items, fields, fieldWords, vocabulary, vocabChars, titleLength };

    SearchIndexError(Column column, std::uint64_t needed, std::uint64_t limit);

    Column column() const { return column_; }
    std::uint64_t needed() const { return needed_; }
    std::uint64_t limit() const { return limit_; }

private:
    Column column_;
    std::uint64_t needed_;
    std::uint64_t limit_;
};

template <>
struct EnumTraits<SearchIndexError::Column> {
    static constexpr std::string_view typeName = "SearchIndexError.Column";
    static constexpr EnumCase<SearchIndexError::Column> cases[] = {
        {SearchIndexError::Column::items, "items"},           {SearchIndexError::Column::fields, "fields"},
        {SearchIndexError::Column::fieldWords, "fieldWords"}, {SearchIndexError::Column::vocabulary, "vocabulary"},
        {SearchIndexError::Column::vocabChars, "vocabChars"}, {SearchIndexError::Column::titleLength, "titleLength"},
    };
};

}  // namespace vexmoor
