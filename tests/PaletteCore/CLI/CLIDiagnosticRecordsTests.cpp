/*
 * Tests the diagnostic records behind the lag, selection, snap, diff and accessibility commands.
 * Every record must survive a trip to its wire JSON and back. Optional values that are absent
 * leave their keys out, while decoding still throws DecodingError when a required key is missing.
 * The CLILagArgs ranges, the default duration and the lag event kinds are also checked against
 * exact values.
 */
#include "PaletteCore/CLI/CLIDiagnosticRecords.hpp"

#include "CLITestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using testing::expectRoundTrip;
using testing::fromWire;
using testing::keysOf;
using testing::wire;
using Keys = std::vector<std::string>;

// Builds a window with every field set so that a fully populated window can be nested in
// CLIAXResult. The description holds embedded double quotes, which the raw string keeps unescaped.
CLIAXResult::Window window() {
    return {.title = "Project - Untitled",
            .isMain = true,
            .width = 1440,
            .height = 900.5,
            .description = R"(Role="AXWindow" Title="Project - Untitled")"};
}

// Each record is filled with a mix of set and unset optionals. Nested lists, such as stalls, track
// changes, indicators and windows, hold entries with different fields left out, so each optional
// must come back as absent rather than defaulted.
TEST(CLIDiagnosticRecordsTest, EveryRecordRoundTrips) {
    expectRoundTrip(CLILagArgs{.seconds = 600, .thresholdMs = 12.5});
    expectRoundTrip(CLILagEvent{
        .kind = CLILagEvent::Kind::trackChange, .elapsed = 1.5, .duration = 20, .trackChanges = 2, .epoch = 7});
    expectRoundTrip(CLILagResult{.seconds = 20,
                                 .samples = 400,
                                 .p50Ms = 1.5,
                                 .p95Ms = 4,
                                 .p99Ms = 60,
                                 .maxMs = 120.25,
                                 .thresholdMs = 50,
                                 .stalls = {{.at = 3.5, .ms = 60}, {.at = 9, .ms = 120.25}},
                                 .trackChanges = {{.at = 3.4, .maxMs = 60}, {.at = 12}},
                                 .trackChangeMedianMs = 60,
                                 .trackChangeP95Ms = 60,
                                 .stalledTrackChanges = 1});
    expectRoundTrip(
        CLISelectionResult{.selection = "audio",
                           .indicators = {{.name = "somethingSelected", .path = {"Edit", "Delete"}, .isEnabled = true},
                                          {.name = "midiSelected", .path = {"MIDI", "Quantize"}}},
                           .undoTitle = "Undo Move",
                           .cubaseFrontmost = true,
                           .discoveryMs = 30.5,
                           .readMs = 2.25});
    expectRoundTrip(CLISnapArgs{.name = "before mix"});
    expectRoundTrip(CLISnapResult{.name = "a",
                                  .path = "/home/u/.local/share/Vexmoor/snapshots/a.txt",
                                  .entries = 900,
                                  .enabled = 400,
                                  .seconds = 1.25});
    expectRoundTrip(CLIDiffArgs{.before = "a", .after = "b"});
    expectRoundTrip(CLIDiffResult{.changes = {{.path = "Edit > Cut", .before = true, .after = false},
                                              {.path = "Edit > Paste", .after = true},
                                              {.path = "MIDI > Legato", .before = false}}});
    // The windows list pairs a full window with one that sets only an empty description, so a
    // nested record holding almost nothing must also round-trip.
    expectRoundTrip(CLIAXResult{.isTrusted = true,
                                .designatedRequirement = "identifier x",
                                .identifier = "ad.tesk.Vexmoor",
                                .teamIdentifier = "T",
                                .signingStatus = -67062,
                                .executable = "/opt/vexmoor/bin/Vexmoor",
                                .cubaseRunning = true,
                                .cubaseFrontmost = false,
                                .focusedWindow = window(),
                                .windows = {window(), CLIAXResult::Window{.description = ""}},
                                .mainWindowTitle = "Project - Untitled",
                                .mainWindowKind = "project",
                                .focusedElement = R"(Role="AXButton")",
                                .windowsError = "kept as given"});
}

// An empty CLILagArgs encodes as "{}", so both of its numbers are optional on the wire.
TEST(CLILagArgsTest, OptionalNumbersAndRanges) {
    EXPECT_EQ(wire(CLILagArgs{}), "{}");
    EXPECT_EQ(fromWire<CLILagArgs>("{}"), CLILagArgs{});
    // An explicit null decodes the same as a missing key.
    EXPECT_EQ(fromWire<CLILagArgs>(R"({"seconds":null})"), CLILagArgs{});
    // Zero decodes as a value even though secondsRange rejects it below, so decoding does not
    // check ranges.
    EXPECT_EQ(fromWire<CLILagArgs>(R"({"seconds":0})").seconds, 0.0);
    EXPECT_EQ(fromWire<CLILagArgs>(R"({"seconds":20})").seconds, 20.0);
    // A number sent as a string is a type error, not a value to convert.
    EXPECT_THROW(fromWire<CLILagArgs>(R"({"seconds":"20"})"), DecodingError);

    struct Case {
        double value;
        bool seconds;
        bool threshold;
    };
    // Both ranges include their bounds: seconds 1 to 600 and threshold 1 to 2000. Values just
    // outside, such as 0.999, 600.5 and 2000.5, are rejected. NaN and infinity must fail
    // contains() as well, so a comparison with NaN cannot slip through.
    const std::vector<Case> cases = {
        {1, true, true},          {600, true, true},  {600.5, false, true},
        {0.999, false, false},    {0, false, false},  {2000, false, true},
        {2000.5, false, false},   {-1, false, false}, {std::nan(""), false, false},
        {INFINITY, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLILagArgs::secondsRange.contains(c.value), c.seconds) << c.value;
        EXPECT_EQ(CLILagArgs::thresholdRange.contains(c.value), c.threshold) << c.value;
    }
    EXPECT_EQ(CLILagArgs::defaultSeconds, 20.0);
}

