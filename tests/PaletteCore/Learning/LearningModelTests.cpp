#include "PaletteCore/Learning/LearningModel.hpp"

#include "PaletteCore/Search/TextNormalizer.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "support/LearningTestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using namespace test;
using Counter = LearningModel::Counter;

const UsageContext audioProjectAudio{SelectionKind::audio, WindowKind::project, TrackKind::audio};

std::string key(int i, const char* prefix = "Item ") {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%05d", i);
    return std::string(prefix) + buffer;
}

TEST(LearningModelTest, FirstEventCountsInEveryBucketOfItsChain) {
    LearningModel model;
    model.record({.seq = 1,
                  .t = secondsAfter1970(1718000000) + std::chrono::microseconds(500),
                  .item = ItemRef::command("Audio", "Bounce"),
                  .ctx = audioProjectAudio});
    EXPECT_EQ(model.seq(), 1);
    ASSERT_EQ(model.buckets().size(), 4u);
    for (const auto& bucket : audioProjectAudio.bucketChain()) {
        SCOPED_TRACE(bucket);
        EXPECT_EQ(model.buckets().at(bucket).at("cmd:Audio/Bounce"), (Counter{.value = 1, .seq = 1, .count = 1}));
    }
    // Milliseconds round halves away from zero.
    const LearningModel::LastRun run{.seq = 1, .milliseconds = 1718000000001};
    EXPECT_EQ(model.lastRun(ItemRef::command("Audio", "Bounce")), run);
    EXPECT_EQ(model.lastEvent(),
              (LearningModel::LastEvent{.item = "cmd:Audio/Bounce", .seq = 1, .milliseconds = run.milliseconds}));
    EXPECT_EQ(model.usedCategories(), (std::set<std::string, unicode::CanonicalLess>{"Audio"}));
    EXPECT_EQ(snapshotJSON(model)["lastPruneSeq"], 0);
}

