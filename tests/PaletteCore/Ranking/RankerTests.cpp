/*
 * Tests how Ranker scores and orders search results: the clamping in ScoreBreakdown::total,
 * dimming of unavailable items, exact matches before others, query memory, tie order, family
 * collapsing, empty queries, availability swaps through with, and how learning priors are formed.
 * Most tests build a small index with indexOf, feed a LearningModel through run, and rank through
 * RankerSetup::make. referenceRank recomputes every score per query straight from the rules,
 * priors, cold start and model, and fully sorts every match. The last test requires the Ranker's
 * tables and partial sort to reproduce that row for row at several limits, including when ranking
 * into a reused vector.
 */
#include "PaletteCore/Ranking/Ranker.hpp"

#include "support/RankingFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace vexmoor {

// Gives gtest a readable form of a row in failure messages: item, storage key, score, the three
// flags and the number of highlights.
void PrintTo(const RankedResult& r, std::ostream* out) {
    *out << r.item << " " << r.ref.storageKey() << " score " << r.score << (r.isExact ? " exact" : "")
         << (r.isDimmed ? " dimmed" : "") << (r.family ? " family" : "") << " highlights " << r.highlights.size();
}

namespace {

using namespace test;

const Date start = *dateFromSecondsSince1970(1717990000);

// Records `item` `times` times from `seq` on, one second apart.
void run(LearningModel& model, std::int64_t& seq, const ItemRef& item, int times, const UsageContext& ctx = {},
         std::optional<std::string> query = std::nullopt) {
    // seq is incremented before each record, so from seq = 0 the first event has seq 1 at start +
    // 1 s. The caller's counter carries on across calls, keeping all events in one ordered
    // sequence.
    for (int i = 0; i < times; ++i) {
        ++seq;
        model.record({.seq = seq, .t = start + std::chrono::seconds(seq), .item = item, .ctx = ctx, .query = query});
    }
}

std::vector<ItemRef> refsOf(const std::vector<RankedResult>& rows) {
    std::vector<ItemRef> out;
    for (const auto& row : rows) out.push_back(row.ref);
    return out;
}

// The rows imply total = 100 × text plus context, prior, learning, query memory and favorite
// summed and clamped to between -20 and 30, with availability added after the clamp: 50 + 3 - 1 +
// 2.5 = 54.5, and 100 - 20 - 25 = 55.
TEST(ScoreBreakdownTest, BoostIsClampedBeforeItIsAdded) {
    struct Row {
        const char* name;
        ScoreBreakdown breakdown;
        double total;
    };
    const Row rows[] = {
        {"plain", {.text = 0.5, .context = 3, .prior = -1, .learning = 2.5}, 54.5},
        {"favorite with every boost at its top: 52 counts as 30",
         {.text = 0.5, .context = 12, .learning = 20, .queryMemory = 12, .favorite = 8},
         80},
        {"exactly 30", {.text = 1, .context = 10, .learning = 20}, 130},
        {"-22 counts as -20", {.text = 1, .context = -12, .prior = -10}, 80},
        {"dimming is not clamped with the boost", {.text = 1, .context = -12, .prior = -10, .availability = -25}, 55},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(row.breakdown.total(), row.total);
    }
}

// Undo matches exactly and has the highest text score, yet with availability reliable and Undo
// disabled it goes last, still marked exact.
TEST(RankerTest, DimmedItemsGoLastEvenWithAPerfectMatch) {
    const auto index = indexOf(
        {commandItem("Edit", "Undo"), commandItem("Zoom", "Undo Zoom"), commandItem("Edit", "Undo History Window")});
    RankerSetup setup;
    setup.availability = {.disabled = {ItemRef::command("Edit", "Undo")}, .isReliable = true};
    const auto rows = setup.make(index).rank("undo", SearchScope::all(), 10);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.back().ref, ItemRef::command("Edit", "Undo"));
    EXPECT_TRUE(rows.back().isDimmed);
    EXPECT_TRUE(rows.back().isExact);
    EXPECT_EQ(rows.back().breakdown.availability, Ranker::unavailablePoints);
    EXPECT_GT(rows.back().breakdown.text, rows.front().breakdown.text);
    EXPECT_FALSE(rows.front().isDimmed);
}

