/*
 * Times the two ways a start gets the Cubase 14 catalog from the real fixture files. One parses
 * Key Commands.xml and PluginManager.xml and builds the catalog. The other decodes a catalog cache
 * that was written once, beforehand, into a scratch folder. Both benchmarks skip when the fixtures
 * are absent, and both report only aggregates over ten repetitions.
 */
#include "PaletteCore/Catalog/CatalogBuilder.hpp"
#include "PaletteCore/Catalog/CatalogCache.hpp"
#include "PaletteCore/Catalog/KeyCommandsParser.hpp"
#include "PaletteCore/Catalog/PluginCacheParser.hpp"

#include "BenchSupport.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace vexmoor;

std::string readFile(const std::filesystem::path& path) {
    // Reads the whole file in binary mode, so nothing is translated.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What a start without a usable cache does: read and parse Cubase's files,
// reconcile the registry (already holding every command, as after the first
// run) and build the catalog.
Catalog buildFromFolder(const std::filesystem::path& folder, const CommandRegistry& saved) {
    const auto document = KeyCommandsParser::parse(readFile(folder / "Key Commands.xml"));
    const PluginSources plugins{.collections =
                                    PluginCacheParser::parsePluginManager(readFile(folder / "PluginManager.xml"))};
    // Copies the saved registry, so each iteration reconciles from the same starting state rather
    // than from one an earlier iteration changed.
    CommandRegistry registry = saved;
    // Reconciles at the current time, floored to Date's tick.
    registry.reconcile(document, std::chrono::floor<Date::duration>(std::chrono::system_clock::now()));
    return CatalogBuilder::build(document, plugins, registry);
}

std::optional<std::filesystem::path> cubase14() {
    const auto fixtures = bench::realFixtures();
    if (!fixtures) return std::nullopt;
    return *fixtures / "cubase/Cubase 14";
}

CommandRegistry registryOf(const std::filesystem::path& folder) {
    CommandRegistry registry(CubaseProduct::cubase);
    registry.reconcile(KeyCommandsParser::parse(readFile(folder / "Key Commands.xml")),
                       std::chrono::floor<Date::duration>(std::chrono::system_clock::now()));
    return registry;
}

void BM_BuildCubase14Catalog(benchmark::State& state) {
    const auto folder = cubase14();
    if (!folder) {
        state.SkipWithError("real Cubase fixtures not present");
        return;
    }
    // The registry is made once, outside the timed loop, so the loop times only parsing,
    // reconciling and building.
    const CommandRegistry registry = registryOf(*folder);
    for (auto _ : state) benchmark::DoNotOptimize(buildFromFolder(*folder, registry));
}
BENCHMARK(BM_BuildCubase14Catalog)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// What a start with an unchanged Cubase folder does instead.
void BM_LoadCubase14CatalogFromCache(benchmark::State& state) {
    const auto folder = cubase14();
    if (!folder) {
        state.SkipWithError("real Cubase fixtures not present");
        return;
    }
    const bench::ScratchFolder scratch("vexmoor-catalog-bench");
    const auto cacheFile = scratch.path() / "catalog-cache.json";
    {
        std::ofstream out(cacheFile, std::ios::binary);
        // The cache is built from a freshly reconciled registry and written before timing starts;
        // closing the scope closes the stream, so the file is complete before it is read.
        out << CatalogCache::make(buildFromFolder(*folder, registryOf(*folder)), {}).encoded();
    }
    for (auto _ : state) benchmark::DoNotOptimize(CatalogCache::decode(readFile(cacheFile)));
    // Counts the cache file's size once per iteration, so the report gives decode throughput.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(cacheFile)));
}
BENCHMARK(BM_LoadCubase14CatalogFromCache)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
