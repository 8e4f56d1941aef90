#include "Vexmoor/Palette/PaletteWarmUp.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vexmoor {
namespace {

// Every kind of row is painted once, whatever the number of rows shown,
// with the parts around the rows that a first opening draws.
TEST(PaletteWarmUpTest, StatesShowEveryKindOfRowWithinTheRowsShown) {
    for (const std::size_t rowsShown : {std::size_t{0}, std::size_t{1}, std::size_t{9}, std::size_t{40}}) {
        SCOPED_TRACE(rowsShown);
        std::set<PaletteRow::Icon> icons;
        std::set<std::string> ids;
        for (const PaletteViewState& state : PaletteWarmUp::states(rowsShown)) {
            const auto rows = state.rows();
            ASSERT_FALSE(rows.empty());
            EXPECT_LE(rows.size(), std::max<std::size_t>(rowsShown, 1));
            for (const PaletteRow& row : rows) {
                icons.insert(row.icon);
                EXPECT_TRUE(ids.insert(row.id).second) << row.id;
            }
            EXPECT_TRUE(state.contextBar.trackName && state.contextBar.warning);
            EXPECT_FALSE(state.footer.empty());
            EXPECT_TRUE(state.progress.has_value());
        }
        EXPECT_EQ(icons.size(), static_cast<std::size_t>(PaletteRow::Icon::warning) + 1);
    }
}

}  // namespace
}  // namespace vexmoor
