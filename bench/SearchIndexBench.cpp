#include "PaletteCore/Search/CommandFamily.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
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

}  // namespace
