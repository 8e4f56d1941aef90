#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteCore/Search/SearchMatching.hpp"
#include "SyntheticContent.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vexmoor;

const SearchIndex& syntheticIndex() {
    static const SearchIndex index = [] {
        const bench::Content& content = bench::syntheticContent();
        return SearchIndexFactory::make(content.catalog, Library(), content.macros, {}, {}, Synonyms::standard());
    }();
    return index;
}

// Every prefix of the texts, as a user types them one letter at a time:
// plain words, a typo, a number, synonyms and a three-word query.
const std::vector<std::string>& keystrokes() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        for (const std::string text : {"add track", "quantzie", "set level 3", "verb comp", "mute solo record"})
            for (std::size_t n = 1; n <= text.size(); ++n) out.push_back(text.substr(0, n));
        return out;
    }();
    return all;
}

// What the palette does per keystroke before ranking: prepare the query and
// match it over the whole index, with buffers kept between keystrokes.
void BM_PrepareAndMatchPerKeystroke(benchmark::State& state) {
    const SearchIndex& index = syntheticIndex();
    PreparedQuery query;
    Matcher matcher;
    std::vector<TextMatch> matches;
    std::size_t found = 0, cells = 0;
    for (auto _ : state) {
        for (const std::string& text : keystrokes()) {
            index.prepare(text, query);
            index.match(query, SearchScope::all(), matcher, matches);
            found += matches.size();
            cells += query.rowScore().size();
            benchmark::DoNotOptimize(matches.data());
        }
    }
    const auto perKeystroke = static_cast<double>(state.iterations() * keystrokes().size());
    state.SetItemsProcessed(static_cast<std::int64_t>(perKeystroke));
    state.counters["items"] = static_cast<double>(index.count());
    state.counters["vocabulary"] = static_cast<double>(index.vocabCount());
    state.counters["matches/key"] = static_cast<double>(found) / perKeystroke;
    state.counters["tableKB/key"] = static_cast<double>(cells) * 8 / 1024 / perKeystroke;
}
BENCHMARK(BM_PrepareAndMatchPerKeystroke)->Unit(benchmark::kMillisecond);

// Preparation alone: the vocabulary scan.
void BM_PreparePerKeystroke(benchmark::State& state) {
    const SearchIndex& index = syntheticIndex();
    PreparedQuery query;
    for (auto _ : state)
        for (const std::string& text : keystrokes()) {
            index.prepare(text, query);
            benchmark::DoNotOptimize(query.rowScore().data());
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keystrokes().size()));
}
BENCHMARK(BM_PreparePerKeystroke)->Unit(benchmark::kMillisecond);

// Highlights of the first 20 matches, as the palette shows them.
void BM_HighlightsOfTwentyRows(benchmark::State& state) {
    const SearchIndex& index = syntheticIndex();
    PreparedQuery query;
    Matcher matcher;
    std::vector<TextMatch> matches;
    std::vector<UTF16Range> ranges;
    index.prepare("add tr", query);
    index.match(query, SearchScope::all(), matcher, matches);
    if (matches.size() > 20) matches.resize(20);
    for (auto _ : state)
        for (const TextMatch& m : matches) {
            index.highlights(m.item, query, matcher, ranges);
            benchmark::DoNotOptimize(ranges.data());
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * matches.size()));
}
BENCHMARK(BM_HighlightsOfTwentyRows)->Unit(benchmark::kMicrosecond);

}  // namespace
