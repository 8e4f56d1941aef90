/*
 * Tests the human-readable lines for find rows, the context snapshot, the status report, decoded
 * command results and streamed events, and the singular and plural forms of every printed count.
 * Results and events arrive as JSON and are decoded according to the command. A value that does
 * not decode, or a command with no human form, gives nullopt instead of lines. Status lines take a
 * key-character lookup so that hot keys can be shown from the keyboard layout.
 */
#include "VexmoorCLI/HumanOutput.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexmoor {
namespace {

using Lines = std::vector<std::string>;

TEST(HumanOutputFind, RowsShowIdNamesKindsAndKeys) {
    const struct {
        const char* name;
        CLIFoundItem item;
        std::string row;
    } rows[] = {
        {"command", {.kind = "command", .title = "Undo", .qualifiedName = "Edit/Undo", .id = 123, .keys = {"Command+Z"}},
         "  123  Edit/Undo  ⌘Z"},
        {"title differs from the name",
         {.kind = "command", .title = "Select Everything", .qualifiedName = "Edit/Select All", .id = 5,
          .keys = {"Command+A", "Ctrl+A"}},
         "    5  Edit/Select All · Select Everything  ⌘A +1"},
        {"name without category", {.kind = "command", .title = "Solo", .qualifiedName = "Solo", .id = 99999},
         "99999  Solo"},
        {"plug-in", {.kind = "plugin", .title = "Studio EQ", .vendor = "Maker"}, "       Studio EQ · Maker · plug-in"},
        {"plug-in without vendor", {.kind = "instrument", .title = "Piano", .vendor = ""}, "       Piano · instrument"},
        {"app action", {.kind = "app", .title = "Open Settings"}, "       Open Settings · Vexmoor"},
        {"family",
         {.kind = "command", .title = "Select Track 1", .qualifiedName = "Project/Select Track 1", .id = 18,
          .family = "Select Track 1…3"},
         "   18  Project/Select Track 1 · Select Track 1…3"},
    };
    // The id is right-aligned in five columns, and rows without an id start with seven spaces.
    // Command+Z prints as ⌘Z, and extra keys are counted as "+1". The title follows the name only
    // when the two differ. Kind "plugin" prints as "plug-in", other kinds print as given, an empty
    // vendor is left out, and "app" items show "Vexmoor".
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HumanOutput::foundRow(row.item), row.row);
    }
    // An empty search result prints one line, "No results.".
    EXPECT_EQ(HumanOutput::find({}), Lines{"No results."});
}

TEST(HumanOutputContext, SlotsInOrderAndOnlyReportedStates) {
    ContextSnapshot snapshot{
        .epoch = 7,
        .track = TrackInfo{.name = "Bass", .kind = TrackKind::audio, .isMuted = true, .isMonitoring = false},
        .slots = {{.index = 2, .pluginName = "Comp", .vendor = "Maker", .isBypassed = true, .isOn = false},
                  {.index = 0, .pluginName = ""},
                  {.index = 1, .pluginName = "EQ"}},
        .transport = TransportState{.isPlaying = false, .isCycleOn = true},
        .selection = SelectionKind::nothing,
        .window = WindowKind::mixConsole,
        .lastUndo = "Move",
    };
    // Slots print in index order, whatever their order in the snapshot, and an empty plug-in name
    // prints as "empty". Muted, bypassed and off appear, but monitoring set to false adds nothing
    // to the track line. Frontmost and settled both default to false.
    EXPECT_EQ(HumanOutput::context(snapshot), (Lines{
                                                  "Track: Bass (audio) · muted",
                                                  "  Slot 0: empty",
                                                  "  Slot 1: EQ",
                                                  "  Slot 2: Comp · Maker · bypassed · off",
                                                  "Transport: stopped · cycle on",
                                                  "Selection: none",
                                                  "Window: mixConsole",
                                                  "Undo item: Move",
                                                  "Cubase is not frontmost.",
                                                  "Epoch 7, still settling.",
                                              }));
    // Without a track, a "No track is selected" line replaces the track line, and no slot or
    // transport lines appear. Selection and window print as unknown.
    EXPECT_EQ(HumanOutput::context(ContextSnapshot{.settled = true, .isCubaseFrontmost = true}),
              (Lines{"No track is selected in Cubase.", "Selection: unknown", "Window: unknown",
                     "Cubase is frontmost.", "Epoch 0, settled."}));
}

