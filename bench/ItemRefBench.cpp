/*
 * Times two ItemRef operations: turning storage keys back into references, and finding one
 * reference among 10,000 in a hash map.
 */
#include "PaletteCore/Model/ItemRef.hpp"

#include <benchmark/benchmark.h>

#include <unordered_map>

namespace {

using vexmoor::ItemRef;

// Storage keys are read for every usage-log line and every stored mark.
void BM_ReadStorageKeys(benchmark::State& state) {
    const std::vector<std::string> keys = {"cmd:Edit/Undo", "plg:565354414D52656C6F616465", "slt:toggleBypass:3",
                                           "app:openSettings", "mac:3F2504E0-4F89-11D3-9A0C-0305E82C3301"};
    for (auto _ : state)
        for (const auto& key : keys) benchmark::DoNotOptimize(ItemRef::fromStorageKey(key));
    // Counts items per key read, so the reported rate is keys parsed per second, five per
    // iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(BM_ReadStorageKeys);

void BM_HashLookup(benchmark::State& state) {
    std::unordered_map<ItemRef, int> map;
    for (int i = 0; i < 10000; ++i) map.emplace(ItemRef::command("Category", "Command " + std::to_string(i)), i);
    // Matches the entry made at i = 4242, so every find hits and the timing includes a full key
    // comparison.
    const ItemRef probe = ItemRef::command("Category", "Command 4242");
    for (auto _ : state) benchmark::DoNotOptimize(map.find(probe));
}
BENCHMARK(BM_HashLookup);

}  // namespace