TEST(LearningModelTest, OnlyCommandsAddTheirCategory) {
    const UUID id = *UUID::parse("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    LearningModel model;
    std::int64_t seq = 0;
    for (const ItemRef& item : {ItemRef::plugin("ABCD"), ItemRef::chain(id), ItemRef::macro(id),
                                ItemRef::slot(SlotAction::toggleOn, 1), ItemRef::app(AppAction::quit)})
        model.record(usage(++seq, item));
    EXPECT_TRUE(model.usedCategories().empty());
    model.record(usage(++seq, ItemRef::command("Process Logical Preset", "Fix")));
    EXPECT_EQ(model.usedCategories().size(), 1u);
}

TEST(LearningModelTest, CountersDecayWithEventNumbers) {
    LearningModel model;
    model.record(usage(1, cmd("Undo")));
    model.record(usage(501, cmd("Undo")));
    const Counter& counter = model.buckets().at("*|*|*").at("cmd:Edit/Undo");
    EXPECT_EQ(counter, (Counter{.value = 1.5, .seq = 501, .count = 2}));
    EXPECT_DOUBLE_EQ(counter.decayed(1001), 0.75);
    EXPECT_EQ(counter.decayed(501), 1.5);
    EXPECT_EQ(counter.decayed(7), 1.5);  // never grows backwards
    EXPECT_EQ(model.count(cmd("Undo"), "*|*|*"), 1.5);
    EXPECT_EQ(model.executions(cmd("Undo"), "*|*|*"), 2);
    EXPECT_EQ(model.executions(cmd("Undo"), "audio|*|*"), 0);
    EXPECT_EQ(model.count(cmd("Redo"), "*|*|*"), 0);
    // A bump at an earlier number than the counter's keeps the value and
    // moves the counter's number back.
    model.record(usage(400, cmd("Undo")));
    EXPECT_EQ(model.buckets().at("*|*|*").at("cmd:Edit/Undo"), (Counter{.value = 2.5, .seq = 400, .count = 3}));
    EXPECT_EQ(model.seq(), 501);
}

TEST(LearningModelTest, SuccessorsCountWithinTheWindow) {
    struct Row {
        const char* name;
        bool previousRan;
        std::int64_t gapMs;
        bool counted;
    };
    const Row rows[] = {
        {"at the window", true, 300000, true},
        {"just past", true, 300001, false},
        {"clock went back", true, -5000, true},
        {"previous never ran", false, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LearningModel model;
        const Date base = secondsAfter1970(1718000000);
        if (row.previousRan) model.record({.seq = 1, .t = base, .item = cmd("Copy")});
        model.record(
            {.seq = 2, .t = base + std::chrono::milliseconds(row.gapMs), .item = cmd("Paste"), .prev = cmd("Copy")});
        EXPECT_EQ(model.sequences().contains("cmd:Edit/Copy"), row.counted);
    }

    LearningModel twice;
    twice.record(usage(1, cmd("Nudge")));
    twice.record({.seq = 2, .t = secondsAfter1970(1002), .item = cmd("Nudge"), .prev = cmd("Nudge")});
    EXPECT_EQ(twice.sequences().at("cmd:Edit/Nudge").at("cmd:Edit/Nudge").count, 1);
}

TEST(LearningModelTest, TheTwentyFirstSuccessorPushesOutTheWeakest) {
    LearningModel model;
    std::int64_t seq = 0;
    model.record(usage(++seq, cmd("Lead")));
    const auto follow = [&](const std::string& name) {
        model.record({.seq = ++seq, .t = secondsAfter1970(1000), .item = cmd(name), .prev = cmd("Lead")});
    };
    // Twenty successors, "B" twice; then a fresh one: every other successor
    // is older than the fresh one, and among the oldest the largest key goes.
    for (int i = 0; i < 19; ++i) follow(key(i, "A"));
    follow("B");
    follow("B");
    ASSERT_EQ(model.sequences().at("cmd:Edit/Lead").size(), 20u);
    follow("C");
    const auto& successors = model.sequences().at("cmd:Edit/Lead");
    EXPECT_EQ(successors.size(), 20u);
    EXPECT_FALSE(successors.contains("cmd:Edit/A00000"));  // the oldest goes
    EXPECT_TRUE(successors.contains("cmd:Edit/C"));

    // With equal strengths the larger key goes.
    LearningModel::CounterMap equal;
    for (int i = 0; i < 21; ++i) equal.emplace(key(i), Counter{.value = 1, .seq = 5, .count = 1});
    const auto kept = LearningModel::keepingStrongest(equal, 20, 5);
    EXPECT_EQ(kept.size(), 20u);
    EXPECT_FALSE(kept.contains(key(20)));
    EXPECT_EQ(kept.at(key(0)), (Counter{.value = 1, .seq = 5, .count = 1}));  // not rebased
}

TEST(LearningModelTest, QueryPrefixesAreNormalizedAndSkipBlanks) {
    struct Row {
        const char* query;
        std::vector<std::string> prefixes;
    };
    const Row rows[] = {
        {"EQ  hi", {"eq", "eq h", "eq hi"}},
        {"x", {}},
        {"  ", {}},
        {"\u00c9te", {"et", "ete"}},
        {"e\u0301a", {"ea"}},  // a decomposed é folds to one character
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.query);
        EXPECT_EQ(LearningModel::queryPrefixes(row.query), row.prefixes);
    }
}

// A pasted text remembers only its first 100 characters' prefixes: the
// cost of a query stays bounded, whatever its length.
TEST(LearningModelTest, LongQueriesKeepPrefixesUpToTheCap) {
    constexpr std::size_t cap = LearningModel::Limits::maxQueryLength;
    // Two bytes per character, so the cap counts characters, not bytes.
    std::string pasted;
    for (int i = 0; i < 20000; ++i) pasted += i % 7 == 6 ? " " : "\u0436";
    const auto prefixes = LearningModel::queryPrefixes(pasted);
    ASSERT_FALSE(prefixes.empty());
    EXPECT_LE(prefixes.size(), cap - 1);
    EXPECT_EQ(unicode::characterCount(prefixes.back()), cap);
    EXPECT_TRUE(TextNormalizer::normalize(pasted).starts_with(prefixes.back()));

    const std::string exact(cap, 'q');
    EXPECT_EQ(LearningModel::queryPrefixes(exact).back(), exact);
    EXPECT_EQ(LearningModel::queryPrefixes(exact + "r").back(), exact);

    LearningModel model;
    model.record({.seq = 1, .t = secondsAfter1970(1), .item = cmd("Quantize"), .query = pasted});
    EXPECT_EQ(model.queries().size(), prefixes.size());
    EXPECT_EQ(model.queryMemory(prefixes.back()).total, 1);
    EXPECT_EQ(model.queryMemory(pasted).total, 0);
}

TEST(LearningModelTest, QueriesRememberPicksPerPrefix) {
    LearningModel model;
    model.record({.seq = 1, .t = secondsAfter1970(1), .item = cmd("Quantize"), .query = "Qu"});
    model.record({.seq = 2, .t = secondsAfter1970(2), .item = cmd("Quit"), .query = "QUI"});
    model.record({.seq = 3, .t = secondsAfter1970(3), .item = cmd("Quit"), .query = "q"});
    model.record({.seq = 4, .t = secondsAfter1970(4), .item = cmd("Quit")});
    ASSERT_EQ(model.queries().size(), 2u);
    const auto& qu = model.queries().at("qu");
    EXPECT_EQ(qu.lastSeq, 2);
    EXPECT_EQ(qu.picks, (LearningModel::KeyedMap<std::int64_t>{{"cmd:Edit/Quantize", 1}, {"cmd:Edit/Quit", 1}}));
    EXPECT_EQ(model.queries().at("qui").picks.at("cmd:Edit/Quit"), 1);
}

TEST(LearningModelTest, PruningRunsEveryFiveHundredEvents) {
    LearningModel model;
    for (std::int64_t seq = 1; seq < 500; ++seq) model.record(usage(seq, cmd("Undo")));
    EXPECT_EQ(snapshotJSON(model)["lastPruneSeq"], 0);
    model.record(usage(500, cmd("Undo")));
    EXPECT_EQ(snapshotJSON(model)["lastPruneSeq"], 500);

    // The schedule survives a snapshot: loaded at 1234, the next prune is at 1500.
    Json members = {{"seq", 1234}, {"lastPruneSeq", 1234}};
    members["buckets"]["*|*|*"]["cmd:Edit/Weak"] = Json::array({0.01, 1234, 1});
    members["lastRuns"]["cmd:Edit/Weak"] = {{"seq", 1234}, {"milliseconds", 0}};
    LearningModel loaded = modelFrom(members);
    loaded.record(usage(1499, cmd("Undo")));
    EXPECT_TRUE(loaded.buckets().at("*|*|*").contains("cmd:Edit/Weak"));
    loaded.record(usage(1500, cmd("Undo")));
    EXPECT_FALSE(loaded.buckets().at("*|*|*").contains("cmd:Edit/Weak"));
    EXPECT_FALSE(loaded.lastRun(cmd("Weak")));
}

TEST(LearningModelTest, PruningDropsCountersBelowTheThreshold) {
    LearningModel model;
    model.record(usage(1, cmd("Once")));
    model.record(usage(2161, cmd("Later")));  // prunes at 2161: 2160 events on, about 0.0501
    EXPECT_TRUE(model.buckets().at("*|*|*").contains("cmd:Edit/Once"));
    model.record(usage(2162, cmd("Later")));
    model.prune();  // 2161 events on, about 0.04999
    EXPECT_FALSE(model.buckets().at("*|*|*").contains("cmd:Edit/Once"));
    EXPECT_EQ(model.recentItems(10), (std::vector<ItemRef>{cmd("Later")}));
    EXPECT_EQ(model.lastEvent()->seq, 2162);  // untouched
}

TEST(LearningModelTest, PruningKeepsTheStrongestOfEachBucket) {
    Json members = {{"seq", 10}};
    for (int i = 0; i < 301; ++i)
        members["buckets"]["audio|*|*"]["cmd:Edit/" + key(i)] = Json::array({1.0 + (i == 7 ? -0.5 : 0.0), 10, 1});
    members["sequences"]["cmd:Edit/A"]["cmd:Edit/B"] = Json::array({0.01, 10, 1});
    members["sequences"]["cmd:Edit/A"]["cmd:Edit/C"] = Json::array({0.2, 10, 1});
    members["sequences"]["cmd:Edit/D"]["cmd:Edit/B"] = Json::array({0.01, 10, 1});
    LearningModel model = modelFrom(members);
    model.prune();
    const auto& bucket = model.buckets().at("audio|*|*");
    EXPECT_EQ(bucket.size(), 300u);
    EXPECT_FALSE(bucket.contains("cmd:Edit/" + key(7)));
    EXPECT_EQ(model.sequences().size(), 1u);
    EXPECT_EQ(model.sequences().at("cmd:Edit/A").size(), 1u);
}

TEST(LearningModelTest, PruningCapsAllBucketsTogether) {
    // 66 full buckets and one of 201: 20001 counters of equal strength.
    Json members = {{"seq", 10}};
    for (int b = 0; b < 67; ++b)
        for (int i = 0; i < (b == 66 ? 201 : 300); ++i)
            members["buckets"][key(b, "bucket ")][key(i)] = Json::array({1.0, 10, 1});
    LearningModel model = modelFrom(members);
    model.prune();
    std::size_t total = 0;
    for (const auto& [bucket, counters] : model.buckets()) total += counters.size();
    EXPECT_EQ(total, 20000u);
    EXPECT_FALSE(model.buckets().at(key(66, "bucket ")).contains(key(200)));

    // A weaker counter goes first, wherever it is.
    members["buckets"][key(0, "bucket ")][key(5)] = Json::array({0.5, 10, 1});
    model = modelFrom(members);
    model.prune();
    EXPECT_FALSE(model.buckets().at(key(0, "bucket ")).contains(key(5)));
    EXPECT_TRUE(model.buckets().at(key(66, "bucket ")).contains(key(200)));
}

TEST(LearningModelTest, PruningKeepsTheLatestQueries) {
    Json members = {{"seq", 10}};
    for (int i = 0; i < 2001; ++i)
        members["queries"][key(i, "q")] = {{"lastSeq", i == 1000 ? 3 : 5}, {"picks", {{"cmd:Edit/A", 1}}}};
    LearningModel model = modelFrom(members);
    model.prune();
    EXPECT_EQ(model.queries().size(), 2000u);
    EXPECT_FALSE(model.queries().contains(key(1000, "q")));

    members["queries"][key(1000, "q")]["lastSeq"] = 5;
    model = modelFrom(members);
    model.prune();
    EXPECT_EQ(model.queries().size(), 2000u);
    EXPECT_FALSE(model.queries().contains(key(2000, "q")));
}

TEST(LearningModelTest, MostUsedAndRecentItems) {
    EXPECT_TRUE(LearningModel().mostUsed(5).empty());
    EXPECT_TRUE(LearningModel().recentItems(5).empty());

    Json members = {{"seq", 10}};
    auto& global = members["buckets"]["*|*|*"];
    global["cmd:Edit/B"] = Json::array({2.0, 10, 2});
    global["cmd:Edit/A"] = Json::array({2.0, 10, 2});
    global["cmd:Edit/C"] = Json::array({4.0, 10, 4});
    global["bad key"] = Json::array({3.0, 10, 3});
    members["lastRuns"]["cmd:Edit/A"] = {{"seq", 4}, {"milliseconds", 0}};
    members["lastRuns"]["cmd:Edit/B"] = {{"seq", 9}, {"milliseconds", 0}};
    members["lastRuns"]["cmd:Edit/C"] = {{"seq", 4}, {"milliseconds", 0}};
    const LearningModel model = modelFrom(members);
    EXPECT_EQ(model.mostUsed(3), (std::vector<ItemRef>{cmd("C"), cmd("A")}));  // the bad key is skipped
    EXPECT_EQ(model.mostUsed(10), (std::vector<ItemRef>{cmd("C"), cmd("A"), cmd("B")}));
    EXPECT_TRUE(model.mostUsed(0).empty());
    EXPECT_EQ(model.recentItems(10), (std::vector<ItemRef>{cmd("B"), cmd("A"), cmd("C")}));
    EXPECT_EQ(model.recentItems(1), (std::vector<ItemRef>{cmd("B")}));
}

TEST(LearningModelTest, CanonicallyEquivalentKeysAreOneItem) {
    LearningModel model;
    model.record(usage(1, ItemRef::command("\u00c9dition", "Copier")));
    model.record(usage(2, ItemRef::command("E\u0301dition", "Copier")));
    EXPECT_EQ(model.buckets().at("*|*|*").size(), 1u);
    EXPECT_EQ(model.executions(ItemRef::command("E\u0301dition", "Copier"), "*|*|*"), 2);
    EXPECT_EQ(model.usedCategories().size(), 1u);
}

// The usage store loads the snapshot and records only the newer log events:
// that must give the model that recording without a break gives.
TEST(LearningModelTest, SnapshotThenReplayEqualsUninterruptedRecording) {
    std::vector<UsageEvent> events;
    const UsageContext contexts[] = {audioProjectAudio,
                                     {SelectionKind::midi, WindowKind::keyEditor},
                                     UsageContext::unknown(),
                                     {SelectionKind::nothing}};
    for (std::int64_t seq = 1; seq <= 1600; ++seq) {
        UsageEvent e = usage(seq, cmd(key(static_cast<int>((seq * 7919) % 400))), contexts[seq % 4]);
        if (seq > 1) e.prev = events.back().item;
        if (seq % 3 == 0) e.query = "it " + std::to_string(seq % 11);
        e.t = secondsAfter1970(1000.0 + static_cast<double>(seq) * (seq % 5 == 0 ? 400 : 2));
        events.push_back(e);
    }
    const LearningModel whole(events);
    const std::span<const UsageEvent> all(events);
    for (std::size_t cut : {499u, 500u, 777u, 1500u}) {
        SCOPED_TRACE(cut);
        LearningModel resumed = LearningModel::fromSnapshot(LearningModel(all.first(cut)).snapshotData());
        for (const auto& e : all.subspan(cut)) resumed.record(e);
        EXPECT_TRUE(resumed == whole);
    }
    EXPECT_FALSE(whole.queries().empty());
    EXPECT_FALSE(whole.sequences().empty());
}

}  // namespace
}  // namespace vexmoor
