/*
 * Tests the usage-learning types: how a UsageContext expands into bucket, scoring and specific key
 * chains, how its "selection|window|track" keys parse and write back, how it is built from a
 * RankingContext, and how UsageLog writes events as single JSON lines, reads them back while
 * skipping bad lines, and trims to the newest events. Most tests are tables whose rows run under
 * SCOPED_TRACE, so a failed check names its row. The `at` helper builds each event's time from
 * seconds since 1970.
 */
#include "PaletteCore/Learning/UsageEvent.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using Keys = std::vector<std::string>;

// The optional from dateFromSecondsSince1970 is dereferenced without a check, so only times that
// map to a Date may be passed; the log test shows that 1e300 does not.
Date at(double secondsSince1970) { return *dateFromSecondsSince1970(secondsSince1970); }

// Each chain step puts "*" in the track, then the window, then the selection, and a step equal to
// the one before is dropped. So a context with an unknown window has three buckets where a fully
// known one has four. The scoring chain drops the final "*|*|*" when the selection is known but
// keeps it otherwise. The specific buckets are a prefix of the scoring chain, one entry shorter in
// the "all known" and "selection unknown" rows.
TEST(UsageContextTest, BucketChainsFollowTheContext) {
    struct Row {
        const char* name;
        UsageContext context;
        Keys bucketChain, scoringChain, specific;
    };
    const std::vector<Row> rows = {
        {"all known",
         {SelectionKind::audio, WindowKind::project, TrackKind::audio},
         {"audio|project|audio", "audio|project|*", "audio|*|*", "*|*|*"},
         {"audio|project|audio", "audio|project|*", "audio|*|*"},
         {"audio|project|audio", "audio|project|*"}},
        {"window unknown",
         {SelectionKind::midi, WindowKind::unknown, TrackKind::instrument},
         {"midi|*|instrument", "midi|*|*", "*|*|*"},
         {"midi|*|instrument", "midi|*|*"},
         {"midi|*|instrument", "midi|*|*"}},
        {"selection only", {SelectionKind::audio}, {"audio|*|*", "*|*|*"}, {"audio|*|*"}, {"audio|*|*"}},
        {"selection unknown",
         {SelectionKind::unknown, WindowKind::keyEditor, TrackKind::midi},
         {"*|keyEditor|midi", "*|keyEditor|*", "*|*|*"},
         {"*|keyEditor|midi", "*|keyEditor|*", "*|*|*"},
         {"*|keyEditor|midi", "*|keyEditor|*"}},
        {"nothing known", UsageContext::unknown(), {"*|*|*"}, {"*|*|*"}, {"*|*|*"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.context.bucketChain(), row.bucketChain);
        EXPECT_EQ(row.context.scoringChain(), row.scoringChain);
        EXPECT_EQ(row.context.specificBuckets(), row.specific);
    }
}

// Parsing needs exactly three non-empty parts and is case-sensitive. "none" is the key text for
// SelectionKind::nothing, so "nothing" is refused. "unknown" reads as the unknown kind but is
// written back as "*".
TEST(UsageContextTest, KeysParseAndWriteBack) {
    struct Row {
        const char* key;
        std::optional<UsageContext> parsed;
        // Only compared when parsing succeeds, so rows that must fail carry "".
        const char* written;
    };
    const std::vector<Row> rows = {
        {"none|project|*", UsageContext{SelectionKind::nothing, WindowKind::project}, "none|project|*"},
        {"unknown|project|*", UsageContext{SelectionKind::unknown, WindowKind::project}, "*|project|*"},
        {"*|mixConsole|unknown", UsageContext{.window = WindowKind::mixConsole}, "*|mixConsole|*"},
        {"mixed|audioPartEditor|output",
         UsageContext{SelectionKind::mixed, WindowKind::audioPartEditor, TrackKind::output},
         "mixed|audioPartEditor|output"},
        {"*|*|*", UsageContext::unknown(), "*|*|*"},
        {"audio|project", std::nullopt, ""},
        {"audio|project|audio|x", std::nullopt, ""},
        {"audio||audio", std::nullopt, ""},
        {"Audio|project|audio", std::nullopt, ""},
        {"nothing|project|*", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        const auto parsed = UsageContext::fromKey(row.key);
        EXPECT_EQ(parsed, row.parsed);
        if (parsed) {
            EXPECT_EQ(parsed->key(), row.written);
        }
    }
    // JSON decoding goes through the same key parser. A bad key raises a dataCorrupted
    // DecodingError whose message ends with the raw key.
    EXPECT_EQ(fromJSON<UsageContext>(Json("midi|keyEditor|*")),
              (UsageContext{SelectionKind::midi, WindowKind::keyEditor}));
    try {
        fromJSON<UsageContext>(Json("midi|keyEditor"));
        FAIL() << "decoded a bad key";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(e.description(), "Invalid usage context midi|keyEditor");
    }
}

// from copies only the three kinds and ignores the two booleans, so ranking contexts that differ
// only in those booleans map to one UsageContext.
TEST(UsageContextTest, MadeFromARankingContextWithoutTransport) {
    const RankingContext ranking{SelectionKind::audio, WindowKind::mixConsole, TrackKind::fx, true, false};
    EXPECT_EQ(UsageContext::from(ranking), (UsageContext{SelectionKind::audio, WindowKind::mixConsole, TrackKind::fx}));
}

// The expected lines fix the format. Keys appear in alphabetical order. "prev" is left out when
// absent, while an empty query is still written. Times use their shortest decimal form. Slashes
// and "é" are not escaped, and a defaulted context is written as "*|*|*".
TEST(UsageLogTest, LinesHaveTheirExactBytes) {
    const UsageContext audio{SelectionKind::audio, WindowKind::project, TrackKind::audio};
    struct Row {
        const char* name;
        UsageEvent event;
        const char* line;
    };
    const std::vector<Row> rows = {
        {"plain",
         {.seq = 42, .t = at(1718000000.25), .item = ItemRef::command("Audio", "Bounce"), .ctx = audio},
         R"({"ctx":"audio|project|audio","item":"cmd:Audio/Bounce","seq":42,"t":1718000000.25})"},
        {"previous item and empty query",
         {.seq = 7,
          .t = at(-1.5),
          .item = ItemRef::plugin("ABCD"),
          .prev = ItemRef::slot(SlotAction::clear, 2),
          .query = ""},
         R"({"ctx":"*|*|*","item":"plg:ABCD","prev":"slt:clear:2","query":"","seq":7,"t":-1.5})"},
        {"query with a slash and unicode",
         {.seq = 1, .t = at(0.001), .item = ItemRef::app(AppAction::quit), .query = "a/b \u00e9"},
         "{\"ctx\":\"*|*|*\",\"item\":\"app:quit\",\"query\":\"a/b \u00e9\",\"seq\":1,\"t\":0.001}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // line always ends the record with one line feed, which is what lets events split a file
        // back into records.
        EXPECT_EQ(UsageLog::line(row.event), std::string(row.line) + "\n");
        // Reading a written line must give back an event equal in every field, including the
        // fractional and negative times.
        const auto back = UsageLog::events(UsageLog::line(row.event));
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0], row.event);
    }
}

// Only seq 1, 2, 8 and 9 survive. The schema line, the blank line, the wrong-case context, the
// unknown tag, the fractional seq, the time given as text and the time beyond any date are each
// dropped alone. An unknown extra key, a null prev and a last line without a line feed are all
// still read.
TEST(UsageLogTest, ReadingSkipsWhatDoesNotDecode) {
    const std::string log =
        "{\"schema\":1}\n"
        "{\"ctx\":\"midi|*|*\",\"item\":\"cmd:MIDI/Quantize\",\"seq\":1,\"t\":100}\n"
        "\n"
        "{\"ctx\":\"midi|*|*\",\"item\":\"cmd:MIDI/Legato\",\"seq\":2,\"t\":100.5,\"extra\":true}\n"
        "{\"ctx\":\"Midi|*|*\",\"item\":\"cmd:MIDI/Legato\",\"seq\":3,\"t\":101}\n"      // bad context
        "{\"ctx\":\"midi|*|*\",\"item\":\"xyz:Legato\",\"seq\":4,\"t\":101}\n"           // unknown item
        "{\"ctx\":\"midi|*|*\",\"item\":\"cmd:MIDI/Legato\",\"seq\":5.5,\"t\":101}\n"    // fractional seq
        "{\"ctx\":\"midi|*|*\",\"item\":\"cmd:MIDI/Legato\",\"seq\":6,\"t\":\"101\"}\n"  // time as text
        "{\"ctx\":\"midi|*|*\",\"item\":\"cmd:MIDI/Legato\",\"seq\":7,\"t\":1e300}\n"    // beyond any date
        "{\"ctx\":\"midi|*|*\",\"item\":\"plg:1\",\"prev\":null,\"seq\":8,\"t\":102}\n"
        "{\"ctx\":\"midi|*|*\",\"item\":\"cmd:MIDI/Legato\",\"seq\":9,\"t\":103}";  // no line feed
    std::vector<std::int64_t> seqs;
    for (const auto& event : UsageLog::events(log)) seqs.push_back(event.seq);
    EXPECT_EQ(seqs, (std::vector<std::int64_t>{1, 2, 8, 9}));

    // Simulates a write cut off mid-record: the broken tail is skipped and the four good events
    // stay.
    const std::string cut = log + "\n{\"ctx\":\"midi|*|*\",\"item\":\"cmd:MIDI/Le";
    EXPECT_EQ(UsageLog::events(cut).size(), 4u);
    EXPECT_TRUE(UsageLog::events("").empty());
}

// trimmed keeps the last `max` events in their order. With 25000 events and maxEvents, whose size
// check shows 20000, the first 5000 are dropped, so seq 5001 comes first. A max of 0 gives
// nothing, and a max at or above the count returns the input unchanged.
TEST(UsageLogTest, TrimmingKeepsTheNewest) {
    std::vector<UsageEvent> events(25000);
    // seq is set to position plus one, so each kept seq shows where the event sat.
    for (std::size_t i = 0; i < events.size(); ++i) events[i].seq = static_cast<std::int64_t>(i + 1);
    const auto kept = UsageLog::trimmed(events, UsageLog::maxEvents);
    ASSERT_EQ(kept.size(), 20000u);
    EXPECT_EQ(kept.front().seq, 5001);
    EXPECT_EQ(kept.back().seq, 25000);
    EXPECT_TRUE(UsageLog::trimmed(events, 0).empty());
    EXPECT_EQ(UsageLog::trimmed(events, 25000), events);
    EXPECT_EQ(UsageLog::trimmed(events, 30000), events);
}

}  // namespace
}  // namespace vexmoor