TEST(CLILagEventTest, KindsAndEpoch) {
    const CLILagEvent progress{.kind = CLILagEvent::Kind::progress, .elapsed = 1, .duration = 20};
    // Keys come out sorted. trackChanges is written even at 0, while epoch stays out when it is
    // unset.
    EXPECT_EQ(keysOf(progress), (Keys{"duration", "elapsed", "kind", "trackChanges"}));
    EXPECT_EQ(wire(progress), R"({"duration":20.0,"elapsed":1.0,"kind":"progress","trackChanges":0})");
    // Setting epoch adds its key; duration and elapsed still appear, defaulted.
    const CLILagEvent change{.kind = CLILagEvent::Kind::trackChange, .trackChanges = 1, .epoch = 4};
    EXPECT_EQ(keysOf(change), (Keys{"duration", "elapsed", "epoch", "kind", "trackChanges"}));

    EXPECT_EQ(fromString<CLILagEvent::Kind>("trackChange"), CLILagEvent::Kind::trackChange);
    EXPECT_EQ(toString(CLILagEvent::Kind::progress), "progress");
    // Kind names are matched exactly, so a different case, a prefix, an empty string or an unknown
    // word all fail. Decoding a full event with such a kind must throw rather than fall back to a
    // default.
    for (const char* kind : {"Progress", "track", "", "stall"}) {
        EXPECT_EQ(fromString<CLILagEvent::Kind>(kind), std::nullopt);
        const std::string text = std::string(R"({"kind":")") + kind + R"(","elapsed":1,"duration":2,"trackChanges":0})";
        EXPECT_THROW(fromWire<CLILagEvent>(text), DecodingError) << text;
    }
}

TEST(CLILagResultTest, WithoutReads) {
    // A run with no samples writes samples 0 and an empty stalls array but leaves every percentile
    // and maxMs out. The one track change keeps only its at value.
    const CLILagResult none{.seconds = 20, .thresholdMs = 50, .trackChanges = {{.at = 2}}};
    EXPECT_EQ(wire(none), R"({"samples":0,"seconds":20.0,"stalledTrackChanges":0,"stalls":[],"thresholdMs":50.0,)"
                          R"("trackChanges":[{"at":2.0}]})");
    expectRoundTrip(none);
    // trackChanges is required when decoding, even though the stalls and samples keys are present.
    EXPECT_THROW(fromWire<CLILagResult>(R"({"seconds":20,"samples":0,"thresholdMs":50,"stalls":[],)"
                                        R"("stalledTrackChanges":0})"),
                 DecodingError);
}

TEST(CLIDiagnosticRecordsTest, AbsentStatesAreLeftOut) {
    // Only the five keys that are always written appear; undoTitle is left out when unset.
    EXPECT_EQ(keysOf(CLISelectionResult{.selection = "unknown"}),
              (Keys{"cubaseFrontmost", "discoveryMs", "indicators", "readMs", "selection"}));
    // An indicator whose isEnabled is unset drops that key instead of writing false.
    EXPECT_EQ(wire(CLISelectionResult::Indicator{.name = "audioSelected", .path = {"Audio"}}),
              R"({"name":"audioSelected","path":["Audio"]})");
    EXPECT_EQ(wire(CLIDiffResult{}), R"({"changes":[]})");
    EXPECT_EQ(wire(CLIDiffResult::Change{.path = "A > B", .after = true}), R"({"after":true,"path":"A > B"})");
    // A window's isMain set to false and its empty description are both still written, because
    // they are set values, not absent ones.
    EXPECT_EQ(wire(CLIAXResult::Window{.isMain = false, .description = ""}), R"({"description":"","isMain":false})");

    // With only the identifier, the signing status and a windows error set, the keys still include
    // isTrusted, cubaseRunning and an empty windows list, which are written at their defaults.
    const CLIAXResult untrusted{.identifier = "ad.tesk.Vexmoor",
                                .signingStatus = 0,
                                .windowsError = "Vexmoor has no Accessibility permission."};
    EXPECT_EQ(keysOf(untrusted),
              (Keys{"cubaseRunning", "identifier", "isTrusted", "signingStatus", "windows", "windowsError"}));
    // This object lacks keys, such as windows, that encoding always writes, so decoding must
    // reject it.
    EXPECT_THROW(fromWire<CLIAXResult>(R"({"isTrusted":false,"signingStatus":0,"cubaseRunning":false})"),
                 DecodingError);
    // cubaseFrontmost is among the always-written keys, and leaving it out makes decoding fail.
    EXPECT_THROW(fromWire<CLISelectionResult>(R"({"selection":"none","indicators":[],"discoveryMs":1,"readMs":1})"),
                 DecodingError);
}

}  // namespace
}  // namespace vexmoor
