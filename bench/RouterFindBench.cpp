// The main thread's part of a control-socket `find` right after a command
// run changed the learning model: the router reads the engine's values,
// hands the ranking to its finder, and hands the rows on once they are
// back. The finder's own work runs on another thread in the app and is
// reported apart ("finder_ms"); the run itself is left out. Over the real
// Cubase 14 catalog and synthetic ones of 10,000 and 100,000 items, each
// with a learning model of 20,000 events.

#include "BenchSupport.hpp"
#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Async/Task.hpp"
#include "PaletteServices/CLIHandlers/CLICommandRouter.hpp"
#include "Scenes.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vexmoor;

// The main thread and the finder, each turned by the benchmark, so that
// each side's time is taken apart.
struct Scene {
    ManualExecutor main;
    ManualExecutor finder;
    SystemClock clock;
    bench::ScratchFolder folder{"vexmoor-router-bench"};
    std::shared_ptr<PreviewEngine> engine = std::make_shared<PreviewEngine>();
    std::shared_ptr<CLICommandRouter> router;
    LearningModel learning;

    Scene(const Catalog& catalog, const std::vector<UserMacro>& macros) {
        bench::preparePaletteEngine(*engine, catalog, macros);
        learning = engine->learning();
        router = CLICommandRouter::make(engine, AppPaths{.root = folder.path()}, CLIDiagnosticsBackend{}, main, finder,
                                        clock);
    }
};

Scene* real() { return bench::realScene<Scene>(); }

Scene* synthetic10k() { return bench::syntheticScene<Scene>(); }

Scene* synthetic100k() { return bench::largeSyntheticScene<Scene>(); }

Task<void> answer(Task<JSONValue> handling, std::optional<JSONValue>& result) {
    result = co_await std::move(handling);
}

void findAfterRun(benchmark::State& state, Scene* (*which)()) {
    Scene* scene = which();
    if (!scene) {
        state.SkipWithError("the real Cubase files are absent");
        return;
    }
    const CLIRequest request{.id = 1, .cmd = "find", .args = {{"text", JSONValue(std::string("quantize"))}}};
    bench::SplitTime::Seconds finder{};
    for (auto _ : state) {
        // The run's learning, as the engine hands it over: a model it has
        // not handed out before, and its notice.
        scene->engine->setLearning(scene->learning);
        scene->engine->notify(EngineChange::learning());

        std::optional<JSONValue> rows;
        spawn(scene->main, answer(scene->router->handle(request, CLIEventSink(1, {})), rows));
        bench::SplitTime time;
        time.turn(scene->main, scene->finder);
        if (!rows) {
            state.SkipWithError("the find did not answer");
            return;
        }
        finder += time.worker;
        state.SetIterationTime(time.main.count());
    }
    state.counters["finder_ms"] = 1000 * finder.count() / static_cast<double>(state.iterations());
    state.counters["items"] = static_cast<double>(scene->engine->searchIndex().count());
}
BENCHMARK_CAPTURE(findAfterRun, real, real)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(findAfterRun, synthetic_10k, synthetic10k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(findAfterRun, synthetic_100k, synthetic100k)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
