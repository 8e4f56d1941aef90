/*
 * Tests the probe command records: raw MIDI bytes, bursts, inspect and can-perform.
 * CLIRawArgs::parseHex turns command-line words into byte values, or into nothing when any part is
 * malformed. Each record must round-trip through its wire JSON, and decoding throws DecodingError
 * on missing or mistyped keys and unknown state names. The range constants are checked as the
 * localized help texts show them.
 */
#include "PaletteCore/CLI/CLIDiagnosticRecords.hpp"
#include "PaletteCore/CLI/CLIProbeRecords.hpp"
#include "PaletteCore/Support/Localization.hpp"

#include "CLITestSupport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexmoor {
namespace {

using testing::expectRoundTrip;
using testing::fromWire;
using testing::wire;
using Bytes = std::vector<std::int64_t>;

// Each case maps the words to the bytes that parseHex must produce, or to nullopt when it must
// refuse them.
TEST(CLIRawArgsTest, ParsesHexWords) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::optional<Bytes> expected;
    };
    // Decimal values of the bytes written in hex as F0 7D 03 F7.
    const Bytes frame = {240, 125, 3, 247};
    // Commas, colons and spaces separate bytes within a word, but tabs do not. A 0x or 0X prefix
    // is dropped once per group. A lone digit is a byte, but three digits are refused. A leading
    // sign is allowed and can yield -1. Empty words are skipped, yet input with no digits at all
    // returns nullopt. Digits are always read as hex, so "10" gives 16.
    const std::vector<Case> cases = {
        {"four words", {"F0", "7D", "03", "F7"}, frame},
        {"one word of four bytes", {"F07D03F7"}, frame},
        {"prefixes and separators in one word", {"0xF0,0x7d:03 f7"}, frame},
        {"upper-case prefix", {"0XF07D"}, Bytes{240, 125}},
        {"a single digit", {"f"}, Bytes{15}},
        {"two words of one and two digits", {"0F", "7"}, Bytes{15, 7}},
        {"separators repeated", {",,F0::,7D, "}, Bytes{240, 125}},
        {"a signed byte, refused later by the router", {"-1"}, Bytes{-1}},
        {"a plus sign", {"+f"}, Bytes{15}},
        {"only one prefix is dropped", {"0x0x"}, std::nullopt},
        {"a prefix alone", {"0x"}, std::nullopt},
        {"an odd number of digits", {"F07"}, std::nullopt},
        {"no hex digits", {"GG"}, std::nullopt},
        {"a tab is no separator", {"F0\t7D"}, std::nullopt},
        {"no words", {}, std::nullopt},
        {"only separators", {" ,:"}, std::nullopt},
        {"a sign alone", {"-"}, std::nullopt},
        {"a sign inside a pair", {"F-"}, std::nullopt},
        {"a decimal word is read as hex", {"10"}, Bytes{16}},
        {"an empty word among bytes", {"F0", "", "F7"}, Bytes{240, 247}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CLIRawArgs::parseHex(c.words), c.expected);
    }
}

TEST(CLIProbeRecordsTest, EveryRecordRoundTrips) {
    // A waitMs of 0 must come back as a set value, not as the default.
    expectRoundTrip(CLIRawArgs{.bytes = {240, 125, 3, 247}, .force = true, .waitMs = 0});
    expectRoundTrip(CLIRawResult{
        .sent = 4,
        .replies = {JSONValue::object({{"type", "pong"}, {"proto", 2}}), JSONValue(), JSONValue::array({1.5, "x"})}});
    expectRoundTrip(CLIBurstArgs{.target = "Edit/Undo", .count = 1000, .intervalMs = 0, .best = true});
    expectRoundTrip(CLIBurstEvent{.index = 3,
                                  .count = 10,
                                  .outcome = {.status = CLIRunOutcome::Status::failed, .code = "queueFull"},
                                  .elapsedMs = 12.5});
    expectRoundTrip(CLIBurstResult{
        .ref = "cmd:Edit/Undo", .title = "Undo", .count = 10, .done = 8, .failed = 2, .elapsedMs = 250.75});
    expectRoundTrip(CLIInspectArgs{.slot = 2});
    expectRoundTrip(CLIInspectResult{
        .slot = 2,
        .nodes = {
            {.id = 1, .depth = 0, .type = "plugin", .title = "Pro-Q 3", .uid = "ABC", .children = 2, .parameters = 40},
            {.id = 5, .depth = 1, .children = 0}}});
    // Duplicate targets are kept as given; the args do not deduplicate them.
    expectRoundTrip(CLICanPerformArgs{.targets = {"Edit/Undo", "Edit/Undo", "17"}});
    expectRoundTrip(CLICanPerformResult{
        .commands = {
            {.command = "Edit/Undo", .id = 17, .state = {}},
            {.command = "Edit/Redo", .id = 18, .state = CLICanPerformResult::Entry::State::unavailable},
            {.command = "A/B", .id = 1, .state = CLICanPerformResult::Entry::State::available},
        }});
}