TEST(HumanOutputStatus, AllLinesInOrderWithHotKeysFromTheLayout) {
    CLIStatusReport report{
        .connection = "connected",
        .appVersion = "1.2",
        .cubaseProduct = "Cubase",
        .cubaseVersion = "14.0.10",
        .cubasePID = 4711,
        .cubaseLanguage = "de",
        .cubaseLanguageSupported = false,
        .scriptInstalled = true,
        .scriptLoaded = true,
        .scriptProto = 2,
        .scriptCommands = 900,
        .scriptFeatures = {"a", "b"},
        .scriptBindErrors = {3, 9},
        .catalog = "ok",
        .plugins = "ok",
        .catalogCommands = 900,
        .catalogPlugins = 12,
        .fingerprint = "0123abcd",
        .ports = "ok",
        .accessibility = "notGranted",
        .documents = "ok",
        .hotkeys = {{.purpose = "palette", .keyCode = 49, .modifiers = 9, .isRegistered = true},
                    {.purpose = "stop", .keyCode = 50, .modifiers = 0, .isRegistered = false, .errorStatus = -9878}},
        .menuMapCommands = 10,
        .launchAtLogin = "off",
    };
    // The lookup gives a character only for key code 49. Any other code falls back to printing the
    // number.
    const auto keyCharacter = [](std::int64_t code) -> std::optional<std::string> {
        if (code == 49) return "ß";
        return std::nullopt;
    };
    // Fields that are absent print as "?", for example the build and the last part of the Cubase
    // line. The expected hot key shows code 49 with modifiers 9 as "Ctrl+Super+SS", which is the
    // looked-up "ß" upper-cased. With menuMapTotal unset, no menu map line appears.
    EXPECT_EQ(HumanOutput::status(report, keyCharacter),
              (Lines{
                  "Connection: connected",
                  "Vexmoor: 1.2 (build ?)",
                  "Cubase: Cubase 14.0.10 · pid 4711 · ?",
                  "Cubase language: de (not supported)",
                  "Script: installed (?)",
                  "Loaded script: proto 2 · rev ? · 900 commands · ? insert slots · hash ?",
                  "Script features: a, b",
                  "Commands Cubase could not bind: 3, 9",
                  "Catalog: ok · 900 commands · 12 plug-ins",
                  "Fingerprint: 0123abcd",
                  "Plug-in list: ok",
                  "MIDI ports: ok",
                  "Accessibility: notGranted",
                  "Documents folder: ok",
                  "Hot key palette: Ctrl+Super+SS",
                  "Hot key stop: key 50, not registered (-9878)",
                  "Launch at login: off",
              }));
}

TEST(HumanOutputResults, DecodesByCommandOrGivesNothing) {
    const auto lines = [](const JSONValue& value, CLICommand command) {
        // The third argument is left empty for every case here.
        return HumanOutput::result(value, command, {});
    };
    EXPECT_EQ(lines(JSONValue::encoding(CLIRunResult{.title = "Undo", .times = 3}), CLICommand::run),
              Lines{"Ran Undo 3 times."});
    EXPECT_EQ(lines(JSONValue::encoding(CLIPluginResult{.uid = "ABC", .slot = 2}), CLICommand::pluginInsert),
              Lines{"Inserted ABC in slot 2."});
    // A default plug-in result clears slot 0.
    EXPECT_EQ(lines(JSONValue::encoding(CLIPluginResult{}), CLICommand::pluginClear), Lines{"Cleared slot 0."});
    EXPECT_EQ(lines(JSONValue::encoding(
                        CLIGenerateResult{.commands = 3, .plugins = 1, .installed = true, .needsReload = true}),
                    CLICommand::generate),
              (Lines{"Catalog: 3 commands, 1 plug-in.", "Script installed.",
                     "Reload the scripts in MIDI Remote Manager to use the installed script."}));
    // A null value for quit decodes to an empty list of lines rather than to nullopt.
    EXPECT_EQ(lines(JSONValue(nullptr), CLICommand::quit), Lines{});
    // A value that does not decode as a find result gives nullopt.
    EXPECT_EQ(lines(JSONValue::object({{"items", "many"}}), CLICommand::find), std::nullopt);
}

TEST(HumanOutputEvents, StepsLagAndBurstLinesOthersNothing) {
    using Kind = HumanOutput::EventLine::Kind;
    const auto step = JSONValue::encoding(CLISequenceEvent{.title = "Bounce", .step = 2, .total = 5});
    // Sequence events print as steps for both macroRun and run, but the same event under find
    // gives nullopt.
    EXPECT_EQ(HumanOutput::event(step, CLICommand::macroRun),
              (HumanOutput::EventLine{Kind::line, "Step 2 of 5: Bounce"}));
    EXPECT_EQ(HumanOutput::event(JSONValue::encoding(CLISequenceEvent{.title = "Undo", .step = 1, .total = 3}),
                                 CLICommand::run),
              (HumanOutput::EventLine{Kind::line, "Step 1 of 3: Undo"}));
    EXPECT_EQ(HumanOutput::event(step, CLICommand::find), std::nullopt);
    const auto progress = JSONValue::encoding(CLILagEvent{.elapsed = 3.4, .duration = 20, .trackChanges = 1});
    EXPECT_EQ(HumanOutput::event(progress, CLICommand::diagLag),
              (HumanOutput::EventLine{Kind::progress, "3 of 20 s · 1 track change"}));
    const auto change = JSONValue::encoding(CLILagEvent{.kind = CLILagEvent::Kind::trackChange, .elapsed = 3.45});
    // The track-change time keeps one decimal: 3.45 prints as 3.5.
    EXPECT_EQ(HumanOutput::event(change, CLICommand::diagLag),
              (HumanOutput::EventLine{Kind::line, "Track change at 3.5 s."}));
    EXPECT_EQ(HumanOutput::event(JSONValue("garbage"), CLICommand::diagBurst), std::nullopt);
}

