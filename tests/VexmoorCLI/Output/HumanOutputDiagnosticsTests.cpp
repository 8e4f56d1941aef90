/*
 * Tests the human-readable lines the CLI prints for its diagnostic commands: lag, selection,
 * snapshot, diff, accessibility, inspect, stats, ping, raw and burst, plus the memory byte-count
 * text. Most tests build a result struct and compare the full list of lines it produces. Cases
 * cover absent optional fields, which print as "?" or are left out, and rounding of times.
 * Table-driven tests wrap each case in a trace so that a failure names its case.
 */
#include "VexmoorCLI/ByteCountText.hpp"
#include "VexmoorCLI/HumanOutput.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexmoor {
namespace {

using Lines = std::vector<std::string>;
using ::testing::ElementsAre;

// One lag case: a name for the trace, the result to format, and the exact lines expected.
struct LagCase {
    std::string name;
    CLILagResult result;
    Lines lines;
};

TEST(HumanOutputLag, PrintsSummaryStallsAndTrackChanges) {
    // With no samples the percentiles print as "?". Summary times keep one decimal (120.44 becomes
    // 120.4), while each stall line rounds to whole milliseconds (120.44 becomes 120). The stall
    // header uses thresholdMs, and a track change with no maxMs prints "no reads".
    const std::vector<LagCase> cases = {
        {"no samples, no track changes",
         {.seconds = 20, .samples = 0, .thresholdMs = 50},
         {"0 reads in 20 s · p50 ? ms · p95 ? ms · p99 ? ms · max ? ms", "Stalls of 50 ms or more: 0"}},
        {"stalls without track changes",
         {.seconds = 5,
          .samples = 812,
          .p50Ms = 1.24,
          .p95Ms = 3.05,
          .p99Ms = 61.0,
          .maxMs = 120.44,
          .thresholdMs = 50,
          .stalls = {{.at = 1.25, .ms = 61.2}, {.at = 3.0, .ms = 120.44}}},
         {"812 reads in 5 s · p50 1.2 ms · p95 3.0 ms · p99 61.0 ms · max 120.4 ms", "Stalls of 50 ms or more: 2",
          "  at 1.2 s: 61 ms", "  at 3.0 s: 120 ms"}},
        {"track changes with and without reads",
         {.seconds = 10,
          .samples = 3,
          .p50Ms = 2,
          .p95Ms = 80,
          .p99Ms = 80,
          .maxMs = 80,
          .thresholdMs = 75,
          .stalls = {{.at = 4.5, .ms = 80}},
          .trackChanges = {{.at = 4.4, .maxMs = 80}, {.at = 9.9, .maxMs = std::nullopt}},
          .trackChangeMedianMs = 80,
          .trackChangeP95Ms = 80,
          .stalledTrackChanges = 1},
         {"3 reads in 10 s · p50 2.0 ms · p95 80.0 ms · p99 80.0 ms · max 80.0 ms", "Stalls of 75 ms or more: 1",
          "  at 4.5 s: 80 ms", "Track changes: 2 · median 80.0 ms · p95 80.0 ms · 1 with a stall",
          "  at 4.4 s: 80 ms", "  at 9.9 s: no reads"}},
    };
    for (const LagCase& c : cases) {
        // SCOPED_TRACE adds the case name to any failure inside this iteration.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HumanOutput::lag(c.result), c.lines);
    }
}

TEST(HumanOutputSelection, WarnsInTheBackgroundAndWordsEachIndicatorState) {
    CLISelectionResult result{
        .selection = "midi",
        .indicators = {{"somethingSelected", {"Edit", "Select", "None"}, true},
                       {"audioSelected", {"Audio", "Open Sample Editor"}, false},
                       {"midiSelected", {"MIDI", "Functions", "Legato"}, std::nullopt}},
        .undoTitle = "Undo Delete",
        .cubaseFrontmost = false,
        .discoveryMs = 12.345,
        .readMs = 0.456,
    };
    // When Cubase is not frontmost, the warning comes first. Indicator values true, false and
    // nullopt print as on, off and not found, and menu paths are joined with " > ". Discovery time
    // keeps one decimal and read time keeps two, so 0.456 becomes 0.46.
    EXPECT_THAT(HumanOutput::selection(result),
                ElementsAre("Cubase is not frontmost: the menus only tell the selection with Cubase in front.",
                            "  somethingSelected: on · Edit > Select > None",
                            "  audioSelected: off · Audio > Open Sample Editor",
                            "  midiSelected: not found · MIDI > Functions > Legato", "Undo item: Undo Delete",
                            "Selection: midi", "Cost: 12.3 ms to find the items (once) · 0.46 ms per read"));

    // Once Cubase is frontmost and there are no indicators or undo title, only the selection and
    // cost lines remain.
    result.cubaseFrontmost = true;
    result.indicators.clear();
    result.undoTitle.reset();
    EXPECT_THAT(HumanOutput::selection(result),
                ElementsAre("Selection: midi", "Cost: 12.3 ms to find the items (once) · 0.46 ms per read"));
}

TEST(HumanOutputSnapshot, OneLineWithCountsTimeAndPath) {
    // The seconds are printed with two decimals, so 1.005 appears as 1.00 before the arrow and
    // path.
    EXPECT_THAT(HumanOutput::snapshot({.name = "before",
                                       .path = "/home/u/.local/share/vexmoor/snapshots/before.txt",
                                       .entries = 1432,
                                       .enabled = 977,
                                       .seconds = 1.005}),
                ElementsAre("1432 menu items (977 enabled) in 1.00 s → "
                            "/home/u/.local/share/vexmoor/snapshots/before.txt"));
}

TEST(HumanOutputDiff, NoDifferencesOrOneLinePerChangeInOrder) {
    // An empty diff gives a single line rather than no lines.
    EXPECT_THAT(HumanOutput::diff({}), ElementsAre("No differences."));
    // In each change, nullopt means absent, true means enabled and false means disabled. Lines
    // keep the order of the changes.
    const CLIDiffResult result{.changes = {
                                   {"Audio > Bounce", std::nullopt, true},
                                   {"Edit > Cut", true, false},
                                   {"Edit > Paste", false, true},
                                   {"MIDI > Legato", true, std::nullopt},
                               }};
    EXPECT_THAT(HumanOutput::diff(result),
                ElementsAre("Audio > Bounce: absent → enabled", "Edit > Cut: enabled → disabled",
                            "Edit > Paste: disabled → enabled", "MIDI > Legato: enabled → absent"));
}

TEST(HumanOutputAccessibility, WindowPartsLeaveOutWhatIsAbsent) {
    struct Case {
        CLIAXResult::Window window;
        std::string line;
    };
    // A width of 1920.4 prints as 1920. An empty title is still quoted. A width without a height
    // drops the size part, and an empty description leaves a trailing " · ".
    const std::vector<Case> cases = {
        {{.title = "Cubase Pro Project - Song 1", .isMain = true, .width = 1920.4, .height = 1080,
          .description = R"(Role="AXWindow" Subrole="AXStandardWindow")"},
         R"(“Cubase Pro Project - Song 1” · 1920×1080 · main · Role="AXWindow" Subrole="AXStandardWindow")"},
        {{.description = R"(Role="AXWindow")"}, R"(“” · Role="AXWindow")"},
        // A size needs both dimensions.
        {{.title = "Mixer", .width = 800, .description = ""}, "“Mixer” · "},
    };
    for (const Case& c : cases) EXPECT_EQ(HumanOutput::window(c.window), c.line);
}

TEST(HumanOutputAccessibility, LinesByTrustSigningCubaseAndWindows) {
    // Linux has no code signing: the program's path stands for it.
    const CLIAXResult unsignedApp{.isTrusted = false, .executable = "/opt/vexmoor/bin/Vexmoor"};
    // Every unsigned case starts with these three lines, and each case below lists only what
    // follows them.
    const Lines head = {"Accessibility: not available on Linux", "Program: /opt/vexmoor/bin/Vexmoor",
                        "Code signature: none, Linux has no code signatures."};

    struct Case {
        std::string name;
        CLIAXResult result;
        Lines tail;
    };
    CLIAXResult notRunning = unsignedApp;
    CLIAXResult windowsError = unsignedApp;
    windowsError.cubaseRunning = true;
    windowsError.cubaseFrontmost = false;
    windowsError.windowsError = "Vexmoor cannot read Cubase's interface: Linux offers no Accessibility access to it.";
    // A window listed next to windowsError must not appear, because the error line ends the
    // report.
    windowsError.windows = {{.title = "never shown"}};
    CLIAXResult noFocus = unsignedApp;
    // cubaseFrontmost is left unset here, so no frontmost line is printed and the report goes
    // straight to the focused window.
    noFocus.cubaseRunning = true;
    CLIAXResult full = unsignedApp;
    full.cubaseRunning = true;
    full.cubaseFrontmost = true;
    full.focusedWindow = CLIAXResult::Window{.title = "Mixer", .description = R"(Role="AXWindow")"};
    full.windows = {{.title = "Project", .isMain = true, .width = 100, .height = 50, .description = "d"},
                    {.title = "Mixer", .description = R"(Role="AXWindow")"}};
    full.mainWindowTitle = "Project";
    full.focusedElement = R"(Role="AXButton" Title="Play")";

    // Expected tails: not running stops after one line, a windows error stops after the frontmost
    // line, and a full read lists each window indented by two spaces. The main window title prints
    // with "(?)" after it.
    const std::vector<Case> cases = {
        {"not running", notRunning, {"Cubase is not running."}},
        {"windows error ends the report",
         windowsError,
         {"Cubase is not frontmost.",
          "Windows: Vexmoor cannot read Cubase's interface: Linux offers no Accessibility access to it."}},
        {"no focused window, no frontmost flag", noFocus, {"Focused window: none"}},
        {"everything read",
         full,
         {"Cubase is frontmost.", R"(Focused window: “Mixer” · Role="AXWindow")", "  Window: “Project” · 100×50 · main · d",
          R"(  Window: “Mixer” · Role="AXWindow")", "Main window: “Project” (?)",
          R"(Focused element: Role="AXButton" Title="Play")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines expected = head;
        // The shared head is joined to each case's tail before the whole list is compared.
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(HumanOutput::accessibility(c.result), expected);
    }

    const CLIAXResult signedApp{.isTrusted = true,
                                .designatedRequirement = "anchor apple generic",
                                .identifier = "ad.tesk.Vexmoor",
                                .teamIdentifier = "T3AM"};
    // A trusted, signed program prints "granted", its designated requirement, and its identifier
    // with the team. None of the unsigned program's path or signature lines appear.
    EXPECT_THAT(HumanOutput::accessibility(signedApp),
                ElementsAre("Accessibility: granted", "Designated requirement: anchor apple generic",
                            "Identifier: ad.tesk.Vexmoor · team T3AM", "Cubase is not running."));
    // Only a line in the output is checked: a nonzero signing status must produce a line that
    // names the status.
    EXPECT_THAT(HumanOutput::accessibility({.signingStatus = -67062}),
                ::testing::Contains("Reading the signature failed with status -67062."));
    // An empty executable path prints as "?".
    EXPECT_THAT(HumanOutput::accessibility({.executable = ""}), ::testing::Contains("Program: ?"))
        << "an unreadable path";
}

TEST(HumanOutputInspect, IndentsTwoBlanksPerLevelWithinBounds) {
    EXPECT_THAT(HumanOutput::inspect({.slot = 3}), ElementsAre("Slot 3: empty"));

    // Each depth level indents by two spaces. A depth of one billion is capped at 64 spaces, and a
    // negative depth gets no indent. Fields that are absent are left out, and one child is written
    // in the singular.
    const CLIInspectResult result{
        .slot = 1,
        .nodes = {
            {.id = 1, .depth = 0, .type = "PlugIn", .title = "Reverb", .uid = "ABCD", .children = 2, .parameters = 40},
            {.id = 2, .depth = 1, .title = "Mix", .children = 0},
            {.id = 3, .depth = 2, .children = 0, .parameters = 0},
            // A script may send any depth: a huge one must not build a huge line.
            {.id = 4, .depth = 1'000'000'000, .children = 0},
            {.id = 5, .depth = -7, .type = "Node", .children = 1},
        }};
    EXPECT_THAT(HumanOutput::inspect(result),
                ElementsAre("[1] PlugIn “Reverb” ABCD · 2 children · 40 parameters", "  [2] “Mix” · 0 children",
                            "    [3] · 0 children · 0 parameters", std::string(64, ' ') + "[4] · 0 children",
                            "[5] Node · 1 child"));
}

TEST(HumanOutputStats, AlignsSeriesMarksBudgetsAndFormatsMemory) {
    CLIStatsResult result{
        .series =
            {
                {.name = "hotkeyToKeyWindow", .count = 12, .p50 = 3.04, .p95 = 7.96, .p99 = 9.5, .max = 9.5,
                 .targetMs = 10, .targetStatistic = "p99", .withinTarget = true},
                {.name = "keystroke", .count = 200, .p50 = 2, .p95 = 9, .p99 = 11, .max = 40,
                 .targetMs = 8, .targetStatistic = "p95", .withinTarget = false},
                {.name = "noBudget", .count = 1, .p50 = 1, .p95 = 1, .p99 = 1, .max = 1},
                {.name = "x", .count = 0, .targetMs = 15, .targetStatistic = "max"},
            },
        .footprintBytes = 1'572'864,
    };
    // Names are padded to the longest name plus two spaces: "hotkeyToKeyWindow" has 17 characters,
    // so every line's figures start at column 19. Budget marks are ✓ when within target and ✗ when
    // not, a series with no target gets no budget part, and a count of 0 prints "no samples" even
    // with a target. 1,572,864 bytes prints as 1.5 MB.
    EXPECT_THAT(HumanOutput::stats(result),
                ElementsAre("hotkeyToKeyWindow  n 12 · p50 3.0 · p95 8.0 · p99 9.5 · max 9.5 ms  budget p99 < 10 ms ✓",
                            "keystroke          n 200 · p50 2.0 · p95 9.0 · p99 11.0 · max 40.0 ms  budget p95 < 8 ms ✗",
                            "noBudget           n 1 · p50 1.0 · p95 1.0 · p99 1.0 · max 1.0 ms",
                            "x                  no samples", "Memory footprint: 1.5 MB (budget 40 MB)"));

    result.series.clear();
    result.footprintBytes.reset();
    // With no series and no footprint, only the memory line remains, showing "unknown".
    EXPECT_THAT(HumanOutput::stats(result), ElementsAre("Memory footprint: unknown (budget 40 MB)"));
}

TEST(HumanOutputStats, AlignsByCharactersNotBytes) {
    // "größe" has 5 characters but 7 bytes in UTF-8. Padding by characters gives it four spaces to
    // reach the 9 columns of "abcdefg" plus two spaces.
    const CLIStatsResult result{.series = {{.name = "größe", .count = 0}, {.name = "abcdefg", .count = 0}}};
    EXPECT_THAT(HumanOutput::stats(result),
                ElementsAre("größe    no samples", "abcdefg  no samples", "Memory footprint: unknown (budget 40 MB)"));
}

TEST(ByteCountText, MemoryStyleUnitsAndDigits) {
    // KB values have no decimals, so 1536 bytes (1.5 KB) prints as 2 KB, and 1,048,063 bytes
    // (1023.499 KB) prints as 1023 KB. Larger units show decimals: 1,342,177,280 bytes is exactly
    // 1.25 GB. Zero prints as "Zero KB", and 1 byte is singular.
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {1023, "1023 bytes"},
        {1024, "1 KB"},
        {1536, "2 KB"},
        {1'048'063, "1023 KB"},
        {1'048'575, "1 MB"},  // 1023.999 KB rounds to the next unit
        {1'572'864, "1.5 MB"},
        {41'943'040, "40 MB"},
        {1'073'741'824, "1 GB"},
        {1'342'177'280, "1.25 GB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(memoryByteCountText(bytes), text) << bytes;
}

TEST(HumanOutputScript, PingWithoutHelloFieldsShowsQuestionMarks) {
    // A ping with only a round trip fills every script field with "?". The 4.26 ms round trip
    // rounds to 4.3.
    EXPECT_THAT(HumanOutput::ping({.roundTripMs = 4.26}),
                ElementsAre("Pong in 4.3 ms.", "Script: proto ? · rev ? · ? commands (highest id ?) · ? insert slots"));
    const CLIPingResult full{.roundTripMs = 1,
                             .proto = 3,
                             .scriptRev = 12,
                             .hash = "abc",
                             .hot = "1,2",
                             .commands = 900,
                             .maxId = 950,
                             .insertSlots = 16,
                             .features = {"burst", "inspect"},
                             .app = "Cubase",
                             .bindErrors = {7, 9}};
    // Bind errors and features are joined with ", ". The host line has a trailing space after the
    // app name.
    EXPECT_THAT(HumanOutput::ping(full),
                ElementsAre("Pong in 1.0 ms.", "Script: proto 3 · rev 12 · 900 commands (highest id 950) · 16 insert slots",
                            "Fingerprint: abc", "Hot commands: 1,2", "Script features: burst, inspect", "Host: Cubase ",
                            "Commands Cubase could not bind: 7, 9"));
}

TEST(HumanOutputScript, RawBurstAndCanPerform) {
    const CLIRawResult raw{.sent = 5,
                           .replies = {JSONValue(JSONValue::Object{{"type", "ack"}, {"path", "a/b"}, {"n", 1}})}};
    // Each reply is printed indented by two spaces as compact JSON with sorted keys, and one reply
    // is written as "1 message".
    EXPECT_THAT(HumanOutput::raw(raw),
                ElementsAre("Sent 5 bytes; 1 message came back.", R"(  {"n":1,"path":"a/b","type":"ack"})"));

    // Elapsed time in the burst summary rounds to whole milliseconds: 412.6 becomes 413.
    EXPECT_THAT(HumanOutput::burst({.title = "Undo", .count = 10, .done = 8, .failed = 2, .elapsedMs = 412.6}),
                ElementsAre("Undo: 8 of 10 done, 2 failed, in 413 ms."));
    using Status = CLIRunOutcome::Status;
    // Each run line names the index and status with one-decimal milliseconds. A failure with no
    // code prints "?", and a cancelled run says "after", with 0.25 printing as 0.2.
    EXPECT_EQ(HumanOutput::burstRun({.index = 1, .outcome = {.status = Status::done}, .elapsedMs = 3.14}),
              "#1 done in 3.1 ms");
    EXPECT_EQ(HumanOutput::burstRun({.index = 2, .outcome = {.status = Status::failed, .code = "timeout"},
                                     .elapsedMs = 2000}),
              "#2 failed with timeout in 2000.0 ms");
    EXPECT_EQ(HumanOutput::burstRun({.index = 3, .outcome = {.status = Status::failed}, .elapsedMs = 1}),
              "#3 failed with ? in 1.0 ms");
    EXPECT_EQ(HumanOutput::burstRun({.index = 4, .outcome = {.status = Status::cancelled}, .elapsedMs = 0.25}),
              "#4 cancelled after 0.2 ms");

    using State = CLICanPerformResult::Entry::State;
    // An empty command list gives no lines at all.
    EXPECT_THAT(HumanOutput::canPerform({}), ElementsAre());
    EXPECT_THAT(HumanOutput::canPerform({.commands = {{"Edit/Undo", 12, State::available},
                                                      {"Edit/Redo", 13, State::unavailable},
                                                      {"Edit/Cut", 14, State::unknown}}}),
                ElementsAre("Edit/Undo (12): available", "Edit/Redo (13): unavailable", "Edit/Cut (14): unknown"));
    EXPECT_EQ(HumanOutput::menuMap({.mappedCommands = 310, .totalCommands = 1200}),
              "Menu map: 310 of 1200 commands");
}

TEST(HumanOutputDiagnosticsTest, LagAndBurstEventLines) {
    using Kind = CLILagEvent::Kind;
    using Line = HumanOutput::EventLine;
    struct Case {
        CLILagEvent event;
        Line line;
    };
    // Progress rounds elapsed time to whole seconds (3.4 becomes 3 and 0.6 becomes 1) and comes
    // back as a progress line. A track change becomes a plain line with one decimal, so 12.345
    // becomes 12.3.
    const Case cases[] = {
        {{Kind::progress, 3.4, 20, 2, std::nullopt}, {Line::Kind::progress, "3 of 20 s \u00B7 2 track changes"}},
        {{Kind::progress, 0.6, 600, 0, std::nullopt}, {Line::Kind::progress, "1 of 600 s \u00B7 0 track changes"}},
        {{Kind::trackChange, 12.345, 20, 1, 17}, {Line::Kind::line, "Track change at 12.3 s."}},
    };
    for (const Case& c : cases) EXPECT_EQ(HumanOutput::lagEvent(c.event), c.line) << c.line.text;
    // A burst event gives the same text as burstRun, wrapped as a plain line.
    EXPECT_EQ(HumanOutput::burstEvent({.index = 1, .outcome = {.status = CLIRunOutcome::Status::done}, .elapsedMs = 3.14}),
              (Line{Line::Kind::line, "#1 done in 3.1 ms"}));
}

}  // namespace
}  // namespace vexmoor
