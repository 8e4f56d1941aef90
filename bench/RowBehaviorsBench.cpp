#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "PaletteCore/Session/RowBehaviors.hpp"
#include "SyntheticContent.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vexmoor;

// A settled audio track with 16 insert slots, half of them occupied, and a
// user with 50 chains: what every render of the palette reads.
struct Scene {
    PreviewEngine engine;
    ContextSnapshot live;
    CatalogLookup lookup;

    Scene() {
        live = {.settled = true, .track = TrackInfo{.uid = "T1", .name = "Bass", .kind = TrackKind::audio}};
        for (std::int64_t slot = 1; slot <= 16; ++slot)
            live.slots.push_back(
                {.index = slot,
                 .pluginName = slot % 2 ? "Plug-in " + std::to_string(slot) : "",
                 .uid = slot % 2 ? std::optional<std::string>("UID" + std::to_string(slot)) : std::nullopt});
        engine.setContext(live);
        std::vector<PluginChain> chains;
        for (int i = 0; i < 50; ++i) chains.push_back({.id = UUID::random(), .name = "Chain", .uids = {"A", "B"}});
        engine.setChains(std::move(chains));
        lookup = CatalogLookup(bench::syntheticContent().catalog);
    }

    SessionFacts facts() { return SessionFacts::make(live, live, engine, lookup); }
};

// Once per catalog, on the first render after the catalog changed.
void BM_BuildCatalogLookup(benchmark::State& state) {
    const Catalog& catalog = bench::syntheticContent().catalog;
    for (auto _ : state) benchmark::DoNotOptimize(CatalogLookup(catalog));
}
BENCHMARK(BM_BuildCatalogLookup)->Unit(benchmark::kMillisecond);

// Once per render and per activation key.
void BM_MakeFacts(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) benchmark::DoNotOptimize(scene.facts());
}
BENCHMARK(BM_MakeFacts)->Unit(benchmark::kMicrosecond);

// One render's behaviours and panel entries over 50 rows of a plain search.
void BM_BehavioursOfOneRender(benchmark::State& state) {
    Scene scene;
    const SessionFacts facts = scene.facts();
    const Catalog& catalog = bench::syntheticContent().catalog;
    std::vector<RowModel> rows;
    for (std::size_t i = 0; rows.size() < 50; ++i) {
        ItemRow item;
        if (i % 3 == 0) {
            const Command& command = catalog.commands[i];
            item = {.ref = ItemRef::command(command.key.category, command.key.name),
                    .kind = SearchItem::Kind::command(command.kind),
                    .title = command.title};
        } else if (i % 3 == 1) {
            const Plugin& plugin = catalog.plugins[i];
            item = {.ref = ItemRef::plugin(plugin.uid),
                    .kind = SearchItem::Kind::plugin(plugin.isInstrument()),
                    .title = plugin.name};
        } else {
            const PluginChain& chain = scene.engine.chains()[i % 50];
            item = {.ref = ItemRef::chain(chain.id), .kind = SearchItem::Kind::chain(), .title = chain.name};
        }
        item.query = "rev";
        rows.push_back({.id = item.ref.storageKey(), .kind = RowKind::item(std::move(item))});
    }
    const SessionMode mode;
    const BehaviorContext context{
        .mode = mode, .query = "rev", .library = scene.engine.library(), .lookup = scene.lookup};
    for (auto _ : state) {
        for (const RowModel& row : rows) {
            benchmark::DoNotOptimize(RowBehaviors::behavior(row, facts, context));
            benchmark::DoNotOptimize(RowBehaviors::panelActions(row, facts, context));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}
BENCHMARK(BM_BehavioursOfOneRender)->Unit(benchmark::kMicrosecond);

}  // namespace
