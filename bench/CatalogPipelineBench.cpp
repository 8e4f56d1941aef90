#include "BenchSupport.hpp"
#include "PaletteServices/Engine/CatalogPipeline.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace vexmoor::bench {
namespace {

namespace fs = std::filesystem;

// A data folder of its own, removed at the end.
struct ScratchData {
    ScratchData() {
        std::random_device random;
        root = fs::temp_directory_path() / ("vexmoor-bench-" + std::to_string(random()));
        fs::create_directories(root);
    }
    ~ScratchData() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    void clear() const {
        for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    }
    fs::path root;
};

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
    const ScratchData data;
    const AppPaths paths{data.root};
    const FileSystemDirectoryListing listing;
    for (auto _ : state) {
        state.PauseTiming();
        data.clear();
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
    const ScratchData data;
    const AppPaths paths{data.root};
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
