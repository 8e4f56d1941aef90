#include "Vexmoor/Palette/PaletteWarmUp.hpp"

#include "PaletteCore/Presentation/PaletteInput.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vexmoor {
namespace {

// Every kind of row is painted once, whatever the number of rows shown,
// with the parts around the rows that a first opening draws: the footer's
// keys spelled as the palette spells them, or other glyphs would be warmed.
TEST(PaletteWarmUpTest, StatesShowEveryKindOfRowWithinTheRowsShown) {
    using Kind = PaletteKey::Kind;
    std::set<std::string> paletteKeys;
    for (const KeyModifiers modifiers : {KeyModifiers{}, KeyModifiers::option(), KeyModifiers::shift(),
                                         KeyModifiers::option() | KeyModifiers::shift()})
        paletteKeys.insert(*PaletteKey::enter(modifiers).glyph());
    for (const Kind kind : {Kind::tab, Kind::escape, Kind::actions, Kind::toggleFavorite, Kind::copyRow,
                            Kind::commandBackspace, Kind::commandB, Kind::commandE, Kind::stop})
        paletteKeys.insert(*PaletteKey::of(kind).glyph());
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
            for (const FooterHint& hint : state.footer) EXPECT_TRUE(paletteKeys.contains(hint.keys)) << hint.keys;
            EXPECT_TRUE(state.progress.has_value());
        }
        EXPECT_EQ(icons.size(), static_cast<std::size_t>(PaletteRow::Icon::warning) + 1);
    }
}

}  // namespace
}  // namespace vexmoor
