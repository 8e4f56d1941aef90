// The palette session from the window's input to the view state it hands
// the window: one keystroke parses the query, ranks it with the opening's
// ranker, builds the sections and renders every row with its behaviour,
// footer and context bar. Over the 10,000-item synthetic catalog and the
// real Cubase 14 catalog, each with a learning model of 20,000 events.
// "per_key" is the time of one keystroke. Also: what a library or content
// change or a learned run costs the palette, up to 100,000 items.

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "PaletteCore/Session/PaletteSession.hpp"
#include "BenchSupport.hpp"
#include "Scenes.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vexmoor;

}  // namespace

namespace vexmoor {

// The tests' view of a session, as far as the benchmarks look: whether the
// rankers' tables were made again.
struct PaletteSessionInspector {
    const PaletteSession& s;

    const RankerCache* rankerCache() const { return s.rankerCache_.get(); }
};

}  // namespace vexmoor

namespace {

using namespace vexmoor;

// A window that keeps nothing but the number of states it was handed.
class CountingPresenter final : public PalettePresenting {
public:
    bool isVisible() const override { return true; }
    void present(const PaletteViewState&, const std::optional<ScreenRect>&) override { ++states; }
    void update(const PaletteViewState&) override { ++states; }
    void dismiss() override {}
    void perform(const PaletteEffect&) override {}
    void show(const Toast&) override {}
    void dismissToast(std::string_view) override {}

    std::int64_t states = 0;
};

// An engine over one catalog, with Cubase in front on a settled audio
// track whose 16 insert slots are known (half of them occupied).
// The palette's tables are made again on a worker, as in the app: the
// benchmarks run it outside the main thread's time.
struct Scene {
    ManualExecutor executor;
    ManualExecutor worker;
    std::shared_ptr<PreviewEngine> engine = std::make_shared<PreviewEngine>();
    std::shared_ptr<CountingPresenter> presenter = std::make_shared<CountingPresenter>();
    std::shared_ptr<PaletteSession> session;
    Date now;

    Scene(const Catalog& catalog, const std::vector<UserMacro>& macros) {
        now = bench::preparePaletteEngine(*engine, catalog, macros);
        session = PaletteSession::make(engine, presenter, [this] { return now; }, executor, &worker);
        settle();
    }

