// The palette's hot key as the app handles it: the request through the
// bridge into the real session (context, ranker, the empty palette's rows)
// and the view state through the panel controller into the window, shown.
// The time is the bridge's own "hot key → results", the figure the app
// reports. Qt runs on the offscreen platform, with DejaVu Sans as in the
// app's tests.
//
// "cold" is the first opening after start-up: a new session, bridge and
// panel (window made and painted hidden, as at start-up), the catalog and
// learning announced by the engine as when they load, and the event loop
// left to run what that queued, as it does before anyone presses a key.
// "warm" opens the same palette again and again (closed between openings,
// untimed). Over the real Cubase 14 catalog (skipped when its files are
// absent) and the synthetic ones of 10,000 and 100,000 items, each with a
// learning model of 20,000 events. "p95_ms" and "max_ms" come from the
// single openings.

#include "Vexmoor/App/PaletteBridge.hpp"
#include "Vexmoor/Palette/widgets/PalettePanelController.hpp"
#include "Vexmoor/Support/Screens.hpp"

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "PaletteCore/Session/PaletteSession.hpp"
#include "BenchSupport.hpp"
#include "PaletteWindowBench.hpp"
#include "RealCatalog.hpp"
#include "SyntheticContent.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vexmoor;

// An engine holding one catalog, with Cubase in front on a settled audio
// track whose 16 insert slots are known.
struct OpeningEngine {
    std::shared_ptr<PreviewEngine> engine = std::make_shared<PreviewEngine>();
    Date now;

    OpeningEngine(const Catalog& catalog, const std::vector<UserMacro>& macros) {
        now = bench::preparePaletteEngine(*engine, catalog, macros);
    }
};

// The palette side of the app as main() builds it.
struct OpeningPalette {
    ManualExecutor executor;
    SystemClock clock;
    FixedScreens screens;
    Settings settings;
    std::shared_ptr<bench::BenchBridgeEngine> bridgeEngine = std::make_shared<bench::BenchBridgeEngine>();
    std::shared_ptr<PalettePanelController> panel;
    std::shared_ptr<PaletteBridge> bridge;
    std::shared_ptr<PaletteSession> session;

    explicit OpeningPalette(OpeningEngine& scene) {
        screens.list = {{.frame = {0, 0, 1920, 1080}, .visibleFrame = {0, 0, 1920, 1055}}};
        scene.engine->setSettings(settings);
        panel = std::make_shared<PalettePanelController>(
            std::weak_ptr<PaletteControlling>(), [this] { return settings; }, nullptr, nullptr, screens, nullptr);
        panel->prepareWindow();
        bridge = std::make_shared<PaletteBridge>(bridgeEngine, panel, clock);
        panel->setController(bridge);
        session = PaletteSession::make(scene.engine, bridge, [&scene] { return scene.now; }, executor);
        bridge->setSession(session);
        // What the engine announces once the catalog and the learning
        // model have loaded, and the idle time after it.
        scene.engine->notify(EngineChange::catalog() | EngineChange::learning());
        settle();
    }
    ~OpeningPalette() { session->stop(); }

    void settle() {
        executor.runUntilIdle();
        QCoreApplication::processEvents();
    }

    // One hot key: the time the bridge reports, or none when it did not open.
    std::optional<double> open() {
        bridgeEngine->lastResults.reset();
        bridge->handle(PaletteRequest::toggle());
        return bridgeEngine->lastResults;
    }

    void close() {
        bridge->handle(PaletteRequest::toggle());
        settle();
    }
};

std::unique_ptr<OpeningEngine> openingReal;
std::unique_ptr<OpeningEngine> openingSynthetic10k;
std::unique_ptr<OpeningEngine> openingSynthetic100k;
bool openingRealTried = false;

OpeningEngine* realEngine() {
    if (!openingRealTried) {
        openingRealTried = true;
        if (auto catalog = bench::realCubase14Catalog())
            openingReal = std::make_unique<OpeningEngine>(*catalog, std::vector<UserMacro>{});
    }
    return openingReal.get();
}

OpeningEngine* synthetic10kEngine() {
    if (!openingSynthetic10k)
        openingSynthetic10k =
            std::make_unique<OpeningEngine>(bench::syntheticContent().catalog, bench::syntheticContent().macros);
    return openingSynthetic10k.get();
}

OpeningEngine* synthetic100kEngine() {
    if (!openingSynthetic100k)
        openingSynthetic100k = std::make_unique<OpeningEngine>(bench::largeSyntheticContent().catalog,
                                                               bench::largeSyntheticContent().macros);
    return openingSynthetic100k.get();
}

void reportOpenings(benchmark::State& state, std::vector<double> samples, const OpeningEngine& scene) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    const std::size_t p95 = std::min(samples.size() - 1, (samples.size() * 95 + 99) / 100 - 1);
    state.counters["p95_ms"] = samples[p95];
    state.counters["max_ms"] = samples.back();
    state.counters["items"] = static_cast<double>(scene.engine->searchIndex().count());
}

void openCold(benchmark::State& state, OpeningEngine* (*which)()) {
    OpeningEngine* scene = which();
    if (!scene) {
        state.SkipWithError("the real Cubase files are absent");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        OpeningPalette palette(*scene);
        const std::optional<double> ms = palette.open();
        if (!ms) {
            state.SkipWithError("the palette did not open");
            break;
        }
        state.SetIterationTime(*ms / 1000);
        samples.push_back(*ms);
        palette.close();
    }
    reportOpenings(state, std::move(samples), *scene);
}

void openWarm(benchmark::State& state, OpeningEngine* (*which)()) {
    OpeningEngine* scene = which();
    if (!scene) {
        state.SkipWithError("the real Cubase files are absent");
        return;
    }
    OpeningPalette palette(*scene);
    // The first opening is the cold one.
    palette.open();
    palette.close();
    std::vector<double> samples;
    for (auto _ : state) {
        const std::optional<double> ms = palette.open();
        if (!ms) {
            state.SkipWithError("the palette did not open");
            break;
        }
        state.SetIterationTime(*ms / 1000);
        samples.push_back(*ms);
        palette.close();
    }
    reportOpenings(state, std::move(samples), *scene);
}

BENCHMARK_CAPTURE(openCold, real, realEngine)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openWarm, real, realEngine)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openCold, synthetic10k, synthetic10kEngine)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openWarm, synthetic10k, synthetic10kEngine)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openCold, synthetic100k, synthetic100kEngine)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(openWarm, synthetic100k, synthetic100kEngine)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return vexmoor::bench::runPaletteWindowBenchmarks(argc, argv, [] {
        openingReal.reset();
        openingSynthetic10k.reset();
        openingSynthetic100k.reset();
    });
}
