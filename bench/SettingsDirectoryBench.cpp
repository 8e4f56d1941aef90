// The settings window's item directory: rebuilt whole on every catalog or
// content change, and asked title, second line, symbol and existence of
// every visible row on each render.
#include "SyntheticContent.hpp"
#include "Vexmoor/Settings/ItemDirectory.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace vexmoor;

void BM_BuildDirectory(benchmark::State& state) {
    const auto& content = bench::syntheticContent();
    for (auto _ : state) benchmark::DoNotOptimize(ItemDirectory(content.catalog, content.macros, {}));
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(content.catalog.commands.size() +
                                                      content.catalog.plugins.size() + content.macros.size()));
}
BENCHMARK(BM_BuildDirectory)->Unit(benchmark::kMillisecond);

// One screen of rows: commands, plug-ins (looked up in lower case) and
// macros, a tenth of them gone from the catalog.
void BM_DescribeRows(benchmark::State& state) {
    const auto& content = bench::syntheticContent();
    const ItemDirectory directory(content.catalog, content.macros, {});
    std::vector<ItemRef> rows;
    for (std::size_t i = 0; i < 30; ++i) rows.push_back(ItemRef::command(content.catalog.commands[i * 97].key));
    for (std::size_t i = 0; i < 15; ++i) {
        std::string uid = content.catalog.plugins[i * 61].uid;
        for (char& c : uid) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        rows.push_back(ItemRef::plugin(uid));
    }
    for (std::size_t i = 0; i < 5; ++i) rows.push_back(ItemRef::macro(content.macros[i * 31].id));
    for (std::size_t i = 0; i < 5; ++i) rows.push_back(ItemRef::command("Gone", "Command " + std::to_string(i)));
    for (auto _ : state) {
        for (const ItemRef& row : rows) {
            benchmark::DoNotOptimize(directory.title(row));
            benchmark::DoNotOptimize(directory.subtitle(row));
            benchmark::DoNotOptimize(directory.symbol(row));
            benchmark::DoNotOptimize(directory.exists(row));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}
BENCHMARK(BM_DescribeRows);

}  // namespace