    // The main thread's work, the worker's, then the main thread's again;
    // the time each took.
    bench::SplitTime settle() {
        bench::SplitTime time;
        time.turn(executor, worker);
        return time;
    }
};

Scene* synthetic() { return bench::syntheticScene<Scene>(); }

Scene* synthetic100k() { return bench::largeSyntheticScene<Scene>(); }

Scene* real() { return bench::realScene<Scene>(); }

void typeQuery(benchmark::State& state, Scene* (*which)(), const std::string& query) {
    Scene* scene = which();
    if (!scene) {
        state.SkipWithError("the real Cubase files are absent");
        return;
    }
    scene->session->handle(PaletteRequest::open(""));
    std::vector<std::string> inputs;
    for (std::size_t n = 1; n <= query.size(); ++n) inputs.push_back(query.substr(0, n));
    std::size_t rows = 0;
    for (auto _ : state)
        for (const std::string& input : inputs) {
            scene->session->handle(PaletteInput::textChanged(input));
            rows += scene->session->state().rows().size();
        }
    scene->session->handle(PaletteRequest::close());
    scene->executor.runUntilIdle();
    const auto keys = static_cast<double>(inputs.size());
    state.counters["per_key"] =
        benchmark::Counter(keys, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["rows/key"] = static_cast<double>(rows) / (keys * static_cast<double>(state.iterations()));
    state.counters["items"] = static_cast<double>(scene->engine->searchIndex().count());
}

#define SESSION_KEYSTROKE_CASES(catalog)                                                                       \
    BENCHMARK_CAPTURE(typeQuery, catalog / quantize, catalog, "quantize")->Unit(benchmark::kMillisecond);      \
    BENCHMARK_CAPTURE(typeQuery, catalog / add_audio_track, catalog, "add audio track")                        \
        ->Unit(benchmark::kMillisecond);                                                                       \
    BENCHMARK_CAPTURE(typeQuery, catalog / rev, catalog, "rev")->Unit(benchmark::kMillisecond);                \
    BENCHMARK_CAPTURE(typeQuery, catalog / p3_reverb, catalog, "/p3 reverb")->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(typeQuery, catalog / c_edit, catalog, "/c edit")->Unit(benchmark::kMillisecond);         \
    BENCHMARK_CAPTURE(typeQuery, catalog / mixcon, catalog, "mixcon")->Unit(benchmark::kMillisecond)

SESSION_KEYSTROKE_CASES(synthetic);
SESSION_KEYSTROKE_CASES(real);

// Opening to the empty palette: the context, the ranker with its per-item
// tables over its own copies of the index and the learning model, the run
// again, favorites, suggestions and recents, and both states handed over.
void openPalette(benchmark::State& state, Scene* (*which)()) {
    Scene* scene = which();
    if (!scene) {
        state.SkipWithError("the real Cubase files are absent");
        return;
    }
    for (auto _ : state) {
        scene->session->handle(PaletteRequest::open(""));
        benchmark::DoNotOptimize(scene->session->state().sections.data());
        scene->session->handle(PaletteRequest::close());
    }
    scene->executor.runUntilIdle();
}
BENCHMARK_CAPTURE(openPalette, synthetic, synthetic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openPalette, real, real)->Unit(benchmark::kMillisecond);

// The main thread's time alone, over a fixed count of rounds: its part is
// so short that the benchmark's own count would repeat the untimed rest for
// minutes.
void mainThreadTime(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()->Unit(benchmark::kMillisecond);
}

// The scene of a change benchmark with nothing left to do, or none (the
// benchmark skipped) where the real files are absent.
Scene* settledScene(benchmark::State& state, Scene* (*which)()) {
    Scene* scene = which();
    if (!scene) {
        state.SkipWithError("the real Cubase files are absent");
        return nullptr;
    }
    scene->settle();
    return scene;
}

// What a change benchmark counts besides the main thread's time.
struct ChangeTally {
    std::int64_t rebuilds = 0;
    bench::SplitTime::Seconds worker{};

    void report(benchmark::State& state, const PreviewEngine& engine) const {
        const auto iterations = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
        state.counters["rebuilds"] = static_cast<double>(rebuilds) / iterations;
        state.counters["worker_ms"] = worker.count() * 1000 / iterations;
        state.counters["items"] = static_cast<double>(engine.searchIndex().count());
    }
};

// A library or a content change as the engine makes it: its notice comes
// at once, while the index is built again on the engine's worker; a catalog
// notice follows once the new index is in place. The time is the main
// thread's, from the first notice until both are handled, the index build
// and the palette's worker left out ("worker_ms" is the latter's time);
// "rebuilds" counts how often the palette made its rankers' tables again
// per change.
void changeThenIndex(benchmark::State& state, Scene* (*which)(), bool content) {
    Scene* scene = settledScene(state, which);
    if (!scene) return;
    PreviewEngine& engine = *scene->engine;
    const PaletteSessionInspector inspect{*scene->session};
    const Library library = engine.library();
    const std::vector<UserMacro> macros = engine.macros();
    ChangeTally tally;
    std::int64_t round = 0;
    for (auto _ : state) {
        const RankerCache* before = inspect.rankerCache();
        engine.notify(content ? EngineChange::content() : EngineChange::library());
        const bench::SplitTime notice = scene->settle();
        const RankerCache* between = inspect.rankerCache();
        tally.rebuilds += between != before;

        // The engine's worker: the index over the changed library or macros.
        ++round;
        if (content) {
            std::vector<UserMacro> changed = macros;
            if (round % 2) changed.push_back(UserMacro{.id = UUID{}, .name = "Bounce Stems"});
            engine.setMacros(std::move(changed));
        } else {
            Library changed = library;
            if (round % 2) changed.favorites.push_back(engine.searchIndex().items()[round % 100].ref);
            engine.setLibrary(std::move(changed));
        }

        engine.notify(EngineChange::catalog());
        const bench::SplitTime index = scene->settle();
        tally.rebuilds += inspect.rankerCache() != between;
        tally.worker += notice.worker + index.worker;
        state.SetIterationTime((notice.main + index.main).count());
    }
    tally.report(state, engine);
}
BENCHMARK_CAPTURE(changeThenIndex, library / real, real, false)->Apply(mainThreadTime)->Iterations(200);
BENCHMARK_CAPTURE(changeThenIndex, content / real, real, true)->Apply(mainThreadTime)->Iterations(200);
BENCHMARK_CAPTURE(changeThenIndex, library / synthetic_100k, synthetic100k, false)
    ->Apply(mainThreadTime)
    ->Iterations(10);
BENCHMARK_CAPTURE(changeThenIndex, content / synthetic_100k, synthetic100k, true)
    ->Apply(mainThreadTime)
    ->Iterations(10);

// A command run as the engine reports it: the learning model with the run
// recorded (made by the engine, left out of the time), then its notice.
// The time is the main thread's until the notice is handled and the tables
// made on the palette's worker are taken ("worker_ms": the worker's).
void learnedRun(benchmark::State& state, Scene* (*which)()) {
    Scene* scene = settledScene(state, which);
    if (!scene) return;
    PreviewEngine& engine = *scene->engine;
    const PaletteSessionInspector inspect{*scene->session};
    const std::vector<UsageEvent> history = bench::usageHistory(engine.searchIndex());
    LearningModel learned(history);
    UsageEvent run = history.back();
    ChangeTally tally;
    for (auto _ : state) {
        run.seq = learned.seq() + 1;
        run.t += std::chrono::seconds(20);
        learned.record(run);
        engine.setLearning(learned);
        const RankerCache* before = inspect.rankerCache();
        engine.notify(EngineChange::learning());
        const bench::SplitTime time = scene->settle();
        tally.worker += time.worker;
        state.SetIterationTime(time.main.count());
        tally.rebuilds += inspect.rankerCache() != before;
    }
    tally.report(state, engine);
}
BENCHMARK_CAPTURE(learnedRun, real, real)->Apply(mainThreadTime)->Iterations(200);
BENCHMARK_CAPTURE(learnedRun, synthetic_100k, synthetic100k)->Apply(mainThreadTime)->Iterations(20);

}  // namespace
