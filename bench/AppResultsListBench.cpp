/*
 * Measures how the palette's list model applies a new list of items. Each benchmark alternates
 * between two prepared lists, so every iteration is a change: in one the lists differ only in
 * highlight lengths, in the other in how many rows each section holds.
 */
#include "Vexmoor/Palette/PaletteListModel.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vexmoor;

// The list the palette shows while typing: three sections, 50 rows.
std::vector<PaletteSection> typedSections(int keystroke, int rows) {
    std::vector<PaletteSection> sections;
    for (const char* id : {"recent", "results", "plugins"}) {
        PaletteSection section{id, std::string(id), {}};
        for (int i = 0; i < rows; ++i) {
            PaletteRow row;
            // Ids depend only on the section and the index, so the same row count gives the same
            // keys whatever the keystroke.
            row.id = std::string(id) + std::to_string(i);
            row.title = "Add Track Reverb Send " + std::to_string(i);
            row.subtitle = "Project";
            // The highlight's length follows the keystroke: keystroke 0 gives 1 character and
            // keystroke 1 gives 2, so lists made for different keystrokes differ only here.
            row.highlights = {{0, static_cast<std::size_t>(1 + keystroke % 5)}};
            section.rows.push_back(std::move(row));
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

// Same rows, new highlights: every row refreshes in place.
void BM_ResultsListSameRowsNewHighlights(benchmark::State& state) {
    PaletteListModel model;
    const auto a = PaletteListItem::items(typedSections(0, 17));
    const auto b = PaletteListItem::items(typedSections(1, 17));
    bool flip = false;
    // Because of the flip, no apply hands the model the list it already holds.
    for (auto _ : state) {
        model.apply(flip ? a : b, true);
        flip = !flip;
    }
}
BENCHMARK(BM_ResultsListSameRowsNewHighlights);

// A keystroke that narrows 50 rows to 20 and back: removals and insertions.
void BM_ResultsListNarrowAndWiden(benchmark::State& state) {
    PaletteListModel model;
    const auto wide = PaletteListItem::items(typedSections(0, 17));
    const auto narrow = PaletteListItem::items(typedSections(0, 7));
    bool flip = false;
    for (auto _ : state) {
        model.apply(flip ? wide : narrow, true);
        flip = !flip;
    }
}
BENCHMARK(BM_ResultsListNarrowAndWiden);

}  // namespace