// With isReliable false the disabled list is ignored: nothing is dimmed and no availability points
// are taken, and with(Availability::unknown()) behaves the same.
TEST(RankerTest, NothingIsDimmedWithoutAReliableAvailability) {
    const auto index = indexOf({commandItem("Edit", "Undo"), commandItem("Zoom", "Undo Zoom")});
    RankerSetup setup;
    setup.availability = {.disabled = {ItemRef::command("Edit", "Undo")}, .isReliable = false};
    const Ranker unreliable = setup.make(index);
    EXPECT_FALSE(unreliable.isDimmed(0));
    EXPECT_FALSE(setup.make(index).with(Availability::unknown()).isDimmed(0));
    EXPECT_EQ(unreliable.rank("undo", SearchScope::all(), 10).front().breakdown.availability, 0);
}

TEST(RankerTest, ExactMatchesComeFirst) {
    // The exact "Mix" sinks with the Preferences prior; the lifted
    // favorite scores higher and still comes after it.
    const auto index = indexOf({commandItem("Mixer", "Mix Console"), commandItem("Preferences", "Mix")});
    RankerSetup setup;
    setup.context = {.window = WindowKind::mixConsole};
    setup.favorites = {ItemRef::command("Mixer", "Mix Console")};
    const auto rows = setup.make(index).rank("mix", SearchScope::all(), 10);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ref, ItemRef::command("Preferences", "Mix"));
    EXPECT_TRUE(rows[0].isExact);
    EXPECT_FALSE(rows[1].isExact);
    EXPECT_LT(rows[0].score, rows[1].score);
    EXPECT_EQ(rows[1].breakdown.favorite, Ranker::favoritePoints);
}

