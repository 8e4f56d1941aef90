#include "PaletteCore/Learning/LearningModel.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace vexmoor;

// A catalog's worth of references: mostly key commands, then plug-ins and
// user macros, as the search index lists them.
std::vector<ItemRef> syntheticCatalog(std::size_t count) {
    std::vector<ItemRef> items;
    items.reserve(count);
    const char* categories[] = {"Edit", "Audio", "MIDI", "Transport", "Zoom", "Mixer", "Process", "Project"};
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        if (i % 10 < 7)
            items.push_back(ItemRef::command(categories[i % 8], "Command number " + n));
        else if (i % 10 < 9)
            items.push_back(ItemRef::plugin("56535441" + std::string(24 - n.size(), '0') + n));
        else
            items.push_back(
                ItemRef::macro(*UUID::parse("3F2504E0-4F89-11D3-9A0C-" + std::string(12 - n.size(), '0') + n)));
    }
    return items;
}

// A user's history: a few hundred favourite items run most of the time,
// the rest now and then, in changing contexts, with predecessors and some
// typed queries.
std::vector<UsageEvent> syntheticHistory(const std::vector<ItemRef>& catalog, std::size_t count) {
    const UsageContext contexts[] = {
        {SelectionKind::audio, WindowKind::project, TrackKind::audio},
        {SelectionKind::midi, WindowKind::keyEditor, TrackKind::instrument},
        {SelectionKind::nothing, WindowKind::project},
        {SelectionKind::unknown, WindowKind::mixConsole, TrackKind::group},
        {SelectionKind::other},
    };
    const char* queries[] = {"bounce", "quant", "zoom in", "eq", "split at"};
    std::vector<UsageEvent> events;
    events.reserve(count);
    std::uint64_t state = 42;
    const auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 33;
    };
    const Date start = *dateFromSecondsSince1970(1718000000);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t pick = next() % 4 == 0 ? next() % catalog.size() : next() % 300;
        UsageEvent e{.seq = static_cast<std::int64_t>(i + 1),
                     .t = start + std::chrono::seconds(i * 20),
                     .item = catalog[pick],
                     .ctx = contexts[next() % 5]};
        if (!events.empty()) e.prev = events.back().item;
        if (next() % 3 == 0) e.query = queries[next() % 5];
        events.push_back(std::move(e));
    }
    return events;
}

void BM_Record20000Events(benchmark::State& state) {
    const auto catalog = syntheticCatalog(10000);
    const auto history = syntheticHistory(catalog, 20000);
    for (auto _ : state) {
        LearningModel model(history);
        benchmark::DoNotOptimize(model);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(history.size()));
}
BENCHMARK(BM_Record20000Events)->Unit(benchmark::kMillisecond);

// One run learned while the palette or the control socket holds the model
// the engine handed out: the engine records into a copy, which the main
// thread makes once per run.
void BM_RecordOneRunIntoACopyOf20000Events(benchmark::State& state) {
    const auto catalog = syntheticCatalog(10000);
    const auto history = syntheticHistory(catalog, 20000);
    const LearningModel held(history);
    UsageEvent run = history.back();
    run.seq = held.seq() + 1;
    run.t += std::chrono::seconds(20);
    for (auto _ : state) {
        LearningModel model(held);
        model.record(run);
        benchmark::DoNotOptimize(model);
    }
}
BENCHMARK(BM_RecordOneRunIntoACopyOf20000Events)->Unit(benchmark::kMillisecond);

// What a ranker computes per item when it is made: the three learning
// scores with the priors, then each item's capped total.
void BM_Score10000Items(benchmark::State& state) {
    const auto catalog = syntheticCatalog(10000);
    const auto history = syntheticHistory(catalog, 20000);
    const LearningModel model(history);
    std::vector<double> priors(catalog.size(), 0.0);
    for (std::size_t i = 0; i < priors.size(); i += 97) priors[i] = 20.0 / static_cast<double>(1 + i % 12);
    const UsageContext context{SelectionKind::audio, WindowKind::project, TrackKind::audio};
    const Date now = history.back().t + std::chrono::seconds(30);
    for (auto _ : state) {
        const auto scores = model.scores(catalog, priors, context, now);
        double sum = 0;
        for (std::size_t i = 0; i < catalog.size(); ++i) sum += scores.total(i);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(catalog.size()));
}
BENCHMARK(BM_Score10000Items)->Unit(benchmark::kMillisecond);

}  // namespace
