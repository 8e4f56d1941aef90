/*
 * Checks that a Ranker assembled from a RankerCache gives the same score tables and the same
 * ranked rows as a Ranker built afresh by RankerSetup::make from the same inputs. mixedIndex and
 * usage build a varied index and a learning model. expectSameTables compares every exposed table
 * by value. expectSameRows compares rank output, reused-vector output, highlights and the empty
 * palette. The first test applies its changes cumulatively to one setup and one cache, rebuilding
 * both rankers after each change; the second shows that other rules, priors or cold start in the
 * same context get tables of their own.
 */
#include "PaletteCore/Ranking/Ranker.hpp"

#include "support/RankingFixtures.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using namespace test;
using namespace std::chrono_literals;

// Fixed base time, so event timestamps and the ranking time are identical on every run.
const Date usageStart = *dateFromSecondsSince1970(1717990000);

// Categories the standard rules and priors name, numbered families,
// plug-ins of both sorts, macros, and titles whose folded words are not
// one UTF-16 unit per character (ß, a decomposed é, an emoji).
std::shared_ptr<const SearchIndex> mixedIndex() {
    const char* categories[] = {"Audio", "MIDI", "Edit", "Zoom", "Mixer", "Process", "Transport", "Preferences"};
    const char* words[] = {"Bounce", "Quantize", "Reverb", "Zoom", "Split", "Track", "Add", "Level", "Mix", "Fade"};
    std::vector<SearchItem> items;
    // Each command takes category i % 8 and a word pair from i % 10 and (i / 10) % 10, and every
    // seventh gets a suffix 1 to 3, so look-alike titles differ only by a number; for i = 7 that
    // is category Preferences, title "Level Bounce 2".
    for (int i = 0; i < 160; ++i) {
        std::string name = std::string(words[i % 10]) + " " + words[(i / 10) % 10];
        if (i % 7 == 0) name += " " + std::to_string(1 + i % 3);
        items.push_back(commandItem(categories[i % 8], name));
    }
    for (const char* name : {"Straße Bässe", "Cafe\xCC\x81 Reverb", "Mix \xF0\x9F\x8E\xB9 Keys", "ÜBER Split"})
        items.push_back(commandItem("Edit", name));
    // Every fourth plug-in passes true as the last argument, giving plug-ins of both sorts.
    for (int i = 0; i < 20; ++i)
        items.push_back(pluginItem("P" + std::to_string(i), std::string(words[i % 10]) + " Plug", i % 4 == 0));
    for (std::uint8_t i = 0; i < 6; ++i) items.push_back(macroItem(i, std::string(words[i]) + " Macro"));
    return indexOf(std::move(items), Synonyms::standard());
}

// Runs in three contexts, with queries, each after the one before: every
// bucket, sequence, last run and query memory the ranker reads has entries.
LearningModel usage(const SearchIndex& index, int events, int offset) {
    // The third context is left default, so a third of the events carry no selection, window or
    // track.
    const UsageContext contexts[] = {
        {.selection = SelectionKind::audio, .window = WindowKind::mixConsole, .track = TrackKind::audio},
        {.selection = SelectionKind::midi, .window = WindowKind::keyEditor, .track = TrackKind::instrument},
        {}};
    LearningModel model;
    std::optional<ItemRef> previous;
    for (int i = 0; i < events; ++i) {
        // Stepping by 37 through the items, shifted by offset, spreads events over the whole
        // index; a different offset gives the second model a different order of items.
        const ItemRef& item = index.items()[static_cast<std::size_t>((i * 37 + offset) % index.count())].ref;
        // seq starts at 1 and events are 20 s apart, so event 900 lands 18000 s after usageStart.
        const auto seq = static_cast<std::int64_t>(i + 1);
        // Three of every four events carry a query, the first three bytes of the first item's
        // title, so query memory gains entries for that prefix.
        model.record({.seq = seq,
                      .t = usageStart + std::chrono::seconds(seq * 20),
                      .item = item,
                      .ctx = contexts[i % 3],
                      .prev = previous,
                      .query = i % 4 ? std::optional<std::string>(index.items()[0].title.substr(0, 3)) : std::nullopt});
        // Chaining prev fills the sequence tables with item-to-item transitions.
        previous = item;
    }
    return model;
}

// Compares by value, so a kept table built for another context, time, model or rule set fails here
// even when the ranked rows happen to agree.
void expectSameTables(const Ranker& kept, const Ranker& fresh) {
    EXPECT_EQ(kept.contextScores(), fresh.contextScores());
    EXPECT_EQ(kept.priorScores(), fresh.priorScores());
    EXPECT_EQ(kept.curatedWeights(), fresh.curatedWeights());
    EXPECT_EQ(kept.learning(), fresh.learning());
    EXPECT_EQ(kept.learningTotals(), fresh.learningTotals());
    EXPECT_EQ(kept.memberLearningTotals(), fresh.memberLearningTotals());
    EXPECT_EQ(kept.favoriteSet(), fresh.favoriteSet());
}

