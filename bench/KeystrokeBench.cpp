// One keystroke as the palette handles it: parse the input, prepare and
// match the text, rank with a learning model of 20,000 events, keep the
// top 50 rows with their highlights, with the ranker the palette made at
// opening from the tables it keeps. Each query is typed letter by letter;
// "per_key" is the time of one keystroke. Catalogs: the real Cubase 14 one
// (about 2,000 items) and synthetic ones of 10,000 and 100,000 items.

#include "PaletteCore/Ranking/Ranker.hpp"
#include "PaletteCore/Search/QueryParser.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "RealCatalog.hpp"
#include "SyntheticContent.hpp"
#include "UsageHistory.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vexmoor;

constexpr std::size_t rows = 50;
struct Palette {
    std::shared_ptr<const SearchIndex> index;
    std::shared_ptr<const LearningModel> model;
    Date now;
    QueryParser parser{{"/"}};

    // What the palette keeps between openings, titles split.
    std::unique_ptr<RankerCache> cache;

    Palette(SearchIndex built) : index(std::make_shared<const SearchIndex>(std::move(built))) {
        const auto events = bench::usageHistory(*index);
        model = std::make_shared<const LearningModel>(events);
        now = events.back().t + std::chrono::seconds(30);
        cache = std::make_unique<RankerCache>(index, model);
        cache->prepareHighlights();
    }

    // Made when the palette opens: MIDI selected in the Key Editor on an
    // instrument track, two favorites, nothing known to be unavailable.
    static constexpr RankingContext context{
        .selection = SelectionKind::midi, .window = WindowKind::keyEditor, .track = TrackKind::instrument};
    std::vector<ItemRef> favorites() const { return {index->items()[0].ref, index->items()[7].ref}; }

    // From the tables kept since the last opening, as the palette does.
    Ranker open() const {
        return Ranker(*cache, context, favorites(), Availability::unknown(), now, ContextRules::standard(),
                      StaticPriors::standard(), ColdStartTable::standard());
    }
    // From nothing: what a one-off ranking (the tool's, the control
    // socket's) makes.
    Ranker openFresh() const {
        return Ranker(index, context, model, favorites(), Availability::unknown(), now, ContextRules::standard(),
                      StaticPriors::standard(), ColdStartTable::standard());
    }
};

Palette syntheticPalette(const bench::Content& content) {
    return Palette(SearchIndexFactory::make(content.catalog, Library(), content.macros, {}, {}, Synonyms::standard()));
}

const Palette* synthetic10k() {
    static const Palette palette = syntheticPalette(bench::syntheticContent());
    return &palette;
}

const Palette* synthetic100k() {
    static const Palette palette = syntheticPalette(bench::largeSyntheticContent());
    return &palette;
}

const Palette* real() {
    static const std::unique_ptr<Palette> palette = []() -> std::unique_ptr<Palette> {
        auto catalog = bench::realCubase14Catalog();
        if (!catalog) return nullptr;
        return std::make_unique<Palette>(
            SearchIndexFactory::make(*catalog, Library(), {}, {}, {}, Synonyms::standard()));
    }();
    return palette.get();
}

// What the palette does with one input: text is ranked in the `all` scope,
// a command with a search scope ranks its argument there, anything else
// (a command being typed, an unknown one) shows no ranked rows.
std::size_t keystroke(const Palette& palette, const Ranker& ranker, const std::string& input,
                      std::vector<RankedResult>& out) {
    const ParsedQuery parsed = palette.parser.parse(input);
    if (const auto* text = parsed.as<ParsedQuery::Text>()) {
        ranker.rank(text->text, SearchScope::all(), rows, out);
        return out.size();
    }
    if (const auto* command = parsed.as<ParsedQuery::Command>())
        if (auto scope = command->command.searchScope()) {
            ranker.rank(command->argument, *scope, rows, out);
            return out.size();
        }
    return 0;
}

void typeQuery(benchmark::State& state, const Palette* (*which)(), const std::string& query) {
    const Palette* palette = which();
    if (!palette) {
        state.SkipWithError("the real Cubase files are absent");
        return;
    }
    const Ranker ranker = palette->open();
    std::vector<std::string> inputs;
    for (std::size_t n = 1; n <= query.size(); ++n) inputs.push_back(query.substr(0, n));
    std::vector<RankedResult> out;
    std::size_t shown = 0;
    for (auto _ : state)
        for (const std::string& input : inputs) {
            shown += keystroke(*palette, ranker, input, out);
            benchmark::DoNotOptimize(out.data());
        }
    const auto keys = static_cast<double>(inputs.size());
    state.counters["per_key"] =
        benchmark::Counter(keys, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["rows/key"] = static_cast<double>(shown) / (keys * static_cast<double>(state.iterations()));
    state.counters["items"] = static_cast<double>(palette->index->count());
}

#define KEYSTROKE_CASES(catalog)                                                                             \
    BENCHMARK_CAPTURE(typeQuery, catalog / quantize, catalog, "quantize")->Unit(benchmark::kMillisecond);    \
    BENCHMARK_CAPTURE(typeQuery, catalog / add_audio_track, catalog, "add audio track")                      \
        ->Unit(benchmark::kMillisecond);                                                                     \
    BENCHMARK_CAPTURE(typeQuery, catalog / rev, catalog, "rev")->Unit(benchmark::kMillisecond);              \
    BENCHMARK_CAPTURE(typeQuery, catalog / eq_hi, catalog, "eq hi")->Unit(benchmark::kMillisecond);          \
    BENCHMARK_CAPTURE(typeQuery, catalog / p3_reverb, catalog, "/p3 reverb")->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(typeQuery, catalog / mixcon, catalog, "mixcon")->Unit(benchmark::kMillisecond);        \
    BENCHMARK_CAPTURE(typeQuery, catalog / qunatize, catalog, "qunatize")->Unit(benchmark::kMillisecond)

KEYSTROKE_CASES(real);
KEYSTROKE_CASES(synthetic10k);
KEYSTROKE_CASES(synthetic100k);

// Opening the palette: the ranker's per-item tables (context rules,
// priors, cold start, learning scores, families). "kept" makes them from
// the tables the palette keeps between openings (the context the same as
// last time), "fresh" from nothing.
void openPalette(benchmark::State& state, const Palette* (*which)(), bool kept) {
    const Palette* palette = which();
    if (!palette) {
        state.SkipWithError("the real Cubase files are absent");
        return;
    }
    for (auto _ : state) {
        const Ranker ranker = kept ? palette->open() : palette->openFresh();
        benchmark::DoNotOptimize(ranker.learningTotals().data());
    }
}
BENCHMARK_CAPTURE(openPalette, synthetic10k / kept, synthetic10k, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openPalette, synthetic10k / fresh, synthetic10k, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openPalette, real / kept, real, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openPalette, real / fresh, real, false)->Unit(benchmark::kMillisecond);

void emptyPalette(benchmark::State& state, const Palette* (*which)()) {
    const Palette* palette = which();
    if (!palette) {
        state.SkipWithError("the real Cubase files are absent");
        return;
    }
    const Ranker ranker = palette->open();
    std::vector<ItemRef> previous;
    for (auto _ : state) {
        const EmptyPalette rows = ranker.emptyPalette(std::nullopt, previous, 20);
        previous = rows.suggestions;
        benchmark::DoNotOptimize(previous.data());
    }
}
BENCHMARK_CAPTURE(emptyPalette, synthetic10k, synthetic10k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(emptyPalette, real, real)->Unit(benchmark::kMillisecond);

}  // namespace