TEST(RankerTest, QueryMemoryLiftsWhatTheUserPicksForTheQuery) {
    const auto index =
        indexOf({commandItem("Edit", "Reverse"), pluginItem("PLT", "Plate Reverb"), pluginItem("ROM", "Reverb Room")});
    const ItemRef plate = ItemRef::plugin("PLT"), room = ItemRef::plugin("ROM");
    struct Row {
        const char* name;
        int platePicks;
        int roomPicks;
        bool plateIsExact;
    };
    // Picks are recorded under the query in two cases, and ranking uses padded upper case, so the
    // memory is matched on the normalized query. Two picks of three elevate Plate Reverb to exact;
    // two of four, or a lone pick, do not.
    const Row rows[] = {
        {"two of three picks", 2, 1, true},
        {"two of four picks is under 60 %", 2, 2, false},
        {"one pick is not enough", 1, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RankerSetup setup;
        std::int64_t seq = 0;
        run(setup.model, seq, plate, row.platePicks, {}, "Reverb");
        run(setup.model, seq, room, row.roomPicks, {}, "reverb");
        const auto ranked = setup.make(index).rank("  REVERB ", SearchScope::all(), 10);
        const auto found = std::find_if(ranked.begin(), ranked.end(), [&](const auto& r) { return r.ref == plate; });
        ASSERT_NE(found, ranked.end());
        const double total = row.platePicks + row.roomPicks;
        // Query memory is 12 × picks / (all picks + 1): two of three gives 12 × 2 / 4 = 6, two of
        // four gives 12 × 2 / 5 = 4.8, and one of one gives 6.
        EXPECT_DOUBLE_EQ(found->breakdown.queryMemory, 12.0 * row.platePicks / (total + 1));
        EXPECT_EQ(found->isExact, row.plateIsExact);
        if (row.plateIsExact) {
            EXPECT_EQ(ranked.front().ref, plate);
        }
    }
}

// All six titles equal the query and nothing in the setup boosts any of them, so every score is
// equal and only precedesOnTie orders the rows; the expected list fixes that order.
TEST(RankerTest, TiesFallToKindThenTitleThenStorageKey) {
    // One title for every kind; nothing else tells them apart.
    const auto index = indexOf({SearchItem::app(AppAction::showHelp, "Reverb", {}),
                                commandItem("Process Plug-in", "Reverb"), pluginItem("VRB", "Reverb"),
                                macroItem(1, "Reverb"), commandItem("Macro", "Reverb"), commandItem("Edit", "Reverb")});
    const auto rows = RankerSetup{}.make(index).rank("reverb", SearchScope::all(), 10);
    EXPECT_EQ(refsOf(rows),
              (std::vector<ItemRef>{ItemRef::command("Edit", "Reverb"), ItemRef::command("Macro", "Reverb"),
                                    index->items()[3].ref, ItemRef::plugin("VRB"),
                                    ItemRef::command("Process Plug-in", "Reverb"), ItemRef::app(AppAction::showHelp)}));
    for (const auto& row : rows) EXPECT_EQ(row.score, rows.front().score);

    // Indices 0 to 5 are B/Ab, A/Ab, A/Zz, A/Abc, A/Ét precomposed and C/Ét decomposed; the last
    // two are canonically equal but differ in bytes.
    const auto titles =
        indexOf({commandItem("B", "Ab"), commandItem("A", "Ab"), commandItem("A", "Zz"), commandItem("A", "Abc"),
                 commandItem("A", "\xC3\x89t"), commandItem("C", "E\xCC\x81t")});
    struct Row {
        const char* name;
        std::int32_t a, b;
    };
    const Row rows2[] = {
        {"shorter title first", 2, 3},
        {"title bytes", 1, 2},
        {"equal titles by storage key", 1, 0},
        {"bytes, not letters", 2, 4},
        {"canonically equal titles by storage key", 4, 5},
    };
    for (const Row& row : rows2) {
        SCOPED_TRACE(row.name);
        // Each pair is checked both ways, so the order is strict: a comes before b, and b never
        // before a.
        EXPECT_TRUE(titles->precedesOnTie(row.a, row.b));
        EXPECT_FALSE(titles->precedesOnTie(row.b, row.a));
    }
}

// Set Level 1 to 3 differ only by a number and form one family, while Settings does not match "set
// level". Five runs of Set Level 3 give that member the highest learning total.
TEST(RankerTest, FamiliesCollapseUnlessTheQueryNamesANumber) {
    const auto index = indexOf({commandItem("Edit", "Set Level 1"), commandItem("Edit", "Set Level 2"),
                                commandItem("Edit", "Set Level 3"), commandItem("Edit", "Settings")});
    RankerSetup setup;
    std::int64_t seq = 0;
    run(setup.model, seq, ItemRef::command("Edit", "Set Level 3"), 5);
    const Ranker ranker = setup.make(index);
    ASSERT_GT(ranker.memberLearningTotals()[2], ranker.memberLearningTotals()[0]);
    // The representative, item 0, carries the best member's learning total.
    EXPECT_EQ(ranker.learningTotals()[0], ranker.memberLearningTotals()[2]);

    const auto collapsed = ranker.rank("set level", SearchScope::all(), 10);
    ASSERT_EQ(collapsed.size(), 1u);
    EXPECT_EQ(collapsed[0].item, 0);
    ASSERT_TRUE(collapsed[0].family);
    EXPECT_EQ(collapsed[0].family->members, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(collapsed[0].breakdown.learning, ranker.memberLearningTotals()[2]);

    // A number token in the query, or an explicit items scope, turns collapsing off, and each row
    // then keeps its own learning total.
    for (const auto& [query, scope] : {std::pair<const char*, SearchScope>{"set level 3", SearchScope::all()},
                                       {"set level", SearchScope::items({ItemRef::command("Edit", "Set Level 1")})}}) {
        SCOPED_TRACE(query);
        const auto rows = ranker.rank(query, scope, 10);
        ASSERT_FALSE(rows.empty());
        for (const auto& row : rows) {
            EXPECT_FALSE(row.family);
            EXPECT_EQ(row.breakdown.learning, ranker.memberLearningTotals()[static_cast<std::size_t>(row.item)]);
        }
    }
}

// fxPlugins leaves out Synth (passed true) and the Undo command. The favorite BBB leads AAA, both
// with text 0 and no highlights.
TEST(RankerTest, EmptyQueryListsTheScopeByBoosts) {
    const auto index = indexOf({pluginItem("AAA", "Aa"), pluginItem("BBB", "Bbbb"), pluginItem("SYN", "Synth", true),
                                commandItem("Edit", "Undo")});
    RankerSetup setup;
    setup.favorites = {ItemRef::plugin("BBB")};
    const Ranker ranker = setup.make(index);
    const auto rows = ranker.rank("", SearchScope::fxPlugins(), 10);
    EXPECT_EQ(refsOf(rows), (std::vector<ItemRef>{ItemRef::plugin("BBB"), ItemRef::plugin("AAA")}));
    for (const auto& row : rows) {
        EXPECT_EQ(row.breakdown.text, 0);
        EXPECT_TRUE(row.highlights.empty());
    }
    // An empty or blank query over all items gives no rows, and so does a limit of 0.
    EXPECT_TRUE(ranker.rank("", SearchScope::all(), 10).empty());
    EXPECT_TRUE(ranker.rank("   ", SearchScope::all(), 10).empty());
    EXPECT_TRUE(ranker.rank("undo", SearchScope::all(), 0).empty());
    EXPECT_EQ(refsOf(ranker.rank("", ranker.favoritesScope(), 10)), std::vector<ItemRef>{ItemRef::plugin("BBB")});
}

// ranker keeps the setup's default availability; dimmed is a copy in which Audio Bounce is
// disabled and availability is reliable.
TEST(RankerTest, WithChangesOnlyDimming) {
    const auto index = indexOf({commandItem("Audio", "Bounce"), commandItem("MIDI", "Bounce")});
    RankerSetup setup;
    setup.context = {.selection = SelectionKind::audio};
    std::int64_t seq = 0;
    run(setup.model, seq, ItemRef::command("MIDI", "Bounce"), 3);
    const Ranker ranker = setup.make(index);
    const Ranker dimmed = ranker.with({.disabled = {ItemRef::command("Audio", "Bounce")}, .isReliable = true});

    EXPECT_TRUE(dimmed.isDimmed(0));
    EXPECT_FALSE(ranker.isDimmed(0));
    EXPECT_FALSE(ranker.availability().isReliable);
    // The same tables, not computed again.
    EXPECT_EQ(&dimmed.contextScores(), &ranker.contextScores());
    EXPECT_EQ(&dimmed.learning(), &ranker.learning());
    // An audio selection gives the Audio command +6 and the MIDI one -6.
    EXPECT_EQ(dimmed.contextScores(), (std::vector<double>{6, -6}));

    // Context outweighs three runs of MIDI Bounce until Audio Bounce is dimmed, which sends it
    // last.
    EXPECT_EQ(refsOf(ranker.rank("bounce", SearchScope::all(), 5)).front(), ItemRef::command("Audio", "Bounce"));
    EXPECT_EQ(refsOf(dimmed.rank("bounce", SearchScope::all(), 5)).front(), ItemRef::command("MIDI", "Bounce"));
}

TEST(RankerTest, LearningPriorsAreColdStartWeightsPlusPositiveContext) {
    const auto index = indexOf({commandItem("Process", "Normalize"), commandItem("MIDI", "Bounce"),
                                commandItem("Edit", "Undo"), commandItem("Process", "Reverse")});
    RankerSetup setup;
    setup.context = {.selection = SelectionKind::audio};
    const Ranker ranker = setup.make(index);
    // Cold-start weights for the audio selection are 20 for Normalize, 20/7 for Reverse and 0 for
    // the other two.
    EXPECT_EQ(ranker.curatedWeights(), (std::vector<double>{20, 0, 0, 20.0 / 7}));
    const std::vector<double> priors = {20 + 6, 0, 0, 20.0 / 7 + 6};  // MIDI Bounce's -6 counts as 0
    const auto expected = setup.model.scores(std::vector<ItemRef>{index->items()[0].ref, index->items()[1].ref,
                                                                  index->items()[2].ref, index->items()[3].ref},
                                             priors, UsageContext::from(setup.context), setup.now);
    // Learning must equal the model's own scores for every ref in index order, given these priors,
    // the context as a usage context and setup.now.
    EXPECT_EQ(ranker.learning(), expected);
    // None of these categories gets a static prior in this context.
    EXPECT_EQ(ranker.priorScores(), std::vector<double>(4, 0.0));
}

// A ranker that computes everything per query, straight from the
// definitions, sorting every match: what the ranker's tables and partial
// sort must reproduce exactly.
std::vector<RankedResult> referenceRank(const SearchIndex& index, const RankerSetup& s, std::string_view query,
                                        const SearchScope& scope, std::size_t limit) {
    const PreparedQuery prepared = index.prepare(query);
    // An empty query over all items lists nothing; in a narrower scope it lists the whole scope.
    if (prepared.isEmpty() && scope.tag() == SearchScope::Case::all) return {};
    // Query memory is looked up by the normalized query, and not at all for an empty one.
    const QueryMemoryScores memory =
        prepared.isEmpty() ? QueryMemoryScores::empty() : s.model.queryMemory(prepared.normalized());
    const std::size_t n = static_cast<std::size_t>(index.count());
    const auto context = s.rules.scores(index, s.context);
    const auto weights = s.coldStart.weights(s.context);
    std::vector<ItemRef> refs;
    std::vector<double> priors(n), curated(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) refs.push_back(index.items()[i].ref);
    // Cold-start refs missing from the index are skipped; the rest land at their item's position.
    for (const auto& [ref, weight] : weights)
        if (auto at = index.indexOf(ref)) curated[static_cast<std::size_t>(*at)] = weight;
    // Only positive context scores feed the learning prior: -6 counts as 0, while +6 adds 6.
    for (std::size_t i = 0; i < n; ++i) priors[i] = curated[i] + std::max(context[i], 0.0);
    const auto learning = s.model.scores(refs, priors, UsageContext::from(s.context), s.now);
    // Families collapse only when the query has no number token and the scope is not an explicit
    // item list, as the families test checks.
    const bool asFamily = !prepared.hasNumberToken() && scope.tag() != SearchScope::Case::items;

    std::vector<RankedResult> rows;
    Matcher matcher;
    std::vector<TextMatch> matches;
    // Passes Visit::everyItem and sorts all the matches it returns, with no early cut.
    index.match(prepared, scope, matcher, matches, SearchIndex::Visit::everyItem);
    for (const TextMatch& m : matches) {
        const auto i = static_cast<std::size_t>(m.item);
        double learned = learning.total(i);
        const CommandFamily* family = asFamily ? index.familyOf(m.item) : nullptr;
        // A family representative takes the largest learning total among its members.
        if (family && family->representative() == m.item)
            for (std::int32_t member : family->members)
                learned = std::max(learned, learning.total(static_cast<std::size_t>(member)));
        const bool dimmed = s.availability.isDisabled(refs[i]);
        // ScoreBreakdown::total applies the boost clamp shown in the first test.
        ScoreBreakdown b{.text = m.textScore,
                         .context = context[i],
                         .prior = s.priors.score(index.items()[i], s.context.window, s.model.usedCategories()),
                         .learning = learned,
                         .favorite = std::count(s.favorites.begin(), s.favorites.end(), refs[i]) ? 8.0 : 0.0,
                         .availability = dimmed ? -25.0 : 0.0};
        bool exact = m.isExact;
        // Query memory applies only to rows with some text score, and a pick it elevates also
        // counts as exact.
        if (m.textScore > 0) {
            b.queryMemory = memory.score(refs[i]);
            exact = exact || memory.elevates(refs[i]);
        }
        rows.push_back({.item = m.item,
                        .ref = refs[i],
                        .title = index.items()[i].title,
                        .isExact = exact,
                        .isDimmed = dimmed,
                        .score = b.total(),
                        .breakdown = b,
                        .family = family ? std::optional<CommandFamily>(*family) : std::nullopt,
                        .highlights = index.highlights(m.item, prepared)});
    }
    // Order: available before dimmed, exact before not, then score, then text score, both compared
    // in thousandths, then precedesOnTie. Rounding makes 54.5004 and 54.4996 equal, since both
    // give 54500.
    std::stable_sort(rows.begin(), rows.end(), [&](const RankedResult& a, const RankedResult& b) {
        if (a.isDimmed != b.isDimmed) return !a.isDimmed;
        if (a.isExact != b.isExact) return a.isExact;
        const auto qa = std::llround(a.score * 1000), qb = std::llround(b.score * 1000);
        if (qa != qb) return qa > qb;
        const auto ta = std::llround(a.breakdown.text * 1000), tb = std::llround(b.breakdown.text * 1000);
        if (ta != tb) return ta > tb;
        return index.precedesOnTie(a.item, b.item);
    });
    // Cutting after the full sort is what the Ranker's partial sort has to match.
    if (rows.size() > limit) rows.resize(limit);
    return rows;
}

// 240 commands, 40 plug-ins and 10 macros, 290 items, built the same way as in the cache tests.
TEST(RankerTest, RanksExactlyAsComputingEverythingPerQuery) {
    // A few hundred items: the standard rules' categories, families,
    // plug-ins of both sorts, macros and look-alike titles.
    const char* categories[] = {"Audio", "MIDI", "Edit", "Zoom", "Mixer", "Process", "Transport", "Preferences"};
    const char* words[] = {"Bounce", "Quantize", "Reverb", "Zoom", "Split", "Track", "Add", "Level", "Mix", "Fade"};
    std::vector<SearchItem> items;
    for (int i = 0; i < 240; ++i) {
        std::string name = std::string(words[i % 10]) + " " + words[(i / 10) % 10];
        if (i % 7 == 0) name += " " + std::to_string(1 + i % 3);
        items.push_back(commandItem(categories[i % 8], name));
    }
    for (int i = 0; i < 40; ++i)
        items.push_back(pluginItem("P" + std::to_string(i), std::string(words[i % 10]) + " Plug", i % 4 == 0));
    for (std::uint8_t i = 0; i < 10; ++i) items.push_back(macroItem(i, std::string(words[i]) + " Macro"));
    const auto index = indexOf(std::move(items), Synonyms::standard());

    RankerSetup setup;
    setup.context = {.selection = SelectionKind::audio,
                     .window = WindowKind::mixConsole,
                     .track = TrackKind::audio,
                     .isPlaying = true};
    std::int64_t seq = 0;
    const UsageContext here = UsageContext::from(setup.context);
    // 600 iterations record 1 or 2 runs each, 900 events in all. Two of every three use the
    // ranking context, and three of every four carry a three-letter word prefix as query.
    for (int i = 0; i < 600; ++i) {
        const auto& item = index->items()[static_cast<std::size_t>((i * 37) % index->count())];
        run(setup.model, seq, item.ref, 1 + i % 2, i % 3 ? here : UsageContext{},
            i % 4 ? std::optional<std::string>(std::string(words[i % 10]).substr(0, 3)) : std::nullopt);
    }
    // now is 60 s after the last event.
    setup.now = start + std::chrono::seconds(seq + 60);
    setup.favorites = {index->items()[5].ref, index->items()[250].ref};
    setup.availability = {.disabled = {index->items()[0].ref, index->items()[12].ref}, .isReliable = true};
    const Ranker ranker = setup.make(index);

    std::vector<RankedResult> reused;
    for (const auto& [query, scope] :
         std::vector<std::pair<std::string, SearchScope>>{{"b", SearchScope::all()},
                                                          {"bou", SearchScope::all()},
                                                          {"rev", SearchScope::all()},
                                                          {"level", SearchScope::all()},
                                                          {"level 2", SearchScope::all()},
                                                          {"qunatize", SearchScope::all()},
                                                          {"mix zoom", SearchScope::all()},
                                                          {"", SearchScope::fxPlugins()},
                                                          {"plug", SearchScope::instruments()},
                                                          {"a", SearchScope::macros()},
                                                          {"", ranker.favoritesScope()}}) {
        // Limits 1 and 7 exercise cutting the sort short; 1000 exceeds the 290 items, giving the
        // full order.
        for (std::size_t limit : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
            SCOPED_TRACE(query + " / " + std::to_string(limit));
            const auto expected = referenceRank(*index, setup, query, scope, limit);
            EXPECT_EQ(ranker.rank(query, scope, limit), expected);
            // Rows kept from another query leave nothing behind.
            ranker.rank(query, scope, limit, reused);
            EXPECT_EQ(reused, expected);
        }
    }
}

}  // namespace
}  // namespace vexmoor
