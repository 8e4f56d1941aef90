#include "PaletteCore/Catalog/CommandTitle.hpp"
#include "PaletteCore/Search/Synonyms.hpp"
#include "PaletteCore/Search/TextNormalizer.hpp"

#include "BenchSupport.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using vexmoor::TextNormalizer;

struct Row {
    std::string category;
    std::string label;
};

// The real Cubase command list when present, else a few typical titles.
const std::vector<Row>& commandRows() {
    static const std::vector<Row> rows = [] {
        std::vector<Row> out;
        if (const auto dir = vexmoor::bench::realFixtures()) {
            std::ifstream file(*dir / "cubase" / "command-list-cubase13.tsv");
            std::string line;
            std::getline(file, line);
            while (std::getline(file, line)) {
                // tab, category label, category id, command id, command label
                std::vector<std::string> fields;
                std::size_t start = 0;
                for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
                    fields.push_back(line.substr(start, tab - start));
                fields.push_back(line.substr(start));
                if (fields.size() == 5) out.push_back({fields[2], fields[4]});
            }
        }
        if (out.empty())
            out = {{"Edit", "Undo"},          {"AddTrack", "Audio Mono"},    {"Nudge", "Left"},
                   {"Transport", "Nudge +1"}, {"Devices", "Mixer"},          {"MIDI", "Quantize MIDI Event Lengths"},
                   {"Zoom", "Zoom In"},       {"Editors", "Open MixWindow"}, {"Audio", "Normalize -1 dB"}};
        return out;
    }();
    return rows;
}

const std::vector<std::string> queries = {"a",    "ad",     "add tr",      "quant",       "nudge le",
                                          "-12",  "eq3",    "mix con",     "silenciar p", "zoom in",
                                          "undo", "render", "open mixwin", "x +5"};

const std::vector<std::string> accentedTitles = {"Cuantizaci\u00f3n de la selecci\u00f3n", "A\u00f1adir pista de audio",
                                                 "Stra\u00dfe \u00c4ndern", "Ajustes de la consola de mezcla",
                                                 "\u00c9xito"};

void BM_NormalizeTitles(benchmark::State& state) {
    const auto& rows = commandRows();
    for (auto _ : state)
        for (const Row& row : rows) benchmark::DoNotOptimize(TextNormalizer::normalize(row.label));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}
BENCHMARK(BM_NormalizeTitles);

// What every keystroke pays for the typed text.
void BM_WordsOfQueries(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& query : queries) benchmark::DoNotOptimize(TextNormalizer::words(query));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(queries.size()));
}
BENCHMARK(BM_WordsOfQueries);

void BM_NormalizeQueries(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& query : queries) benchmark::DoNotOptimize(TextNormalizer::normalize(query));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(queries.size()));
}
BENCHMARK(BM_NormalizeQueries);

void BM_NormalizeAccentedTitles(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& title : accentedTitles) benchmark::DoNotOptimize(TextNormalizer::normalize(title));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(accentedTitles.size()));
}
BENCHMARK(BM_NormalizeAccentedTitles);

// Highlighting tokenizes each shown title with source ranges.
void BM_TokenizeTitlesWithRanges(benchmark::State& state) {
    const auto& rows = commandRows();
    for (auto _ : state)
        for (const Row& row : rows) benchmark::DoNotOptimize(TextNormalizer::tokenize(row.label, true));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}
BENCHMARK(BM_TokenizeTitlesWithRanges);

void BM_CommandTitles(benchmark::State& state) {
    const auto& rows = commandRows();
    for (auto _ : state)
        for (const Row& row : rows) benchmark::DoNotOptimize(vexmoor::CommandTitle::make(row.category, row.label));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}
BENCHMARK(BM_CommandTitles);

void BM_SynonymLookups(benchmark::State& state) {
    const auto& synonyms = vexmoor::Synonyms::standard();
    for (auto _ : state)
        for (const std::string& query : queries) benchmark::DoNotOptimize(synonyms.targets(query));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(queries.size()));
}
BENCHMARK(BM_SynonymLookups);

}  // namespace