TEST(CLIProbeRecordsTest, Decoding) {
    EXPECT_EQ(wire(CLIRawArgs{.bytes = {3}}), R"({"bytes":[3]})");
    // A null force decodes like a missing one.
    EXPECT_EQ(fromWire<CLIRawArgs>(R"({"bytes":[3],"force":null})"), (CLIRawArgs{.bytes = {3}}));
    // Decoding does not check that values fit in a byte, so -1 and 256 pass through unchanged.
    EXPECT_EQ(fromWire<CLIRawArgs>(R"({"bytes":[-1,256]})").bytes, (Bytes{-1, 256}));
    // bytes is required. Fractional numbers and a hex string in its place are type errors.
    EXPECT_THROW(fromWire<CLIRawArgs>(R"({"force":true})"), DecodingError);
    EXPECT_THROW(fromWire<CLIRawArgs>(R"({"bytes":[1.5]})"), DecodingError);
    EXPECT_THROW(fromWire<CLIRawArgs>(R"({"bytes":"F0"})"), DecodingError);
    EXPECT_EQ(fromWire<CLIRawResult>(R"({"sent":1,"replies":[null,{"a":1}]})").replies.size(), 2u);

    // A count of 0 decodes even though the help text gives 1 as the lowest count, so ranges are
    // not applied here.
    EXPECT_EQ(fromWire<CLIBurstArgs>(R"({"target":"x","count":0})").count, 0);
    // A node needs only id, depth and children; every other field is optional and stays absent.
    EXPECT_EQ(fromWire<CLIInspectResult::Node>(R"({"id":1,"depth":0,"children":0})"),
              (CLIInspectResult::Node{.id = 1}));
    EXPECT_THROW(fromWire<CLIInspectResult::Node>(R"({"id":1,"depth":0})"), DecodingError);
    // An outcome without its status key makes the whole event fail to decode.
    EXPECT_THROW(fromWire<CLIBurstEvent>(R"({"index":1,"count":1,"outcome":{},"elapsedMs":1})"), DecodingError);

    // An entry without a state is written as "unknown".
    EXPECT_EQ(wire(CLICanPerformResult::Entry{.command = "A/B", .id = 1}),
              R"({"command":"A/B","id":1,"state":"unknown"})");
    // State names are matched exactly, so a different case, an unknown word or an empty string is
    // refused. The error also surfaces when the entry sits inside a result's commands list.
    for (const char* state : {"Available", "maybe", ""}) {
        const std::string entry = std::string(R"({"command":"A/B","id":1,"state":")") + state + "\"}";
        EXPECT_THROW(fromWire<CLICanPerformResult::Entry>(entry), DecodingError) << state;
        EXPECT_THROW(fromWire<CLICanPerformResult>(R"({"commands":[)" + entry + "]}"), DecodingError) << state;
    }
}

// The constants as the tool's help texts show them, with an en dash.
TEST(CLIProbeRecordsTest, RangesInTheHelpTexts) {
    struct Case {
        std::string text;
        const char* expected;
    };
    // Casts each bound and the default to 64-bit integers for the %ld slots. Casting a double
    // truncates its fraction, so a bound like 600.0 prints as 600.
    const auto help = [](const char* format, auto range, auto fallback) {
        return L(format, static_cast<std::int64_t>(range.lower), static_cast<std::int64_t>(range.upper),
                 static_cast<std::int64_t>(fallback));
    };
    // Lag seconds run from 1 to 600 with 20 by default. Raw waits run from 0 to 5000 ms with 500
    // by default. Burst counts run from 1 to 1000 with 10 by default, and burst intervals from 0
    // to 10000 ms with 20 by default.
    const std::vector<Case> cases = {
        {help("Measure for n seconds (%ld–%ld, %ld by default).", CLILagArgs::secondsRange, CLILagArgs::defaultSeconds),
         "Measure for n seconds (1–600, 20 by default)."},
        {help("Collect replies for ms milliseconds (%ld–%ld, %ld by default).", CLIRawArgs::waitRange,
              CLIRawArgs::defaultWaitMs),
         "Collect replies for ms milliseconds (0–5000, 500 by default)."},
        {help("Run it n times (%ld–%ld, %ld by default).", CLIBurstArgs::countRange, CLIBurstArgs::defaultCount),
         "Run it n times (1–1000, 10 by default)."},
        {help("Wait ms milliseconds between runs (%ld–%ld, %ld by default).", CLIBurstArgs::intervalRange,
              CLIBurstArgs::defaultIntervalMs),
         "Wait ms milliseconds between runs (0–10000, 20 by default)."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
    // The %@ slot takes the option name as text, while the threshold bounds, 1 and 2000, fill the
    // %ld slots.
    EXPECT_EQ(
        L("%@ must be between %ld and %ld.", "--threshold", static_cast<std::int64_t>(CLILagArgs::thresholdRange.lower),
          static_cast<std::int64_t>(CLILagArgs::thresholdRange.upper)),
        "--threshold must be between 1 and 2000.");
}

}  // namespace
}  // namespace vexmoor
