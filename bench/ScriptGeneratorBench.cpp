#include "PaletteCore/Script/ScriptGenerator.hpp"
#include "RealCatalog.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace vexmoor;

std::string templateText() {
    return bench::readFile(std::filesystem::path(VEXMOOR_SOURCE_DIR) / "resources" /
                           std::string(ScriptGenerator::templateFileName));
}

std::vector<std::int64_t> candidates(const std::vector<Command>& commands) {
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < commands.size() && ids.size() < 200; i += 7) ids.push_back(commands[i].id);
    return ids;
}

// The script the engine writes for the real Cubase 14 folder, off the main
// thread, whenever the catalog or the hidden commands change.
void BM_GenerateCubase14Script(benchmark::State& state) {
    const auto real = bench::realCubase14Catalog();
    if (!real) {
        state.SkipWithError("real Cubase fixtures not present");
        return;
    }
    const std::string text = templateText();
    const auto hot = candidates(real->commands);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto script = ScriptGenerator::generate(text, real->commands, {}, hot, real->fingerprint, AppVariant::release,
                                                {.slotViewers = state.range(0) != 0});
        bytes = script.text.size();
        benchmark::DoNotOptimize(script);
    }
    state.counters["commands"] = static_cast<double>(real->commands.size());
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GenerateCubase14Script)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The largest script there can be: every id from 0 to 8191 taken.
void BM_GenerateFullScript(benchmark::State& state) {
    std::vector<Command> commands;
    for (std::int64_t id = 0; id < 8192; ++id)
        commands.push_back(Command{
            .id = id,
            .key = {"Category " + std::to_string(id % 40), "A command name of ordinary length " + std::to_string(id)}});
    const std::string text = templateText();
    const auto hot = candidates(commands);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ScriptGenerator::generate(text, commands, {}, hot, "0badc0de", AppVariant::release, {}));
}
BENCHMARK(BM_GenerateFullScript)->Unit(benchmark::kMillisecond);

}  // namespace
