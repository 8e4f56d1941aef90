#pragma once

#include "PaletteCore/Presentation/PaletteViewState.hpp"

#include <cstddef>
#include <vector>

// View states that show between them what palette openings draw: a row of
// every kind, with highlights, subtitles, details, shortcuts and marks,
// section titles, the context bar's chips and warning, footer hints and a
// progress line. Painted once, hidden, at start-up, they make the symbols,
// glyphs and layouts the first hot key would otherwise wait for.
namespace vexmoor::PaletteWarmUp {

// Each state holds at most `rowsShown` rows (at least one), so that every
// row is painted.
std::vector<PaletteViewState> states(std::size_t rowsShown);

}  // namespace vexmoor::PaletteWarmUp
