/*
 * Checks the JSON snapshot of LearningModel in both directions. snapshotData writes a compact
 * document with sorted keys, and fromSnapshot reads it back into an equal model. fromSnapshot
 * first compares schema and version and throws SnapshotError of kind incompatible on a mismatch.
 * Any other malformed, incomplete or negative content fails the whole read with DecodingError.
 * Encoding a Counter whose value JSON cannot represent throws EncodingError.
 */
#include "PaletteCore/Learning/LearningModel.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"
#include "support/LearningTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using namespace test;

// The exact bytes of an empty model: keys in sorted order, no whitespace, schema 1 and version 1.
constexpr const char* emptySnapshot =
    R"({"buckets":{},"lastPruneSeq":0,"lastRuns":{},"queries":{},"schema":1,"seq":0,"sequences":{},)"
    R"("usedCategories":[],"version":1})";

TEST(LearningSnapshotTest, EmptyModelHasItsExactBytes) {
    EXPECT_EQ(LearningModel().snapshotData(), emptySnapshot);
    // Reading those bytes must yield a default-constructed model, so the empty model round-trips
    // exactly.
    EXPECT_EQ(LearningModel::fromSnapshot(emptySnapshot), LearningModel());
}

TEST(LearningSnapshotTest, ModelsReadBackEqual) {
    const UUID id = *UUID::parse("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    // Five item kinds, including a category with a non-ASCII letter, cover every ItemRef encoding
    // the snapshot must carry.
    const std::vector<ItemRef> items = {ItemRef::command("Audio", "Bounce"), ItemRef::command("\u00c9dition", "Copier"),
                                        ItemRef::plugin("565354"), ItemRef::macro(id),
                                        ItemRef::slot(SlotAction::toggleBypass, 2)};
    const UsageContext contexts[] = {{SelectionKind::audio, WindowKind::project, TrackKind::audio},
                                     UsageContext::unknown(),
                                     {SelectionKind::nothing, WindowKind::mixConsole}};
    LearningModel model;
    for (std::int64_t seq = 1; seq <= 640; ++seq) {
        // seq·3 mod 5 visits all five items, because 3 and 5 share no factor, and seq mod 3 cycles
        // the three contexts.
        UsageEvent e = usage(seq, items[static_cast<std::size_t>(seq * 3 % 5)], contexts[seq % 3]);
        // Timestamps carry a fractional 0.125 s plus thirds of a second, so sub-second precision
        // must survive the round trip.
        e.t = secondsAfter1970(1718000000.125 + static_cast<double>(seq) / 3);
        // prev is always the item of the preceding seq, which gives the model consistent successor
        // pairs.
        e.prev = items[static_cast<std::size_t>((seq - 1) * 3 % 5)];
        // Every fourth event carries a query with a non-ASCII letter and one of seven suffixes.
        if (seq % 4 == 0) e.query = "bou\u00e9 " + std::to_string(seq % 7);
        model.record(e);
    }
    const std::string data = model.snapshotData();
    EXPECT_NE(data.find("\"cmd:Audio/Bounce\""), std::string::npos);  // slash not escaped
    EXPECT_EQ(data.find('\n'), std::string::npos);
    // Forward slashes are written bare, never as the escape sequence backslash-slash.
    EXPECT_EQ(data.find("\\/"), std::string::npos);
    const LearningModel back = LearningModel::fromSnapshot(data);
    EXPECT_TRUE(back == model);
    // Re-encoding the decoded model must reproduce the same bytes, not just an equal model.
    EXPECT_EQ(back.snapshotData(), data);
    // Only the two command categories are listed; plugin, macro and slot items add none.
    EXPECT_EQ(parseJSONText(data)["usedCategories"], Json::array({"Audio", "\u00c9dition"}));
}

TEST(LearningSnapshotTest, AnotherSchemaOrVersionIsIncompatible) {
    struct Row {
        const char* document;
        std::int64_t schema, version;
    };
    // Schema or version is checked before anything else: a wrong seq type and an array for buckets
    // still produce the incompatible error, not a decoding error.
    for (const Row& row : {Row{R"({"schema":2,"version":1})", 2, 1}, Row{R"({"schema":2,"version":7,"seq":"x"})", 2, 7},
                           Row{R"({"schema":1,"version":0,"buckets":[]})", 1, 0}}) {
        SCOPED_TRACE(row.document);
        try {
            LearningModel::fromSnapshot(row.document);
            FAIL() << "read an incompatible snapshot";
        } catch (const LearningModel::SnapshotError& e) {
            EXPECT_EQ(e, LearningModel::SnapshotError(row.schema, row.version));
            EXPECT_EQ(e.kind(), LearningModel::SnapshotError::Kind::incompatible);
        }
    }
    // With no version present, the document cannot even be compared and fails as a DecodingError.
    EXPECT_THROW(LearningModel::fromSnapshot(R"({"schema":2})"), DecodingError);
}

TEST(LearningSnapshotTest, WhatReadsAndWhatFails) {
    const Json base = parseJSONText(emptySnapshot);
    const auto with = [&](const char* key, Json value) {
        Json document = base;
        document[key] = std::move(value);
        return writeJSONText(document);
    };
    const auto without = [&](const char* key) {
        Json document = base;
        document.erase(key);
        return writeJSONText(document);
    };
    // Builds a document whose only bucket holds one counter for Edit/A, so each row varies only
    // that counter.
    const auto bucketWith = [&](Json counter) { return with("buckets", {{"*|*|*", {{"cmd:Edit/A", counter}}}}); };

    // Reads.
    EXPECT_EQ(LearningModel::fromSnapshot(with("comment", "kept aside")), LearningModel());
    EXPECT_EQ(LearningModel::fromSnapshot(with("lastEvent", nullptr)).lastEvent(), std::nullopt);
    const auto counter =
        LearningModel::fromSnapshot(bucketWith(Json::array({2, 10, 3, "more"}))).buckets().at("*|*|*").at("cmd:Edit/A");
    EXPECT_EQ(counter, (LearningModel::Counter{.value = 2.0, .seq = 10, .count = 3}));
    // Repeated categories collapse, so three entries give two.
    EXPECT_EQ(LearningModel::fromSnapshot(with("usedCategories", Json::array({"B", "A", "B"}))).usedCategories().size(),
              2u);

    // Fails as a whole.
    struct Row {
        const char* name;
        std::string document;
    };
    const std::vector<Row> bad = {
        {"not JSON", "{\"schema\":1,"},
        {"not an object", "[1]"},
        {"without seq", without("seq")},
        {"without version", without("version")},
        {"without usedCategories", without("usedCategories")},
        {"null buckets", with("buckets", nullptr)},
        {"fractional seq", with("seq", 1.5)},
        {"seq beyond 64 bits", with("seq", 9223372036854775808ull)},
        {"counter of two numbers", bucketWith(Json::array({2, 10}))},
        {"counter value as text", bucketWith(Json::array({"2", 10, 3}))},
        {"counter as object", bucketWith({{"value", 2}, {"seq", 10}, {"count", 3}})},
        {"last run without seq", with("lastRuns", {{"cmd:Edit/A", {{"milliseconds", 5}}}})},
        {"query without picks", with("queries", {{"ab", {{"lastSeq", 5}}}})},
        {"last event without item", with("lastEvent", {{"seq", 1}, {"milliseconds", 5}})},
        // Negative strengths could make a scoring denominator zero.
        {"negative counter value", bucketWith(Json::array({-1, 10, 1}))},
        {"negative successor value", with("sequences", {{"cmd:Edit/B", {{"cmd:Edit/A", Json::array({-0.5, 1, 1})}}}})},
        {"negative picks", with("queries", {{"ab", {{"lastSeq", 5}, {"picks", {{"cmd:Edit/A", -1}}}}}})},
        {"counter value beyond a double",
         std::string(emptySnapshot).replace(1, 12, R"("buckets":{"*|*|*":{"cmd:Edit/A":[1e400,1,1]}})")},
    };
    for (const auto& row : bad) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(LearningModel::fromSnapshot(row.document), DecodingError);
    }
}

// Without the check, two negative counters make T + D zero in the
// contextual score and every item of the list would score NaN.
TEST(LearningSnapshotTest, NegativeCountersNeverReachTheScores) {
    Json document = parseJSONText(emptySnapshot);
    // Both counters are negative, so either one would fail the read.
    document["buckets"]["*|*|*"] = {{"cmd:Edit/A", Json::array({-1, 0, 1})}, {"cmd:Edit/B", Json::array({-1, 0, 1})}};
    try {
        LearningModel::fromSnapshot(writeJSONText(document));
        FAIL() << "read negative counters";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
        // The error names its position as dotted keys plus an array index, pointing at element 0,
        // the value of A's counter.
        EXPECT_EQ(e.codingPath(), "buckets.*|*|*.cmd:Edit/A[0]");
    }
}

TEST(LearningSnapshotTest, EncodingRefusesWhatJSONCannotHold) {
    // NaN has no JSON form, so encoding throws instead of writing a document that could not be
    // read back.
    EXPECT_THROW(toJSON(LearningModel::Counter{.value = std::nan(""), .seq = 1, .count = 1}), EncodingError);
}

}  // namespace
}  // namespace vexmoor
