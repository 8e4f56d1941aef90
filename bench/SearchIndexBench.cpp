#include "PaletteCore/Search/CommandFamily.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "RealCatalog.hpp"
#include "SyntheticContent.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace vexmoor;
using bench::Content;
using bench::syntheticContent;

void BM_BuildSyntheticIndex(benchmark::State& state) {
    const Content& content = syntheticContent();
    const Library library;
    for (auto _ : state) {
        SearchIndex index =
            SearchIndexFactory::make(content.catalog, library, content.macros, {}, {}, Synonyms::standard());
        benchmark::DoNotOptimize(index);
    }
    state.counters["items"] = static_cast<double>(content.catalog.commands.size() + content.catalog.plugins.size() +
                                                  content.macros.size() + 9);
}
BENCHMARK(BM_BuildSyntheticIndex)->Unit(benchmark::kMillisecond);

void BM_DetectFamiliesOfSyntheticIndex(benchmark::State& state) {
    const Content& content = syntheticContent();
    const SearchIndex index =
        SearchIndexFactory::make(content.catalog, Library(), content.macros, {}, {}, Synonyms::standard());
    for (auto _ : state) benchmark::DoNotOptimize(CommandFamily::detect(index.items()));
    state.counters["families"] = static_cast<double>(index.families().size());
}
BENCHMARK(BM_DetectFamiliesOfSyntheticIndex)->Unit(benchmark::kMillisecond);

// The index the palette searches for the real Cubase 14 folder: 2,058
// commands, no plug-in caches, no user content.
void BM_BuildCubase14Index(benchmark::State& state) {
    const auto real = bench::realCubase14Catalog();
    if (!real) {
        state.SkipWithError("real Cubase fixtures not present");
        return;
    }
    const Catalog& catalog = *real;
    const Library library;
    for (auto _ : state)
        benchmark::DoNotOptimize(SearchIndexFactory::make(catalog, library, {}, {}, {}, Synonyms::standard()));
    state.counters["items"] = static_cast<double>(catalog.commands.size() + catalog.plugins.size() + 9);
}
BENCHMARK(BM_BuildCubase14Index)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
