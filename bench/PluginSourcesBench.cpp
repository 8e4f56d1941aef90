#include "PaletteCore/Catalog/PluginCacheParser.hpp"
#include "PaletteCore/Catalog/PluginSources.hpp"

#include "BenchSupport.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace {

using namespace vexmoor;

std::string hexUID(int n) {
    char buffer[33];
    std::snprintf(buffer, sizeof buffer, "%032X", n * 7919);
    return buffer;
}

// A large studio: 2,000 VST3 classes, 1,000 module records (half of them
// the same classes again), 1,500 VST2 plug-ins of which a third are VST2
// builds of VST3 products, a block list, a blacklist and two collections.
PluginSources largeSources() {
    PluginSources sources;
    const std::string audioModule(PluginClassRecord::audioModuleClass);
    for (int i = 0; i < 2000; ++i)
        sources.vst3.push_back({.uid = hexUID(i),
                                .name = "Plug-in " + std::to_string(i),
                                .vendor = "Vendor " + std::to_string(i % 40),
                                .subCategories = {"Fx", i % 3 ? "Delay" : "Reverb"},
                                .classCategory = audioModule,
                                .version = "1.0",
                                .path = "/Library/Audio/Plug-Ins/VST3/P" + std::to_string(i) + ".vst3",
                                .compatUIDs = {hexUID(100000 + i)}});
    for (int i = 1000; i < 2000; ++i) {
        auto record = sources.vst3[static_cast<std::size_t>(i)];
        record.uid = hexUID(i % 2 ? i : 50000 + i);
        sources.modules.push_back(std::move(record));
    }
    for (int i = 0; i < 1500; ++i)
        sources.vst2.push_back({.uid = hexUID(200000 + i),
                                .name = i % 3 ? "Legacy " + std::to_string(i) : "PLUG-IN " + std::to_string(i),
                                .vendor = "Vendor " + std::to_string(i % 40),
                                .subCategories = {"Fx"},
                                .classCategory = audioModule,
                                .format = PluginFormat::vst2,
                                .path = "/Library/Audio/Plug-Ins/VST/L" + std::to_string(i) + ".vst"});
    for (int i = 0; i < 2000; i += 50) sources.vst3Blocklist.insert(*sources.vst3[static_cast<std::size_t>(i)].path);
    for (int i = 0; i < 1500; i += 40) sources.vst2Blacklist.insert("L" + std::to_string(i) + ".vst");
    for (int i = 0; i < 3000; ++i) sources.fallbackNames.emplace(hexUID(300000 + i), "Name " + std::to_string(i));
    PluginCollection effects{.name = "Effects", .type = "FX"}, instruments{.name = "Instruments", .type = "Instrument"};
    for (int i = 0; i < 400; ++i) effects.uids.push_back(hexUID(i * 3));
    for (int i = 0; i < 50; ++i) instruments.uids.push_back(hexUID(200000 + i));
    sources.collections = {effects, instruments};
    return sources;
}

void BM_MergePluginSources(benchmark::State& state) {
    const PluginSources sources = largeSources();
    for (auto _ : state) benchmark::DoNotOptimize(sources.merged());
}
BENCHMARK(BM_MergePluginSources)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ReadablePluginNames(benchmark::State& state) {
    const PluginSources sources = largeSources();
    for (auto _ : state) benchmark::DoNotOptimize(sources.readableNames());
}
BENCHMARK(BM_ReadablePluginNames)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A VST3 cache of 2,000 modules with one class each, as Cubase indents it.
void BM_ParseVST3Cache(benchmark::State& state) {
    std::string data = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<plugins>\n";
    for (int i = 0; i < 2000; ++i)
        data += "\t<plugin>\n\t\t<path>/Library/Audio/Plug-Ins/VST3/P" + std::to_string(i) +
                ".vst3</path>\n\t\t<vendor>Vendor</vendor>\n\t\t<class>\n\t\t\t<cid>" + hexUID(i) +
                "</cid>\n\t\t\t<name>Plug-in " + std::to_string(i) +
                "</name>\n\t\t\t<category>Audio Module Class</category>\n"
                "\t\t\t<subCategories>Fx|Delay</subCategories>\n\t\t\t<version>1.0.0</version>\n"
                "\t\t\t<compatibility>\n\t\t\t\t<compatUID>" +
                hexUID(100000 + i) + "</compatUID>\n\t\t\t</compatibility>\n\t\t</class>\n\t</plugin>\n";
    data += "</plugins>\n";
    for (auto _ : state) benchmark::DoNotOptimize(PluginCacheParser::parseVST3Cache(data));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_ParseVST3Cache)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The real Cubase 14 collections: 254 plug-ins in folders.
void BM_ParseCubase14PluginManager(benchmark::State& state) {
    const auto fixtures = bench::realFixtures();
    if (!fixtures) {
        state.SkipWithError("real Cubase fixtures not present");
        return;
    }
    std::ifstream in(*fixtures / "cubase/Cubase 14/PluginManager.xml", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    for (auto _ : state) benchmark::DoNotOptimize(PluginCacheParser::parsePluginManager(data));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_ParseCubase14PluginManager)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
