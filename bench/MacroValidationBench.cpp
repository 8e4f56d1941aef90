// Checking a macro under edit, which the settings window does on every
// change: nested macros that share sub-macros, with and without a cycle.
#include "PaletteCore/Model/Command.hpp"
#include "PaletteCore/Model/PluginChain.hpp"
#include "PaletteCore/Persistence/Library.hpp"
#include "Vexmoor/Settings/ItemLookup.hpp"
#include "Vexmoor/Settings/MacroValidation.hpp"

#include <benchmark/benchmark.h>

#include <unordered_map>

namespace {

using namespace vexmoor;

// Only user macros and one dialog command exist.
class MacroBenchLookup final : public ItemLookup {
public:
    std::unordered_map<UUID, UserMacro> macros;
    Command dialog = Command::make(1, {"File", "Export Audio Mixdown..."}, "Export Audio Mixdown", {});

    const Command* command(const CommandKey& key) const override { return key == dialog.key ? &dialog : nullptr; }
    const PluginChain* chain(const UUID&) const override { return nullptr; }
    const UserMacro* macro(const UUID& id) const override {
        const auto found = macros.find(id);
        return found == macros.end() ? nullptr : &found->second;
    }
    bool exists(const ItemRef& ref) const override {
        if (const auto* m = ref.as<ItemRef::MacroRef>()) return macro(m->id) != nullptr;
        if (const CommandKey* key = ref.commandKey()) return command(*key) != nullptr;
        return true;
    }
    std::string title(const ItemRef& ref) const override {
        if (const auto* m = ref.as<ItemRef::MacroRef>()) return macro(m->id) ? macro(m->id)->name : "Deleted macro";
        return dialog.title;
    }
    std::optional<std::string> subtitle(const ItemRef&) const override { return std::nullopt; }
    std::string symbol(const ItemRef&) const override { return "list.number"; }
};

// `count` macros, each running the next `fanOut` times over; the last ends
// with a dialog, or runs the first again when `cyclic`.
MacroBenchLookup sharedMacros(std::int64_t count, int fanOut, bool cyclic, std::vector<UUID>& ids) {
    MacroBenchLookup lookup;
    ids.resize(static_cast<std::size_t>(count));
    for (auto& id : ids) id = UUID::random();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::vector<MacroStep> steps;
        const bool last = i + 1 == ids.size();
        if (last && !cyclic) {
            steps.push_back(MacroStep::item(ItemRef::command(lookup.dialog.key), 1));
        } else {
            const UUID next = last ? ids[0] : ids[i + 1];
            for (int k = 0; k < fanOut; ++k) steps.push_back(MacroStep::item(ItemRef::macro(next), 1));
        }
        std::string name = std::to_string(i);
        name.insert(0, "Macro ");
        lookup.macros.emplace(ids[i], UserMacro{ids[i], std::move(name), std::move(steps)});
    }
    return lookup;
}

void checkShared(benchmark::State& state, bool cyclic) {
    std::vector<UUID> ids;
    const MacroBenchLookup lookup = sharedMacros(state.range(0), 3, cyclic, ids);
    const std::vector<MacroStep> steps = {MacroStep::item(ItemRef::macro(ids[0]), 2),
                                          MacroStep::item(ItemRef::command(lookup.dialog.key), 1)};
    const Library library;
    const UUID edited = UUID::random();
    for (auto _ : state)
        benchmark::DoNotOptimize(MacroValidation::problems("Edited", steps, edited, lookup, library));
}

// Without a cycle each macro is worked out once: linear in the macros.
void BM_MacroProblemsSharedSubMacros(benchmark::State& state) { checkShared(state, false); }
BENCHMARK(BM_MacroProblemsSharedSubMacros)->Arg(20)->Arg(200)->Arg(2000);

// With a cycle the walk stops at the engine's step budget.
void BM_MacroProblemsWithCycle(benchmark::State& state) { checkShared(state, true); }
BENCHMARK(BM_MacroProblemsWithCycle)->Arg(20)->Arg(200)->Arg(2000);

}  // namespace
