#include "PaletteCore/Shortcuts/ShortcutFormatter.hpp"
#include "PaletteCore/Shortcuts/ShortcutIndex.hpp"
#include "PaletteCore/Shortcuts/ShortcutQuery.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace vexmoor;

// A catalog the size of Cubase's: about 2,000 commands, one in eight bound,
// a few with two bindings.
std::vector<Command> catalog() {
    const std::vector<std::string> prefixes = {"", "Command+", "Shift+", "Option+", "Command+Shift+", "Control+"};
    std::vector<Command> commands;
    for (int i = 0; i < 2000; ++i) {
        std::vector<std::string> keys;
        if (i % 8 == 0) {
            const auto& key = ShortcutIndex::freeCandidateKeys[static_cast<std::size_t>(i / 8) % 63];
            keys.push_back(prefixes[static_cast<std::size_t>(i / 8 / 63) % prefixes.size()] + std::string(key));
            if (i % 64 == 0) keys.push_back("Option+Shift+Pad +");
        }
        commands.push_back(
            Command::make(i, {.category = "Edit", .name = "Command " + std::to_string(i)}, "", std::move(keys)));
    }
    return commands;
}

void BM_BuildIndex(benchmark::State& state) {
    const auto commands = catalog();
    for (auto _ : state) benchmark::DoNotOptimize(ShortcutIndex(commands));
}
BENCHMARK(BM_BuildIndex);

// Each keystroke in the palette's key mode parses the text and looks it up.
void BM_ParseAndLookUp(benchmark::State& state) {
    const ShortcutIndex index(catalog());
    const std::vector<std::string> queries = {"cmd+shift+p", "\u2318\u21e7P", "opt shift kp+", "page up", "cmd1"};
    for (auto _ : state)
        for (const auto& query : queries)
            if (auto stroke = ShortcutQuery::parseStroke(query))
                benchmark::DoNotOptimize(index.commandsBoundTo(*stroke).size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(queries.size()));
}
BENCHMARK(BM_ParseAndLookUp);

// A pasted text of modifier words: the time grows with its length, not
// with the square of it.
void BM_ParseLongModifierRun(benchmark::State& state) {
    std::string text;
    for (std::int64_t i = 0; i < state.range(0); ++i) text += "cmd ";
    text += "p";
    for (auto _ : state) benchmark::DoNotOptimize(ShortcutQuery::parseStroke(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseLongModifierRun)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);

void BM_FreeStrokes(benchmark::State& state) {
    const ShortcutIndex index(catalog());
    for (auto _ : state) benchmark::DoNotOptimize(index.freeStrokes(KeyModifiers::command()));
}
BENCHMARK(BM_FreeStrokes);

// The palette shows a summary on every command row it renders.
void BM_Summaries(benchmark::State& state) {
    const auto commands = catalog();
    for (auto _ : state)
        for (const auto& command : commands) benchmark::DoNotOptimize(ShortcutFormatter::summary(command.keys));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(commands.size()));
}
BENCHMARK(BM_Summaries);

}  // namespace
