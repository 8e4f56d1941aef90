/*
 * Tests how a Ranker fills the palette shown before any text is typed: the run-again slot,
 * favorites, suggestions and recents. Helpers build indexes of single-letter commands. They also
 * build a RankerSetup whose one cold-start row cites those commands under an audio selection, and
 * a ranker tuned so chosen items reach exact suggestion scores. The tests check when earlier
 * suggestions survive a newcomer, which items count as suggestible, and how a suggestion score is
 * summed. They also check when the last run is offered again and that the groups of one palette
 * never share an item.
 */
#include "PaletteCore/Ranking/EmptyPalette.hpp"

#include "support/LearningTestSupport.hpp"
#include "support/RankingFixtures.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using namespace test;
using namespace std::chrono_literals;

// This is the context of every helper-built setup, and the cold-start row in citingAll applies
// only while the selection is audio.
const RankingContext audio{.selection = SelectionKind::audio};

// Items A, B, C, ... each in its own category, all cited by one cold-start
// row that applies with audio selected, so every one is suggestible.
std::shared_ptr<const SearchIndex> lettered(const std::string& letters) {
    std::vector<SearchItem> items;
    // Category and name are both the letter. This lets refs() rebuild the same references, and it
    // gives each category exactly one item.
    for (char c : letters) items.push_back(commandItem(std::string(1, c), std::string(1, c)));
    return indexOf(std::move(items));
}

RankerSetup citingAll(const SearchIndex& index) {
    RankerSetup setup;
    setup.context = audio;
    // Emptying rules and priors leaves no context part and no prior part in a score. Every indexed
    // item must be a command, because its command key is dereferenced.
    setup.rules = {};
    setup.priors = {};
    setup.coldStart = {.rows = {{ContextPredicate::selection(SelectionKind::audio), {}}}};
    for (const SearchItem& item : index.items()) setup.coldStart.rows[0].items.push_back(*item.ref.commandKey());
    return setup;
}

// A ranker whose items named have the given suggestion scores and are the
// only suggestible ones: the learned part each already has is made up for
// by a fixed prior of its category.
Ranker withScores(const std::shared_ptr<const SearchIndex>& index, const std::map<std::string, double>& scores) {
    RankerSetup setup = citingAll(*index);
    auto& cited = setup.coldStart.rows[0].items;
    // Keys whose category is absent from scores are removed from the single cold-start row.
    std::erase_if(cited, [&](const CommandKey& key) { return !scores.contains(key.category); });
    // The first ranker measures each item's score without fixed priors, and the fixed prior of its
    // category is then the gap to the target. For a target of 5.9 and a base score of 1.5, the
    // prior is 4.4, and the rebuilt ranker scores 1.5 + 4.4 = 5.9. This works only because
    // lettered() gives each category a single item.
    const Ranker base = setup.make(index);
    for (std::int32_t i = 0; i < index->count(); ++i) {
        const std::string& category = *index->items()[static_cast<std::size_t>(i)].category;
        if (auto it = scores.find(category); it != scores.end())
            setup.priors.fixed[category] = it->second - base.suggestionScore(i);
    }
    return setup.make(index);
}

std::vector<ItemRef> refs(const std::string& letters) {
    std::vector<ItemRef> out;
    for (char c : letters) out.push_back(ItemRef::command(std::string(1, c), std::string(1, c)));
    return out;
}

