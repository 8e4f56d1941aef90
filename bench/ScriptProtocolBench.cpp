#include "PaletteCore/Protocol/ContextAccumulator.hpp"
#include "PaletteCore/Protocol/ScriptReplyAssembler.hpp"
#include "PaletteCore/Protocol/ScriptRequest.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vexmoor;

std::vector<std::vector<std::uint8_t>> chunksOf(const std::string& json, std::size_t unitsPerChunk) {
    std::vector<std::vector<std::uint8_t>> chunks;
    for (std::size_t start = 0; start < json.size(); start += unitsPerChunk) {
        const std::size_t end = std::min(json.size(), start + unitsPerChunk);
        std::vector<std::uint8_t> frame = {0xF0, 0x7D, static_cast<std::uint8_t>(end == json.size() ? 0x10 : 0x11)};
        for (std::size_t i = start; i < end; ++i) frame.insert(frame.end(), {0, 0, static_cast<std::uint8_t>(json[i])});
        frame.push_back(0xF7);
        chunks.push_back(std::move(frame));
    }
    return chunks;
}

// A plug-in list chunk close to the largest reply (64 Ki units), ASCII.
std::string largePluginReply() {
    std::string json = R"({"t":"plugins","tag":8,"slot":2,"from":0,"total":600,"entries":[)";
    for (int i = 0; json.size() < 65000 - 120; ++i) {
        if (i > 0) json += ',';
        json += R"({"name":"Plug-in )" + std::to_string(i) +
                R"(","vendor":"Vendor","subCategories":"Fx|EQ","uid":"0123456789ABCDEF0123456789ABCDEF"})";
    }
    return json + "]}";
}

// Every reply is reassembled and decoded on the main thread.
void BM_AssembleLargeReply(benchmark::State& state) {
    const auto chunks = chunksOf(largePluginReply(), static_cast<std::size_t>(state.range(0)));
    ScriptReplyAssembler assembler;
    std::int64_t bytes = 0;
    for (const auto& c : chunks) bytes += static_cast<std::int64_t>(c.size());
    for (auto _ : state)
        for (const auto& c : chunks) benchmark::DoNotOptimize(assembler.consume(c));
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_AssembleLargeReply)->Arg(64)->Arg(1024);

void BM_AssembleContextReply(benchmark::State& state) {
    const auto chunks = chunksOf(
        R"({"t":"ctx","epoch":7,"settled":true,"track":{"uid":"t7","name":"Bass","color":[1,0.5,0,1],"type":"Synth"},)"
        R"("trackState":{"mute":false,"solo":false},"transport":{"play":true,"rec":false},"slotStates":[)"
        R"({"index":1,"name":"EQ","vendor":"V","bypass":false,"on":true},{"index":2,"name":"Comp","vendor":"W"}]})",
        256);
    ScriptReplyAssembler assembler;
    ContextAccumulator accumulator;
    for (auto _ : state)
        for (const auto& c : chunks) {
            auto outcome = assembler.consume(c);
            if (auto m = outcome.as<ScriptReplyAssembler::Outcome::Message>())
                benchmark::DoNotOptimize(accumulator.apply(m->message));
        }
}
BENCHMARK(BM_AssembleContextReply);

void BM_EncodeRequests(benchmark::State& state) {
    const std::vector<ScriptRequest> requests = {
        ScriptRequest::run(300, "1234abcd"),
        ScriptRequest::pluginSet("0123456789abcdef0123456789ABCDEF", PluginPlacement::afterLast(), "Bass"),
        ScriptRequest::slotSet(3, ScriptRequest::SlotParameter::on, ScriptRequest::SlotValue::toggle, "Bass"),
    };
    for (auto _ : state)
        for (const auto& r : requests) benchmark::DoNotOptimize(r.sysex(ScriptTag::first()));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(requests.size()));
}
BENCHMARK(BM_EncodeRequests);

}  // namespace
