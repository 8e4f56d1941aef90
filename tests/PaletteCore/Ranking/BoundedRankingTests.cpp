// Ranking rates only the matches whose bound can still reach the rows
// asked for; these tests hold it to ranking every match, query by query:
// the same rows, scores, breakdowns, families and highlights, for short and
// long lists, with learning, query memory, favorites and dimmed items in play.

#include "PaletteCore/Ranking/Ranker.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"

#include "support/GeneratedQueries.hpp"
#include "support/RankingFixtures.hpp"
#include "support/RealCatalog.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

// A ranker over the index with a history of picks: a few items run often
// in changing contexts, a third picked through a typed prefix of their
// title, some favorites, and every seventh item unavailable.
Ranker rankerWithHistory(std::shared_ptr<const SearchIndex> index) {
    const UsageContext contexts[] = {{SelectionKind::audio, WindowKind::project, TrackKind::audio},
                                     {SelectionKind::midi, WindowKind::keyEditor, TrackKind::instrument},
                                     {SelectionKind::nothing, WindowKind::mixConsole}};
    std::mt19937 random(7);
    const auto n = static_cast<std::uint32_t>(index->count());
    const Date start = *dateFromSecondsSince1970(1718000000);
    std::vector<UsageEvent> events;
    for (std::size_t e = 0; e < 3000; ++e) {
        const SearchItem& item = index->items()[random() % 4 == 0 ? random() % n : random() % 60 * 13 % n];
        UsageEvent event{.seq = static_cast<std::int64_t>(e + 1),
                         .t = start + std::chrono::seconds(e * 30),
                         .item = item.ref,
                         .ctx = contexts[random() % 3]};
        if (random() % 3 == 0) event.query = item.title.substr(0, 1 + random() % 4);
        events.push_back(std::move(event));
    }
    Availability availability{.isReliable = true};
    for (std::uint32_t i = 0; i < n; i += 7) availability.disabled.insert(index->items()[i].ref);
    std::vector<ItemRef> favorites;
    for (std::uint32_t i = 3; i < n; i += n / 5 + 1) favorites.push_back(index->items()[i].ref);
    const Date now = events.back().t + std::chrono::seconds(60);
    return Ranker(index, RankingContext{.selection = SelectionKind::midi, .window = WindowKind::keyEditor},
                  std::make_shared<const LearningModel>(events), std::move(favorites), std::move(availability), now,
                  ContextRules::standard(), StaticPriors::standard(), ColdStartTable::standard());
}

// The number of rankings compared; fails with the first few that differ.
std::size_t expectSameAsRankingEveryMatch(const Ranker& ranker, const std::vector<std::string>& inputs,
                                          bool everyScope) {
    const auto all = static_cast<std::size_t>(ranker.index().count());
    const std::vector<SearchScope> others = test::otherScopes(ranker.index());
    std::vector<RankedResult> everyMatch, bounded;
    std::size_t compared = 0, differing = 0;
    const auto compare = [&](const std::string& text, const SearchScope& scope) {
        ranker.rank(text, scope, all, everyMatch);
        for (const std::size_t limit : {1, 7, 50}) {
            ranker.rank(text, scope, limit, bounded);
            ++compared;
            const auto expected = std::min(limit, everyMatch.size());
            if (bounded.size() == expected && std::equal(bounded.begin(), bounded.end(), everyMatch.begin())) continue;
            if (++differing <= 5)
                ADD_FAILURE() << "\"" << text << "\" in scope " << static_cast<int>(scope.tag()) << ", limit " << limit
                              << ": " << bounded.size() << " rows against " << expected;
        }
    };
    for (const test::Typed& typed : test::scoped(inputs)) {
        compare(typed.text, typed.scope);
        if (everyScope)
            for (const SearchScope& scope : others) compare(typed.text, scope);
    }
    EXPECT_EQ(differing, 0u);
    return compared;
}

TEST(BoundedRanking, SameAsRankingEveryMatchOverASyntheticCatalog) {
    const Ranker ranker =
        rankerWithHistory(std::make_shared<const SearchIndex>(test::syntheticItems(3000), Synonyms::standard()));
    EXPECT_GT(expectSameAsRankingEveryMatch(ranker, test::queriesFor(ranker.index(), 80), true), 3000u);
}

// Forty items tie on every score and differ only in the tie-break, which
// orders them against their order in the index; weaker matches follow.
// Rated best bound first, the tied items come in no set order: a cut
// through them must still keep those the tie-break puts first.
TEST(BoundedRanking, ACutThroughTiedRowsKeepsThoseTheTieBreakPutsFirst) {
    std::vector<SearchItem> items;
    for (int k = 39; k >= 0; --k) items.push_back(test::commandItem("Group " + std::to_string(100 + k), "Reverb Send"));
    for (const char* bus : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel", "India", "Juliet"})
        items.push_back(test::commandItem("Other", std::string("Send to Reverb Bus ") + bus));
    const Ranker ranker = test::RankerSetup().make(test::indexOf(std::move(items), Synonyms::standard()));
    for (const char* query : {"rev", "reverb send", "send"}) {
        const std::vector<RankedResult> all = ranker.rank(query, SearchScope::all(), 100);
        ASSERT_EQ(all.size(), 50u) << query;
        for (const std::size_t limit : {1, 7, 39, 40, 41}) {
            const std::vector<RankedResult> bounded = ranker.rank(query, SearchScope::all(), limit);
            EXPECT_TRUE(std::equal(bounded.begin(), bounded.end(), all.begin(), all.begin() + limit))
                << query << ", limit " << limit;
        }
    }
    // The tie really runs against index order.
    const std::vector<RankedResult> top = ranker.rank("reverb send", SearchScope::all(), 2);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_GT(top[0].item, top[1].item);
    EXPECT_EQ(top[0].score, top[1].score);
}

TEST(RealDataBoundedRanking, SameAsRankingEveryMatchOverTheCubase14Catalog) {
    VEXMOOR_REQUIRE_REAL_FIXTURES(dir);
    const Catalog catalog = test::RealCatalog(dir / "cubase/Cubase 14").catalog;
    const Ranker ranker = rankerWithHistory(std::make_shared<const SearchIndex>(
        SearchIndexFactory::make(catalog, Library(), {}, {}, {}, Synonyms::standard())));
    EXPECT_GT(expectSameAsRankingEveryMatch(ranker, test::queriesFor(ranker.index(), 300), false), 3000u);
}

}  // namespace
}  // namespace vexmoor