// Every count the tool prints takes its singular for 1 alone; 0 and an
// unknown count ("?") take the plural.
TEST(HumanOutputCounts, OneTakesTheSingular) {
    const auto macroRun = [](std::int64_t steps) {
        // This dereferences the result, so the case relies on macroRun decoding to lines.
        return *HumanOutput::result(JSONValue::encoding(CLIMacroRunResult{.name = "Solo", .steps = steps}),
                                    CLICommand::macroRun, {});
    };
    const auto statusCounts = [](CLIStatusReport report) {
        // Setting scriptLoaded and catalog makes the count lines appear, and only the three lines
        // that hold counts are kept for comparison.
        report.scriptLoaded = true;
        report.catalog = "ok";
        Lines kept;
        for (const std::string& line : HumanOutput::status(report, {}))
            if (line.starts_with("Loaded script:") || line.starts_with("Catalog:") || line.starts_with("Menu map:"))
                kept.push_back(line);
        return kept;
    };
    // The second line of a ping is the script line.
    const auto scriptLine = [](CLIPingResult ping) { return HumanOutput::ping(ping).at(1); };
    const auto inspected = [](std::int64_t children, std::optional<std::int64_t> parameters) {
        return HumanOutput::inspect({.slot = 1, .nodes = {{.id = 7, .children = children, .parameters = parameters}}});
    };
    const auto lagSummary = [](std::int64_t samples) {
        // The first lag line is the summary, which holds the read count.
        return HumanOutput::lag({.seconds = 2, .samples = samples, .thresholdMs = 50}).front();
    };
    const auto lagProgress = [](std::int64_t changes) {
        return HumanOutput::event(
                   JSONValue::encoding(CLILagEvent{.elapsed = 1, .duration = 2, .trackChanges = changes}),
                   CLICommand::diagLag)
            ->text;
    };
    const struct {
        const char* name;
        Lines got;
        Lines expected;
    } cases[] = {
        {"macro of one step", macroRun(1), {"Ran the macro Solo (1 step)."}},
        {"macro of no steps", macroRun(0), {"Ran the macro Solo (0 steps)."}},
        {"generate",
         *HumanOutput::result(JSONValue::encoding(CLIGenerateResult{.commands = 1, .plugins = 0}), CLICommand::generate,
                              {}),
         {"Catalog: 1 command, 0 plug-ins."}},
        {"status of one each",
         statusCounts({.scriptCommands = 1,
                       .scriptInsertSlots = 1,
                       .catalogCommands = 1,
                       .catalogPlugins = 1,
                       .menuMapCommands = 1,
                       .menuMapTotal = 1}),
         {"Loaded script: proto ? · rev ? · 1 command · 1 insert slot · hash ?", "Catalog: ok · 1 command · 1 plug-in",
          "Menu map: 1 of 1 command"}},
        {"status of unknown counts",
         statusCounts({.catalogCommands = 2, .catalogPlugins = 2}),
         {"Loaded script: proto ? · rev ? · ? commands · ? insert slots · hash ?",
          "Catalog: ok · 2 commands · 2 plug-ins"}},
        {"ping",
         {scriptLine({.commands = 1, .maxId = 1, .insertSlots = 1})},
         {"Script: proto ? · rev ? · 1 command (highest id 1) · 1 insert slot"}},
        {"inspect, one of each", inspected(1, 1), {"[7] · 1 child · 1 parameter"}},
        {"inspect, none", inspected(0, 0), {"[7] · 0 children · 0 parameters"}},
        {"raw, one of each",
         HumanOutput::raw({.sent = 1, .replies = {JSONValue(1)}}),
         {"Sent 1 byte; 1 message came back.", "  1"}},
        {"raw, none back", HumanOutput::raw({.sent = 2}), {"Sent 2 bytes; 0 messages came back."}},
        {"lag of one read", {lagSummary(1)}, {"1 read in 2 s · p50 ? ms · p95 ? ms · p99 ? ms · max ? ms"}},
        {"lag progress", {lagProgress(1), lagProgress(2)}, {"1 of 2 s · 1 track change", "1 of 2 s · 2 track changes"}},
        {"snapshot of one item",
         HumanOutput::snapshot({.path = "/s.json", .entries = 1, .enabled = 1, .seconds = 1}),
         {"1 menu item (1 enabled) in 1.00 s → /s.json"}},
        {"menu map", {HumanOutput::menuMap({.mappedCommands = 0, .totalCommands = 1})}, {"Menu map: 0 of 1 command"}},
    };
    // Each case compares full lines, so singular and plural are checked in context.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

}  // namespace
}  // namespace vexmoor