void expectSameRows(const Ranker& kept, const Ranker& fresh) {
    // Covers a single letter, prefixes, a number token, a typo, two words, the folded non-ASCII
    // titles, and empty queries in narrower scopes, including the fresh ranker's favorites scope.
    const std::vector<std::pair<std::string, SearchScope>> queries = {
        {"b", SearchScope::all()},         {"bou", SearchScope::all()},      {"rev", SearchScope::all()},
        {"level 2", SearchScope::all()},   {"qunatize", SearchScope::all()}, {"mix zoom", SearchScope::all()},
        {"strasse", SearchScope::all()},   {"cafe", SearchScope::all()},     {"keys", SearchScope::all()},
        {"uber", SearchScope::all()},      {"quant", SearchScope::all()},    {"", SearchScope::fxPlugins()},
        {"plug", SearchScope::instruments()}, {"a", SearchScope::macros()},  {"", fresh.favoritesScope()}};
    // One vector is reused across all queries, so rows left over from an earlier query would show
    // up as a mismatch.
    std::vector<RankedResult> reused;
    for (const auto& [query, scope] : queries) {
        SCOPED_TRACE(query);
        const auto expected = fresh.rank(query, scope, 50);
        EXPECT_EQ(kept.rank(query, scope, 50), expected);
        // Both highlight from the placements rating found: as placing the
        // query in the title again would.
        const PreparedQuery prepared = fresh.index().prepare(query);
        for (const RankedResult& row : expected)
            EXPECT_EQ(row.highlights, fresh.index().highlights(row.item, prepared)) << row.title;
        kept.rank(query, scope, 50, reused);
        EXPECT_EQ(reused, expected);
    }
    // A recent run 30 s before now, taken from the kept ranker's index and time, is given to both
    // empty palettes.
    const RecentRun recent{.ref = kept.index().items()[3].ref, .date = kept.now() - 30s};
    EXPECT_EQ(kept.emptyPalette(recent, {}, 20), fresh.emptyPalette(recent, {}, 20));
}

// What the palette keeps between openings ranks as a ranker made from
// nothing, after every change a ranker can see: another context (new, or
// one seen before), time passing, other favorites and availability, the
// titles split ahead, another learning model, learning switched off.
TEST(RankerCacheTest, KeptTablesRankAsARankerMadeFromNothing) {
    const auto index = mixedIndex();
    RankerSetup setup;
    setup.model = usage(*index, 900, 0);
    // The last of the 900 events is at 18000 s, so now is 40 s after it.
    setup.now = usageStart + std::chrono::seconds(900 * 20 + 40);
    // Held by unique_ptr so later steps can replace the cache with one built from it and a new
    // model.
    auto cache = std::make_unique<RankerCache>(index, std::make_shared<const LearningModel>(setup.model));

    const RankingContext audio{.selection = SelectionKind::audio,
                               .window = WindowKind::mixConsole,
                               .track = TrackKind::audio,
                               .isPlaying = true};
    const RankingContext midi{
        .selection = SelectionKind::midi, .window = WindowKind::keyEditor, .track = TrackKind::instrument};
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // Steps run in order and are never undone, so each one builds on every earlier change.
    const Step steps[] = {
        {"first opening", [&] { setup.context = audio; }},
        {"titles split ahead", [&] { cache->prepareHighlights(); }},
        {"another context", [&] { setup.context = midi; }},
        {"the first context again", [&] { setup.context = audio; }},
        {"an hour later: the last run no longer leads", [&] { setup.now += 1h; }},
        {"favorites and availability",
         [&] {
             setup.favorites = {index->items()[5].ref, index->items()[170].ref};
             setup.availability = {.disabled = {index->items()[0].ref, index->items()[12].ref}, .isReliable = true};
         }},
        {"another learning model",
         [&] {
             setup.model = usage(*index, 400, 11);
             // The new cache is made from the old one plus the new model, and the fresh ranker
             // reads the same model through setup.model.
             cache = std::make_unique<RankerCache>(*cache, std::make_shared<const LearningModel>(setup.model));
         }},
        {"learning switched off",
         [&] {
             // setup.model is emptied as well, so the fresh ranker also has nothing learned.
             setup.model = LearningModel();
             cache = std::make_unique<RankerCache>(*cache, std::make_shared<const LearningModel>());
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // kept takes every input from setup except the index and the model, which come from the
        // cache.
        const Ranker kept(*cache, setup.context, setup.favorites, setup.availability, setup.now, setup.rules,
                          setup.priors, setup.coldStart);
        const Ranker fresh = setup.make(index);
        expectSameTables(kept, fresh);
        expectSameRows(kept, fresh);
    }
}

// Rules or priors other than those the tables were made with are not
// taken for them, even in the same context.
TEST(RankerCacheTest, OtherRulesInTheSameContextMakeTheirOwnTables) {
    const auto index = mixedIndex();
    RankerSetup setup;
    setup.context = {.selection = SelectionKind::audio};
    // The cache starts with an empty learning model, so only rules, priors and cold start shape
    // the tables.
    RankerCache cache(index, std::make_shared<const LearningModel>());
    const auto make = [&] {
        return Ranker(cache, setup.context, {}, setup.availability, setup.now, setup.rules, setup.priors,
                      setup.coldStart);
    };
    // First ranker in this context, built with the setup's default rules, priors and cold start.
    const Ranker standard = make();
    setup.rules = {};
    setup.priors = {};
    setup.coldStart = {};
    // Same cache and same context, but empty rules, priors and cold start: the tables built for
    // standard must not be handed back.
    const Ranker plain = make();
    // The defaults give other context scores than empty rules, so equal tables here would mean the
    // ones built for standard were reused.
    EXPECT_NE(plain.contextScores(), standard.contextScores());
    expectSameTables(plain, setup.make(index));
}

}  // namespace
}  // namespace vexmoor
