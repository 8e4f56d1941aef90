/*
 * Checks how LearningModel turns stored learning into per-item scores and query memory. Each test
 * builds a model from a JSON member object through modelFrom, with buckets, successor sequences,
 * the last event, last runs and picks per query. It then scores a list of ItemRefs at the fixed
 * instant now and compares the contextual, sequence and recency parts, their capped total and the
 * query memory against numbers that follow from those stored values.
 */
#include "PaletteCore/Learning/LearningScores.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"
#include "support/LearningTestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace vexmoor {
namespace {

using namespace test;
using namespace std::chrono_literals;

// now and nowMs are the same instant, once as a Date passed to scores and once in the milliseconds
// the JSON members store.
const Date now = secondsAfter1970(1718000000);
const std::int64_t nowMs = 1718000000000;

// Stored counters are three-element arrays of value, the seq they were last updated at, and count;
// count defaults to 1.
Json counter(double value, std::int64_t seq, std::int64_t count = 1) { return Json::array({value, seq, count}); }

// A last-run entry with a fixed seq of 1, so only the millisecond timestamp varies between items.
Json lastRun(std::int64_t ms) { return {{"seq", 1}, {"milliseconds", ms}}; }

// The worked example: one bucket with A 3 and B 1; E ran 10 s ago and was
// followed by A twice and B once; A ran 1800 s ago, B 3600 s ago, C after now.
LearningModel workedExample() {
    // The model seq equals every counter's seq, which presumably leaves their values at full
    // strength.
    Json members = {{"seq", 10}};
    members["buckets"]["*|*|*"] = {{"cmd:Edit/A", counter(3, 10, 3)}, {"cmd:Edit/B", counter(1, 10)}};
    members["sequences"]["cmd:Edit/E"] = {{"cmd:Edit/A", counter(2, 10, 2)}, {"cmd:Edit/B", counter(1, 10)}};
    members["lastEvent"] = {{"item", "cmd:Edit/E"}, {"seq", 10}, {"milliseconds", nowMs - 10000}};
    members["lastRuns"] = {{"cmd:Edit/A", lastRun(nowMs - 1800000)},
                           {"cmd:Edit/B", lastRun(nowMs - 3600000)},
                           {"cmd:Edit/C", lastRun(nowMs + 5000)}};
    // The query is stored lowercase as "eq", while the test later asks for "EQ", so lookup goes
    // through the same normalization.
    members["queries"]["eq"] = {{"lastSeq", 10}, {"picks", {{"cmd:Edit/A", 3}, {"cmd:Edit/B", 1}}}};
    return modelFrom(members);
}

TEST(LearningScoresTest, WorkedExample) {
    const LearningModel model = workedExample();
    const std::vector<ItemRef> items = {cmd("A"), cmd("B"), cmd("C")};
    // Three priors of 0.0 are passed explicitly, so the result should not differ from passing no
    // priors.
    const auto scores = model.scores(items, std::vector<double>(3, 0.0), UsageContext::unknown(), now);
    ASSERT_EQ(scores.contextual.size(), 3u);
    EXPECT_NEAR(scores.contextual[0], 9.683, 0.0005);
    EXPECT_NEAR(scores.contextual[1], 9.328, 0.0005);
    EXPECT_NEAR(scores.contextual[2], 8.475, 0.0005);
    EXPECT_NEAR(scores.sequence[0], 4.615, 0.0005);
    EXPECT_DOUBLE_EQ(scores.sequence[1], 3.75);
    // C has no successor counter after E, so it gets exactly zero rather than a small smoothed
    // share.
    EXPECT_EQ(scores.sequence[2], 0);
    // The expected recency steps match the run times: A, 1800 s ago, gets 2 and B, 3600 s ago,
    // gets 1.
    EXPECT_DOUBLE_EQ(scores.recency[0], 2);
    EXPECT_DOUBLE_EQ(scores.recency[1], 1);
    // A run stamped 5 s after now is not rejected or scored low. It gets 4, the same value a run
    // exactly at now gets in the next test.
    EXPECT_EQ(scores.recency[2], 4);  // stamped after now

    const auto memory = model.queryMemory("EQ");
    EXPECT_EQ(memory.total, 4);
    // Scores are proportional to picks: 3 of 4 picks give 7.2 and 1 of 4 gives 2.4.
    EXPECT_DOUBLE_EQ(memory.score(cmd("A")), 7.2);
    // Elevation needs picks ≥ 0.6 × total: A has 3 ≥ 2.4, while B has 1 < 2.4.
    EXPECT_TRUE(memory.elevates(cmd("A")));
    EXPECT_DOUBLE_EQ(memory.score(cmd("B")), 2.4);
    EXPECT_FALSE(memory.elevates(cmd("B")));
    EXPECT_EQ(memory.score(cmd("C")), 0);
    EXPECT_FALSE(memory.elevates(cmd("C")));
}

TEST(LearningScoresTest, AnItemScoresAlikeWhereverAndHoweverItIsListed) {
    const LearningModel model = workedExample();
    // B comes first, A is listed twice, E is the last event, and the fifth item spells its
    // category with E plus a combining acute accent.
    const std::vector<ItemRef> items = {cmd("B"), cmd("A"), cmd("E"), cmd("A"), ItemRef::command("E\u0301dit", "A")};
    const auto scores = model.scores(items, {}, UsageContext::unknown(), now);
    // For all three parts, duplicate entries score identically regardless of position, and A stays
    // above B.
    for (const auto* part : {&scores.contextual, &scores.sequence, &scores.recency}) {
        EXPECT_EQ((*part)[1], (*part)[3]);
        EXPECT_GT((*part)[1], (*part)[0]);
    }
    // E is the item that ran last, and its own successor row holds no entry for itself, so it
    // scores zero.
    EXPECT_EQ(scores.sequence[2], 0);

    Json members = {{"seq", 1}};
    // The model stores the precomposed É, while item 4 uses the decomposed form. Item 4 still
    // picks up the counter and the last run, so both spellings resolve to one item.
    members["buckets"]["*|*|*"] = {{"cmd:\u00c9dit/A", counter(1, 1)}};
    members["lastRuns"] = {{"cmd:\u00c9dit/A", lastRun(nowMs)}};
    const auto composed = modelFrom(members).scores(items, {}, UsageContext::unknown(), now);
    EXPECT_GT(composed.contextual[4], composed.contextual[0]);
    EXPECT_EQ(composed.recency[4], 4);
}

TEST(LearningScoresTest, EmptyModelSharesEquallyOrByPriors) {
    struct Row {
        std::size_t items;
        double contextual;
    };
    // With no data and no priors, each of n items gets 10 / (1 + 0.02·n): 4 items give 10/1.08,
    // 1000 items give 10/21 and one item gives 10/1.02.
    for (const Row& row : {Row{4, 9.259259259259}, Row{1000, 0.476190476190}, Row{1, 10 / 1.02}}) {
        SCOPED_TRACE(row.items);
        const std::vector<ItemRef> items(row.items, cmd("X"));
        const auto scores = LearningModel().scores(items, {}, UsageContext::unknown(), now);
        for (std::size_t i = 0; i < row.items; ++i) {
            EXPECT_NEAR(scores.contextual[i], row.contextual, 1e-9);
            EXPECT_EQ(scores.sequence[i], 0);
            EXPECT_EQ(scores.recency[i], 0);
        }
    }
    // An empty list yields empty score vectors rather than failing.
    EXPECT_TRUE(LearningModel().scores({}, {}, UsageContext::unknown(), now).contextual.empty());

    // 0.9 of the estimate follows the priors, the rest is shared equally.
    const std::vector<ItemRef> items = {cmd("A"), cmd("B")};
    // Priors 9 and 1 normalize to 0.9 and 0.1. Mixing 0.9 of them with an equal 0.5 share gives p
    // = 0.86 and 0.14, each scored as 10·p / (p + 0.02).
    const auto scores = LearningModel().scores(items, std::vector<double>{9, 1}, UsageContext::unknown(), now);
    EXPECT_NEAR(scores.contextual[0], 10 * 0.86 / 0.88, 1e-12);
    EXPECT_NEAR(scores.contextual[1], 10 * 0.14 / 0.16, 1e-12);
}

TEST(LearningScoresTest, WhichBucketsAreRead) {
    Json members = {{"seq", 500}};
    members["buckets"]["*|*|*"] = {{"cmd:Edit/A", counter(5, 500)}};
    // An empty audio bucket still counts as present for an audio selection.
    members["buckets"]["audio|*|*"] = Json::object();
    const LearningModel model = modelFrom(members);
    const std::vector<ItemRef> items = {cmd("A"), cmd("B")};
    const auto score = [&](const LearningModel& m, UsageContext context) {
        return m.scores(items, {}, context, now).contextual;
    };
    // A known selection never falls back to the global bucket, and an empty
    // bucket changes nothing.
    const auto withSelection = score(model, {SelectionKind::audio});
    // The audio bucket is empty and the global A counter is not consulted, so A and B tie.
    EXPECT_EQ(withSelection[0], withSelection[1]);
    // A context with only a window set falls back to the global bucket, where A's counter lifts it
    // above B.
    const auto withoutSelection = score(model, {.window = WindowKind::project});
    EXPECT_GT(withoutSelection[0], withoutSelection[1]);

    // Counters decay to the model's number; their counts do not enter.
    Json older = members;
    // Value 10 last updated at seq 0 with count 40 scores the same as value 5 at seq 500. Decaying
    // across the 500 seqs up to the model's seq halves it, and the count has no effect.
    older["buckets"]["*|*|*"]["cmd:Edit/A"] = counter(10, 0, 40);
    EXPECT_EQ(score(modelFrom(older), UsageContext::unknown()), score(model, UsageContext::unknown()));
}

TEST(LearningScoresTest, SequenceScoresNeedARecentLastEvent) {
    Json members = {{"seq", 3}};
    // E's successor row contains E itself with the larger counter, yet E still scores zero below.
    members["sequences"]["cmd:Edit/E"] = {{"cmd:Edit/E", counter(3, 3)}, {"cmd:Edit/A", counter(1, 3)}};
    members["lastEvent"] = {{"item", "cmd:Edit/E"}, {"seq", 3}, {"milliseconds", nowMs}};
    const LearningModel model = modelFrom(members);
    const std::vector<ItemRef> items = {cmd("E"), cmd("A")};
    struct Row {
        const char* name;
        Date at;
        bool scored;
    };
    // The window is 300000 ms, 5 minutes, inclusive: at exactly 5 minutes A is scored, 1 ms later
    // it is not. A last event stamped an hour after the scoring time still counts.
    for (const Row& row : {Row{"at the window", now + 300000ms, true}, Row{"just past", now + 300001ms, false},
                           Row{"last event in the future", now - 1h, true}}) {
        SCOPED_TRACE(row.name);
        const auto scores = model.scores(items, {}, UsageContext::unknown(), row.at);
        EXPECT_EQ(scores.sequence[0], 0);  // the item that ran last never follows itself here
        EXPECT_EQ(scores.sequence[1] > 0, row.scored);
        if (row.scored) {
            // The successor share is the same at every scored time, so these rows show no decay
            // with elapsed time inside the window.
            EXPECT_DOUBLE_EQ(scores.sequence[1], 6 * 0.2 / 0.35);
        }
    }
}

TEST(LearningScoresTest, TotalsAreCapped) {
    const LearningScores scores{.contextual = {12, 1}, .sequence = {5.9, 2}, .recency = {4, 3}};
    // 12 + 5.9 + 4 = 21.9 exceeds the cap, so total returns maxTotal itself.
    EXPECT_EQ(scores.total(0), LearningScores::maxTotal);
    // 1 + 2 + 3 = 6 stays under the cap and is returned unchanged.
    EXPECT_EQ(scores.total(1), 6);
}

TEST(LearningScoresTest, QueryMemoryFollowsNormalizedText) {
    Json members = {{"seq", 3}};
    members["queries"]["eq hi"] = {{"lastSeq", 3}, {"picks", {{"cmd:Edit/A", 2}, {"cmd:Edit/B", 2}}}};
    members["queries"]["ab"] = {{"lastSeq", 3}, {"picks", {{"cmd:Edit/A", 2}, {"cmd:Edit/B", 1}}}};
    const LearningModel model = modelFrom(members);
    // Case, repeated spaces, surrounding spaces and a hyphen all normalize to the stored key "eq
    // hi".
    for (const char* query : {"eq hi", "EQ   Hi", " Eq-hi "}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(model.queryMemory(query).total, 4);
        EXPECT_FALSE(model.queryMemory(query).elevates(cmd("A")));  // 2 < 0.6 × 4
    }
    EXPECT_TRUE(model.queryMemory("AB").elevates(cmd("A")));  // 2 ≥ 0.6 × 3
    // A one-letter query and an empty one both compare equal to the empty memory.
    EXPECT_EQ(model.queryMemory("e"), QueryMemoryScores::empty());
    EXPECT_EQ(model.queryMemory(""), QueryMemoryScores::empty());
}

}  // namespace
}  // namespace vexmoor