TEST(EmptyPaletteTest, SuggestionsStayUnlessClearlyBeaten) {
    const auto index = lettered("ABCDEF");
    struct Row {
        const char* name;
        std::map<std::string, double> scores;
        std::string previous;
        std::size_t limit;
        std::string expected;
    };
    // The rows fit a bar set at the weakest kept score plus a fifth of its magnitude, and a
    // newcomer must strictly pass it. For example, 5 needs above 6, 6 needs above 7.2, -5 needs
    // above -4, and 0 needs above 0. A newcomer takes the displaced item's slot, and the next bar
    // comes from the new weakest.
    const Row rows[] = {
        {"5.9 is not above 5 + 1", {{"A", 10}, {"B", 8}, {"C", 6}, {"D", 5}, {"E", 5.9}, {"F", 0}}, "ABCD", 4, "ABCD"},
        {"6.5 replaces D in its place, then 6.2 does not beat C's 7.2",
         {{"A", 10}, {"B", 8}, {"C", 6}, {"D", 5}, {"E", 6.5}, {"F", 6.2}},
         "ABCD",
         4,
         "ABCE"},
        {"a negative weakest: -4 is not enough", {{"A", -5}, {"B", -4}}, "A", 1, "A"},
        {"a negative weakest: above -4 is", {{"A", -5}, {"B", -3.9}}, "A", 1, "B"},
        {"a zero weakest: any positive score replaces it", {{"A", 0}, {"B", 0.001}}, "A", 1, "B"},
        {"without previous ones the best, ties in index order",
         {{"A", 1}, {"B", 3}, {"C", 2}, {"D", 3}, {"E", 2}, {"F", 0}},
         "",
         4,
         "BDCE"},
        {"a previous one listed twice is kept once", {{"A", 1}, {"B", 3}, {"C", 2}}, "AA", 4, "ABC"},
        {"previous ones no longer candidates drop out", {{"A", 1}, {"B", 3}}, "XA", 4, "AB"},
        {"limit 0", {{"A", 1}}, "A", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Ranker ranker = withScores(index, row.scores);
        std::string letters;
        // The first argument is the exclusion list, empty here, and the letters are read back from
        // command names.
        for (const ItemRef& ref : ranker.suggestions({}, refs(row.previous), row.limit))
            letters += ref.commandKey()->name;
        EXPECT_EQ(letters, row.expected);
    }
}

TEST(EmptyPaletteTest, SuggestibleWhenCitedOrRunTwiceInTheSpecificBuckets) {
    const auto index = indexOf({commandItem("Edit", "Once"), commandItem("Edit", "Twice"),
                                commandItem("Edit", "Twice Any Track"), commandItem("Edit", "Twice Selection Only"),
                                commandItem("Edit", "Twice Anywhere"), commandItem("Process", "Normalize")});
    const UsageContext full{SelectionKind::audio, WindowKind::project, TrackKind::audio};
    RankerSetup setup;
    setup.context = {.selection = SelectionKind::audio, .window = WindowKind::project, .track = TrackKind::audio};
    std::int64_t seq = 0;
    // The helper records `times` usages of an Edit command with rising sequence numbers in the
    // given context. Shorter contexts leave the window or the track unknown.
    const auto twice = [&](const char* name, const UsageContext& ctx, int times = 2) {
        for (int i = 0; i < times; ++i) setup.model.record(usage(++seq, ItemRef::command("Edit", name), ctx));
    };
    twice("Once", full, 1);
    twice("Twice", full);
    twice("Twice Any Track", {SelectionKind::audio, WindowKind::project});
    twice("Twice Selection Only", {SelectionKind::audio});
    twice("Twice Anywhere", {});
    // Two runs with selection and window known make an item suggestible, with or without the
    // track. One run does not, and neither do two runs recorded with only the selection or with
    // nothing. Normalize gets in through the cold-start table.
    const Ranker ranker = setup.make(index);
    const std::vector<bool> expected = {false, true, true, false, false, true};  // Normalize: cold start
    for (std::int32_t i = 0; i < index->count(); ++i) {
        SCOPED_TRACE(index->items()[static_cast<std::size_t>(i)].title);
        EXPECT_EQ(ranker.isSuggestible(i), expected[static_cast<std::size_t>(i)]);
    }
    // The three candidates are Twice, Twice Any Track and Normalize.
    EXPECT_EQ(ranker.suggestions({}, {}, 10).size(), 3u);
    // Excluded and dimmed items are no candidates.
    EXPECT_EQ(ranker.suggestions({ItemRef::command("Edit", "Twice")}, {}, 10).size(), 2u);
    // with() gives a ranker under new availability, and dimming Normalize leaves two candidates.
    EXPECT_EQ(ranker.with({.disabled = {ItemRef::command("Process", "Normalize")}, .isReliable = true})
                  .suggestions({}, {}, 10)
                  .size(),
              2u);
}

TEST(EmptyPaletteTest, SuggestionScoreAddsLearningContextAndPrior) {
    const auto index = indexOf({commandItem("Preferences", "Bounce"), commandItem("Audio", "Bounce")});
    RankerSetup setup;
    setup.context = audio;
    setup.model.record(usage(1, ItemRef::command("Audio", "Bounce")));
    const Ranker ranker = setup.make(index);
    for (std::int32_t i = 0; i < 2; ++i) {
        const auto at = static_cast<std::size_t>(i);
        EXPECT_DOUBLE_EQ(ranker.suggestionScore(i), ranker.learning().contextual[at] + ranker.learning().sequence[at] +
                                                        ranker.learning().recency[at] + ranker.contextScores()[at] +
                                                        ranker.priorScores()[at]);
    }
    // The Preferences item carries a -10 prior. Audio/Bounce gets 6 from the audio-selection
    // rule's own effect for that command, as in the context-rule tests.
    EXPECT_EQ(ranker.priorScores()[0], -10);
    EXPECT_EQ(ranker.contextScores()[1], 6);
}

TEST(EmptyPaletteTest, RunAgainWithinTenMinutes) {
    const auto index = lettered("AB");
    RankerSetup setup = citingAll(*index);
    // The disabled list also names a slot action, to show that dimming does not keep slot actions
    // out of run-again.
    setup.availability = {.disabled = {refs("B")[0], ItemRef::slot(SlotAction::toggleOn, 2)}, .isReliable = true};
    const Ranker ranker = setup.make(index);
    const ItemRef a = refs("A")[0];
    struct Row {
        const char* name;
        ItemRef ref;
        Date date;
        bool offered;
    };
    // Run-again needs an age strictly under 600 seconds, and a time after now still counts. A
    // command must be indexed and not dimmed, while slot actions are offered regardless, except
    // clearing a slot.
    const Row rows[] = {
        {"599 s ago", a, setup.now - 599s, true},
        {"600 s ago", a, setup.now - 600s, false},
        {"stamped after now", a, setup.now + 3600s, true},
        {"dimmed", refs("B")[0], setup.now - 1s, false},
        {"not in the index", ItemRef::command("Edit", "Gone"), setup.now - 1s, false},
        {"a slot action, even dimmed and not indexed", ItemRef::slot(SlotAction::toggleOn, 2), setup.now - 1s, true},
        {"never clearing a slot again", ItemRef::slot(SlotAction::clear, 1), setup.now - 1s, false},
        {"a date long ago", a, Date::min(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto palette = ranker.emptyPalette(RecentRun{row.ref, row.date}, {}, 5);
        EXPECT_EQ(palette.runAgain, row.offered ? std::optional<ItemRef>(row.ref) : std::nullopt);
    }
    EXPECT_FALSE(ranker.emptyPalette(std::nullopt, {}, 5).runAgain);
}

TEST(EmptyPaletteTest, GroupsNeverRepeatAnItem) {
    const auto index = lettered("ABCDEFGH");
    RankerSetup setup = citingAll(*index);
    const auto r = refs("ABCDEFGHX");
    // Recents, most recent first: H, G, ..., A.
    for (std::int64_t seq = 1; seq <= 8; ++seq) setup.model.record(usage(seq, r[static_cast<std::size_t>(seq - 1)]));
    // Favorites and recents both hold A, B, C, D, E and F, so the groups below must leave out what
    // an earlier group placed.
    setup.favorites = {r[0], r[8], r[1], r[2], r[3], r[4], r[5]};  // X is not in the index
    setup.availability = {.disabled = {r[2]}, .isReliable = true};
    const Ranker ranker = setup.make(index);

    const EmptyPalette palette = ranker.emptyPalette(RecentRun{r[0], setup.now}, {}, 20);
    EXPECT_EQ(palette.runAgain, r[0]);
    // A is already placed, X missing and C dimmed: the next ones move up.
    EXPECT_EQ(palette.favorites, refs("BDEF"));
    EXPECT_EQ(palette.suggestions.size(), 2u);  // G and H are all that is left
    EXPECT_EQ(palette.recents, std::vector<ItemRef>{});

    // all() joins the groups with run-again first. That gives seven items: A, the four favorites
    // and the two suggestions, each once.
    const auto all = palette.all();
    EXPECT_EQ(all.size(), 7u);
    for (const auto& ref : all) EXPECT_EQ(std::count(all.begin(), all.end(), ref), 1);
    EXPECT_EQ(all.front(), r[0]);

    // This copy keeps the recorded usages but has no favorites and no cold-start rows, and no
    // run-again item is passed below. The recents group then lists the most recent first, skips
    // dimmed C, and takes at most the given limit.
    RankerSetup few = setup;
    few.favorites = {};
    few.coldStart = {};
    const Ranker plain = few.make(index);
    EXPECT_EQ(plain.emptyPalette(std::nullopt, {}, 3).recents, refs("HGF"));
    EXPECT_EQ(plain.emptyPalette(std::nullopt, {}, 20).recents, refs("HGFEDBA"));  // C is dimmed
    EXPECT_TRUE(plain.emptyPalette(std::nullopt, {}, 0).recents.empty());
}

}  // namespace
}  // namespace vexmoor
