#include "BenchSupport.hpp"
#include "PaletteServices/Engine/CatalogPipeline.hpp"

#include <benchmark/benchmark.h>

#include <chrono>

namespace vexmoor::bench {
namespace {

namespace fs = std::filesystem;

// Empties a data folder for the next round.
void clearScratch(const ScratchFolder& folder) {
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry.path());
}

std::optional<CatalogTarget> realCubase14() {
    const auto fixtures = realFixtures();
    if (!fixtures) return std::nullopt;
    return CatalogTarget{
        .product = CubaseProduct::cubase, .majorVersion = 14, .preferencesDirectory = *fixtures / "cubase/Cubase 14"};
}

Date now() { return floorToSecond(std::chrono::time_point_cast<DateTicks>(std::chrono::system_clock::now())); }

// A first start: no cache, no registry, no manifest; everything is parsed,
// reconciled under the lock and written.
void BM_CatalogPipelineCold(benchmark::State& state) {
    const auto target = realCubase14();
    if (!target) return state.SkipWithError("the real Cubase files are not here");
    const ScratchFolder data;
    const AppPaths paths{data.path()};
    const FileSystemDirectoryListing listing;
    for (auto _ : state) {
        state.PauseTiming();
        clearScratch(data);
        state.ResumeTiming();
        auto build = CatalogPipeline::load(*target, paths, listing, std::nullopt, false, std::nullopt, now());
        if (build.fromCache || build.state != CatalogStatus::State::ok()) return state.SkipWithError("not parsed");
        benchmark::DoNotOptimize(build);
    }
}
BENCHMARK(BM_CatalogPipelineCold)->Unit(benchmark::kMillisecond);

// A later start with unchanged Cubase files: one stat per source and one
// read of the cache.
void BM_CatalogPipelineFromCache(benchmark::State& state) {
    const auto target = realCubase14();
    if (!target) return state.SkipWithError("the real Cubase files are not here");
    const ScratchFolder data;
    const AppPaths paths{data.path()};
    const FileSystemDirectoryListing listing;
    CatalogPipeline::load(*target, paths, listing, std::nullopt, false, std::nullopt, now());
    for (auto _ : state) {
        auto build = CatalogPipeline::load(*target, paths, listing, std::nullopt, false, std::nullopt, now());
        if (!build.fromCache) return state.SkipWithError("the cache was not used");
        benchmark::DoNotOptimize(build);
    }
}
BENCHMARK(BM_CatalogPipelineFromCache)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexmoor::bench
