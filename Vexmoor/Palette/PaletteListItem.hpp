#pragma once

#include "PaletteCore/Presentation/PaletteViewState.hpp"

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace vexmoor {

// One line of the results list: a section header or a result row.
struct PaletteListItem {
    struct Header {
        std::string sectionID;
        std::string title;
        friend bool operator==(const Header&, const Header&) = default;
    };
    struct Row {
        std::string sectionID;
        PaletteRow row;
        friend bool operator==(const Row&, const Row&) = default;
    };

    std::variant<Header, Row> value;

    bool isHeader() const { return std::holds_alternative<Header>(value); }
    bool isRow() const { return std::holds_alternative<Row>(value); }
    const Header& header() const { return std::get<Header>(value); }
    const Row& row() const { return std::get<Row>(value); }

    // Identity across renders: the kind, the section and the row id; never
    // the row's content, so new highlights refresh a row in place while a
    // row moved to another section is removed and inserted.
    std::string key() const;

    // Sections without rows show nothing; a header only for a title that
    // is present and not empty.
    static std::vector<PaletteListItem> items(const std::vector<PaletteSection>& sections);

    friend bool operator==(const PaletteListItem&, const PaletteListItem&) = default;
};

// A minimal edit script between two key lists: the offsets to remove from
// the old list and the offsets to insert into the new one, both ascending.
struct KeyedDiff {
    std::vector<std::size_t> removals;
    std::vector<std::size_t> insertions;
    friend bool operator==(const KeyedDiff&, const KeyedDiff&) = default;
};

KeyedDiff keyedDiff(const std::vector<std::string>& oldKeys, const std::vector<std::string>& newKeys);

std::vector<std::string> keys(const std::vector<PaletteListItem>& items);

}  // namespace vexmoor
