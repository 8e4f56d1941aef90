// Matching visits only the items the query's words can reach; these tests
// hold it to the full walk over every item, query by query: the same items,
// scores, exact flags and highlights, in every scope a query can take.

#include "PaletteCore/Search/QueryParser.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteCore/Search/SearchMatching.hpp"

#include "support/GeneratedQueries.hpp"
#include "support/RealCatalog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using test::commandItem;
using test::otherScopes;
using test::queriesFor;
using test::scoped;
using test::syntheticItems;
using test::Typed;

// The number of queries compared; fails with the first few that differ.
std::size_t expectSameAsFullWalk(const SearchIndex& index, const std::vector<std::string>& inputs, bool everyScope) {
    // The scopes other than a query's own, tried as well when everyScope is set.
    const std::vector<SearchScope> others = otherScopes(index);
    // One query and one matcher serve every comparison, so results must not depend on what earlier
    // queries left in them.
    PreparedQuery query;
    Matcher matcher;
    std::vector<TextMatch> reached, walked;
    std::vector<UTF16Range> reachedRanges, walkedRanges;
    std::size_t compared = 0, differing = 0;
    const auto compare = [&](const std::string& text, const SearchScope& scope) {
        index.prepare(text, query);
        // The same query is matched twice: by default only reachable items are visited, with
        // Visit::everyItem every item is.
        index.match(query, scope, matcher, reached);
        index.match(query, scope, matcher, walked, SearchIndex::Visit::everyItem);
        ++compared;
        // The match lists must agree in order as well as content. Highlights are then compared
        // item by item at the same positions, stopping at the first mismatch.
        bool same = reached == walked;
        for (std::size_t m = 0; same && m < reached.size(); ++m) {
            index.highlights(reached[m].item, query, matcher, reachedRanges);
            index.highlights(walked[m].item, query, matcher, walkedRanges);
            same = reachedRanges == walkedRanges;
        }
        // Only the first five differing queries are reported to keep output short; differing still
        // counts them all for the final check.
        if (!same && ++differing <= 5)
            ADD_FAILURE() << "\"" << text << "\" in scope " << static_cast<int>(scope.tag()) << ": " << reached.size()
                          << " matches against " << walked.size() << " of the full walk";
    };
    for (const Typed& typed : scoped(inputs)) {
        compare(typed.text, typed.scope);
        if (everyScope)
            for (const SearchScope& scope : others) compare(typed.text, scope);
    }
    EXPECT_EQ(differing, 0u);
    return compared;
}

TEST(ReachableMatching, SameAsTheFullWalkOverASyntheticCatalog) {
    const SearchIndex index(syntheticItems(4000), Synonyms::standard());
    // Comparing more than 2000 times over 250 generated queries confirms that the extra scopes
    // were really walked.
    EXPECT_GT(expectSameAsFullWalk(index, queriesFor(index, 250), true), 2000u);
}

// The index's own tables: what each word can reach.
TEST(ReachableMatching, ListsTheItemsOfEachEntryAndPairOfInitials) {
    // The third item repeats "Mix" and has Edit as its category, which the vocabulary lists below
    // draw on.
    const SearchIndex index({commandItem("Devices", "Open MixWindow"), commandItem("Edit", "Open Editor"),
                             commandItem("Edit", "Mix Open Mix")},
                            Synonyms::none());
    // The vocabulary id of a text, or -1 when absent.
    const auto id = [&](std::string_view text) {
        for (std::int32_t v = 0; v < index.vocabCount(); ++v) {
            const auto start = index.vocabChars().begin() + index.vocabStart()[static_cast<std::size_t>(v)];
            if (std::u32string(start, start + index.vocabLength()[static_cast<std::size_t>(v)]) ==
                std::u32string(text.begin(), text.end()))
                return v;
        }
        return -1;
    };
    using List = std::vector<std::int32_t>;
    const auto items = [](std::span<const std::int32_t> list) { return List(list.begin(), list.end()); };
    EXPECT_EQ(items(index.itemsWith(id("open"))), (List{0, 1, 2}));  // each item once
    EXPECT_EQ(items(index.itemsWith(id("mixwindow"))), (List{0}));   // a compound
    EXPECT_EQ(items(index.itemsWith(id("edit"))), (List{1, 2}));     // a category field
    // An id one past the last entry gives an empty list.
    EXPECT_TRUE(index.itemsWith(index.vocabCount()).empty());
    // itemsWithInitials(a, b) lists items where a word starting with a is directly followed by one
    // starting with b. "Open MixWindow" and "Mix Open Mix" have o then m; only the latter has m
    // then o.
    EXPECT_EQ(items(index.itemsWithInitials(U'o', U'm')), (List{0, 2}));
    EXPECT_EQ(items(index.itemsWithInitials(U'm', U'o')), (List{2}));
    EXPECT_EQ(items(index.itemsWithInitials(U'm', U'w')), (List{0}));  // split from one word, still neighbours
    EXPECT_TRUE(index.itemsWithInitials(U'w', U'o').empty());
}

// Runs on real catalog fixtures; the macro gives dir, the fixture root.
TEST(RealDataReachableMatching, SameAsTheFullWalkOverTheCubase14Catalog) {
    VEXMOOR_REQUIRE_REAL_FIXTURES(dir);
    const Catalog catalog = test::RealCatalog(dir / "cubase/Cubase 14").catalog;
    const SearchIndex index = SearchIndexFactory::make(catalog, Library(), {}, {}, {}, Synonyms::standard());
    // Only each query's own scope is compared here, so the count of over 3000 from 400 inputs
    // means scoped yields several typed queries per input.
    EXPECT_GT(expectSameAsFullWalk(index, queriesFor(index, 400), false), 3000u);
}

}  // namespace
}  // namespace vexmoor
