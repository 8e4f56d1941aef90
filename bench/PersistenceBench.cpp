#include "PaletteCore/Persistence/DocumentStore.hpp"
#include "PaletteCore/Persistence/FileIdentity.hpp"
#include "PaletteCore/Persistence/JSONLinesLog.hpp"

#include "BenchSupport.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace vexmoor;

// prefix + number; built by appending (GCC 12 warns falsely on "a" + b).
std::string numbered(std::string_view prefix, int number, std::string_view suffix = {}) {
    std::string text(prefix);
    text += std::to_string(number);
    text += suffix;
    return text;
}

Json usageEvent(int seq) {
    return Json{{"seq", seq},
                {"t", "2026-02-14T10:00:00Z"},
                {"item", numbered("cmd:Edit/Command ", seq % 500)},
                {"ctx", Json{{"sel", "event"}, {"win", "project"}, {"track", "audio"}}},
                {"prev", "cmd:Transport/Start"},
                {"query", "qu"}};
}

// A usage log at its bound, as the usage store finds it at start.
fs::path fullLog(const fs::path& folder, int lines) {
    std::vector<Json> events;
    for (int i = 0; i < lines; ++i) events.push_back(usageEvent(i));
    JSONLinesLog log(folder / "usage-events.jsonl", lines);
    log.replaceAll(events);
    return log.url();
}

// Reading the newest 20,000 events back to train the learning model.
void BM_LogEntries(benchmark::State& state) {
    const bench::ScratchFolder scratch;
    const auto url = fullLog(scratch.path(), 20000);
    const JSONLinesLog log(url, 20000);
    for (auto _ : state) benchmark::DoNotOptimize(log.entries<Json>());
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_LogEntries)->Unit(benchmark::kMillisecond);

// One append per command run, with the line count already cached.
void BM_LogAppend(benchmark::State& state) {
    const bench::ScratchFolder scratch;
    JSONLinesLog log(scratch.path() / "usage-events.jsonl", 1'000'000'000);
    log.append(usageEvent(0));
    int seq = 1;
    for (auto _ : state) log.append(usageEvent(seq++));
}
BENCHMARK(BM_LogAppend)->Unit(benchmark::kMicrosecond);

// The trim that a full log pays once every `trimSlack` appends.
void BM_LogTrim(benchmark::State& state) {
    const bench::ScratchFolder scratch;
    const auto url = fullLog(scratch.path(), 21000);
    const std::string full = [&] {
        std::ifstream in(url, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(url, std::ios::binary | std::ios::trunc) << full;
        JSONLinesLog log(url, 20000);
        state.ResumeTiming();
        log.trim();
    }
}
BENCHMARK(BM_LogTrim)->Unit(benchmark::kMillisecond);

struct BenchDocument {
    std::vector<std::string> aliases;
    static BenchDocument empty() { return {}; }
};

}  // namespace

template <>
struct vexmoor::JSONCodec<BenchDocument> {
    static Json encode(const BenchDocument& d) {
        return JSONObjectWriter().set("schema", SchemaJSON::currentSchema).set("aliases", d.aliases).take();
    }
    static BenchDocument decode(const Json& json) {
        return {JSONObjectReader(json).required<std::vector<std::string>>("aliases")};
    }
};

namespace {

// Opening a library-sized document, as the engine does at start.
void BM_DocumentLoad(benchmark::State& state) {
    const bench::ScratchFolder scratch;
    BenchDocument document;
    for (int i = 0; i < 2000; ++i) document.aliases.push_back(numbered("cmd:Edit/Alias number ", i));
    const auto url = scratch.path() / "library.json";
    SchemaJSON::write(document, url, true);
    for (auto _ : state) benchmark::DoNotOptimize(DocumentStore<BenchDocument>(url).document());
}
BENCHMARK(BM_DocumentLoad)->Unit(benchmark::kMicrosecond);

// Checking the catalog's eight source files before reusing the cache.
void BM_IdentitySnapshot(benchmark::State& state) {
    const bench::ScratchFolder scratch;
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) {
        paths.push_back((scratch.path() / numbered("source-", i, ".xml")).string());
        std::ofstream(paths.back()) << "x";
    }
    const auto saved = FileIdentity::snapshot(paths);
    for (auto _ : state) benchmark::DoNotOptimize(FileIdentity::changedPaths(saved, FileIdentity::snapshot(paths)));
}
BENCHMARK(BM_IdentitySnapshot)->Unit(benchmark::kMicrosecond);

}  // namespace
