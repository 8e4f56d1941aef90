/*
 * Times parsing the real Cubase 14 key commands file; the file is read once into a string
 * beforehand so only the parse is timed.
 */
#include "PaletteCore/Catalog/KeyCommandsParser.hpp"

#include "BenchSupport.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace {

// Every catalog load starts here: the real Cubase 14 file, 2,058 commands.
void BM_ParseCubase14KeyCommands(benchmark::State& state) {
    const auto fixtures = vexmoor::bench::realFixtures();
    // Absent fixtures skip the benchmark instead of failing the run.
    if (!fixtures) {
        state.SkipWithError("real Cubase fixtures not present");
        return;
    }
    std::ifstream in(*fixtures / "cubase/Cubase 14/Key Commands.xml", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    for (auto _ : state) benchmark::DoNotOptimize(vexmoor::KeyCommandsParser::parse(data));
    // Bytes per iteration give parse throughput in file bytes per second.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_ParseCubase14KeyCommands)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
