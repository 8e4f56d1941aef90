// One run from the request to the script's "done": the engine on its run
// loop encodes the request, the MIDI socket bridge carries it to the
// generated script in the host simulator (node.js), the script triggers
// the command in the simulated Cubase and answers, and the answer comes
// back through the bridge to the engine. The script answers on the host's
// idle ticks: every 10 ms here (Cubase's are about 20 ms), and every 1 ms
// in the /1 runs, which leave mostly the way there and back. The test pump
// between the bridge's socket and the simulator's pipes polls every
// millisecond.

#include "PaletteCore/Engine/ExecutionRequest.hpp"
#include "PaletteServices/Cubase/AppAnnouncement.hpp"
#include "PaletteServices/Engine/PaletteEngine.hpp"
#include "PaletteServices/MIDI/MIDISocketBridge.hpp"
#include "kit/EngineHome.hpp"
#include "kit/HeadlessHost.hpp"
#include "kit/SimulatedCubase.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

namespace vexmoor::bench {
namespace {

using test::EngineHome;
using test::HeadlessHost;
using test::SimulatedCubase;

// The app without windows, connected to a simulated Cubase; made once.
struct SimulatedSetup {
    EngineHome home{currentAppVariant()};
    std::unique_ptr<HeadlessHost> host;
    std::unique_ptr<SimulatedCubase> cubase;
    bool connected = false;

    SimulatedSetup(const std::filesystem::path& node, int idleMs) {
        home.installPreferences();
        host = std::make_unique<HeadlessHost>(
            HeadlessHost::Options{.variant = currentAppVariant(), .paths = home.paths(), .home = home.home()});
        host->await([](PaletteEngine& engine) -> Task<void> { co_await engine.installScript(); });
        cubase = std::make_unique<SimulatedCubase>(SimulatedCubase::Options{
            .node = node,
            .script = home.scriptDirectory() / std::string(scriptFileName(currentAppVariant())),
            .scenario = {{"version", "14.0.20"},
                         {"selected", 0},
                         {"tracks", {{{"uid", "track-1"}, {"name", "Bass"}, {"type", "AudioChannel"}}}}},
            .bridgeSocket = home.paths().root / MIDISocketBridge::socketFileName,
            .announcements = AnnouncementFolder::defaultPath(),
            .idleMs = idleMs,
        });
        connected = host->waitUntil([](PaletteEngine& engine) {
            return engine.status().connection == ConnectionState::connected && engine.context().track.has_value();
        });
    }
};

Task<void> runOnce(PaletteEngine& engine, ExecutionRequest request, std::optional<ExecutionOutcome>& outcome) {
    outcome = co_await engine.run(std::move(request));
}

void runTimes(benchmark::State& state, std::int64_t times) {
    const auto node = test::nodeExecutable();
    if (!node) {
        state.SkipWithError("node.js is not on PATH: the run goes through the host simulator");
        return;
    }
    // One app and simulator at a time: each owns the home's MIDI bridge.
    static std::unique_ptr<SimulatedSetup> setup;
    static int setupIdleMs = 0;
    const int idleMs = static_cast<int>(state.range(0));
    if (!setup || setupIdleMs != idleMs) {
        setup.reset();
        setup = std::make_unique<SimulatedSetup>(*node, idleMs);
        setupIdleMs = idleMs;
    }
    if (!setup->connected) {
        state.SkipWithError("the script in the simulator did not connect");
        return;
    }
    const ExecutionRequest request{.ref = ItemRef::command("Edit", "Undo"), .times = times};
    std::optional<ExecutionOutcome> outcome;
    for (auto _ : state) {
        setup->host->await([&](PaletteEngine& engine) { return runOnce(engine, request, outcome); });
        if (outcome != ExecutionOutcome::done()) {
            state.SkipWithError("the run did not end done");
            return;
        }
    }
}

void BM_RunThroughSimulator(benchmark::State& state) { runTimes(state, 1); }
BENCHMARK(BM_RunThroughSimulator)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten separate requests in a row, each answered before the run ends.
void BM_RunTenTimesThroughSimulator(benchmark::State& state) { runTimes(state, 10); }
BENCHMARK(BM_RunTenTimesThroughSimulator)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vexmoor::bench
