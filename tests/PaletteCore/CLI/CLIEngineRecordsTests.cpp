/*
 * Tests the conversions from engine state into CLI records: a run outcome, the status report, the
 * ping result and the stats result. Each test builds an engine value, runs the record's static
 * from(), and compares the result field by field or as its wire JSON. fullEngineStatus sets every
 * part, and the table-driven test removes or changes one part per row to show which report fields
 * disappear or change with it. Absent optionals leave their keys out of the JSON, while list
 * fields are written even when empty.
 */
#include "PaletteCore/CLI/CLICommands.hpp"
#include "PaletteCore/CLI/CLIStatusRecords.hpp"
#include "PaletteCore/Engine/EngineStats.hpp"
#include "PaletteCore/Engine/EngineStatus.hpp"
#include "PaletteCore/Engine/ExecutionOutcome.hpp"

#include "CLITestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using testing::wire;

// Dereferences the parsed optional without checking it, so it must only be given a well-formed ISO
// text.
Date dateOf(const char* text) { return *parseISODate(text); }

// A fixed quick-action id. The status report is expected to write it in upper case after a
// "quickAction:" prefix.
const UUID quickAction = *UUID::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");

// The failure detail text, such as "all 16 slots taken", never reaches the wire; only the code and
// status do. A slot of 0 is still written, so zero counts as a present slot rather than an absent
// one.
TEST(CLIRunOutcomeFromEngine, CarriesTheCodeAndSlotButNeverTheDetail) {
    const std::pair<ExecutionOutcome, const char*> rows[] = {
        {ExecutionOutcome::done(), R"({"status":"done"})"},
        {ExecutionOutcome::done(3), R"({"slot":3,"status":"done"})"},
        {ExecutionOutcome::done(0), R"({"slot":0,"status":"done"})"},
        {ExecutionOutcome::failed(PaletteErrorCode::noFreeSlot, "all 16 slots taken"),
         R"({"code":"noFreeSlot","status":"failed"})"},
        {ExecutionOutcome::failed(PaletteErrorCode::timeout), R"({"code":"timeout","status":"failed"})"},
        {ExecutionOutcome::cancelled(), R"({"status":"cancelled"})"},
    };
    // Each outcome's description is attached to a failing expectation so the failing row can be
    // identified.
    for (const auto& [outcome, json] : rows)
        EXPECT_EQ(wire(CLIRunOutcome::from(outcome)), json) << outcome.description();
}

// Builds an engine status with every optional part present and distinct values in each field, so
// every report field can be traced back to exactly one source.
EngineStatus fullEngineStatus() {
    ScriptHello hello{.proto = 2,
                      .scriptRev = 3,
                      .hash = "0badf00d",
                      .hot = "h1",
                      .commands = 2400,
                      .maxId = 2399,
                      .bankSize = 128,
                      .insertSlots = 16,
                      .app = "Cubase",
                      .version = "14.0.30",
                      .bindErrors = {9, 3}};
    // The features are deliberately unsorted; the report is expected to list them sorted.
    hello.features = {"slotViewers", "inspect", "pluginManager"};
    // builtAt carries an extra 400 ms. The expected report shows whole seconds, so the fraction is
    // dropped when it is formatted.
    return {
        .connection = ConnectionState::connected,
        .cubase = CubaseStatus{.installation = {.product = CubaseProduct::nuendo,
                                                .bundleIdentifier = "com.steinberg.nuendo14",
                                                .majorVersion = 14,
                                                .version = "14.0.30"},
                               .pid = 4711,
                               .architecture = CubaseArchitecture::x86_64,
                               .isFrontmost = true,
                               .language = "de",
                               .isLanguageSupported = true,
                               .preferencesDirectory = "/home/a/Library/Preferences/Nuendo 14",
                               .scriptDirectory = "/home/a/Documents/Steinberg/Nuendo/MIDI Remote"},
        .script = {.isInstalled = true, .installedHash = "0badf00d", .loaded = hello, .needsReload = true},
        .catalog = {.state = CatalogStatus::State::ok(),
                    .plugins = CatalogStatus::PluginsState::noCache,
                    .commandCount = 2401,
                    .pluginCount = 12,
                    .fingerprint = "f00d",
                    .builtAt = dateOf("2025-03-01T14:05:09Z") + 400ms},
        .ports = PortsStatus::busy(),
        .accessibility = AccessibilityStatus::revoked,
        .documents = DocumentsAccess::granted,
        .hotkeys = {{.purpose = HotkeyStatus::Purpose::palette(),
                     .combo = {35, KeyModifiers::command() | KeyModifiers::shift()},
                     .isRegistered = true},
                    {.purpose = HotkeyStatus::Purpose::quickAction(quickAction),
                     .combo = {47, KeyModifiers::command()},
                     .errorStatus = -9878}},
        .menuMap =
            MenuMapStatus{.mappedCommands = 1800, .totalCommands = 2401, .builtAt = dateOf("2025-03-02T08:00:00Z")},
        .launchAtLogin = LaunchAtLoginStatus::notInstalled,
    };
}

// The app version and build come from the arguments, not from the engine status. The product enum
// becomes its display name, and the script fields come from the loaded hello. scriptCommands takes
// the hello's 2400, not the catalog's 2401. The hello's maxId and bankSize have no field in the
// expected report.
TEST(CLIStatusReportFromEngine, EveryFieldFromItsSource) {
    const CLIStatusReport expected{
        .connection = "connected",
        .appVersion = "1.2",
        .appBuild = "345",
        .cubaseProduct = "Nuendo",
        .cubaseVersion = "14.0.30",
        .cubaseBundleIdentifier = "com.steinberg.nuendo14",
        .cubasePID = 4711,
        .cubaseArchitecture = "x86_64",
        .cubaseFrontmost = true,
        .cubaseLanguage = "de",
        .cubaseLanguageSupported = true,
        .preferencesDirectory = "/home/a/Library/Preferences/Nuendo 14",
        .scriptDirectory = "/home/a/Documents/Steinberg/Nuendo/MIDI Remote",
        .scriptInstalled = true,
        .scriptInstalledHash = "0badf00d",
        .scriptNeedsReload = true,
        .scriptLoaded = true,
        .scriptProto = 2,
        .scriptRev = 3,
        .scriptHash = "0badf00d",
        .scriptHot = "h1",
        .scriptCommands = 2400,
        .scriptInsertSlots = 16,
        .scriptFeatures = {"inspect", "pluginManager", "slotViewers"},
        .scriptBindErrors = {9, 3},
        .catalog = "ok",
        .plugins = "noCache",
        .catalogCommands = 2401,
        .catalogPlugins = 12,
        .fingerprint = "f00d",
        .catalogBuiltAt = "2025-03-01T14:05:09Z",
        .ports = "busy",
        .accessibility = "revoked",
        .documents = "granted",
        .hotkeys = {{.purpose = "palette", .keyCode = 35, .modifiers = 12, .isRegistered = true},
                    {.purpose = "quickAction:0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D",
                     .keyCode = 47,
                     .modifiers = 8,
                     .errorStatus = -9878}},
        .menuMapCommands = 1800,
        .menuMapTotal = 2401,
        .menuMapBuiltAt = "2025-03-02T08:00:00Z",
        .launchAtLogin = "notInstalled",
    };
    EXPECT_EQ(CLIStatusReport::from(fullEngineStatus(), "1.2", "345"), expected);
}

// Each row starts again from fullEngineStatus, applies one change and checks only the fields that
// change affects. Every row also passes null app version and build, so both must be left out.
TEST(CLIStatusReportFromEngine, AbsentPartsLeaveTheirFieldsOut) {
    const struct {
        const char* name;
        std::function<void(EngineStatus&)> change;
        std::function<void(const CLIStatusReport&)> check;
    } rows[] = {
        {"no Cubase",
         [](auto& s) {
             // Without the host process every host field is absent, and the connection text
             // follows the status's state.
             s.cubase.reset();
             s.connection = ConnectionState::multipleInstances;
         },
         [](const auto& r) {
             EXPECT_EQ(r.connection, "multipleInstances");
             EXPECT_FALSE(r.cubaseProduct || r.cubaseVersion || r.cubaseBundleIdentifier || r.cubasePID ||
                          r.cubaseArchitecture || r.cubaseFrontmost || r.cubaseLanguage || r.cubaseLanguageSupported ||
                          r.preferencesDirectory || r.scriptDirectory);
         }},
        {"no version text, no language",
         [](auto& s) {
             // Without version text, cubaseVersion falls back to the major version, 14, written as
             // text.
             s.cubase->installation.version.reset();
             s.cubase->language.reset();
         },
         [](const auto& r) {
             EXPECT_EQ(r.cubaseVersion, "14");
             EXPECT_EQ(r.cubaseLanguage, std::nullopt);
             EXPECT_EQ(r.cubaseProduct, "Nuendo");
         }},
        // Linux: no menu tables read in any language, so none is unsupported.
        {"no Accessibility reader",
         [](auto& s) {
             // When accessibility is unsupported, the report leaves out language support entirely,
             // even when the status says unsupported, but it still keeps the language itself.
             s.accessibility = AccessibilityStatus::unsupported;
             s.cubase->language = "es";
             s.cubase->isLanguageSupported = false;
         },
         [](const auto& r) {
             EXPECT_EQ(r.cubaseLanguage, "es") << "the language itself stays";
             EXPECT_EQ(r.cubaseLanguageSupported, std::nullopt);
         }},
        {"an unsupported language where Accessibility reads the menus",
         [](auto& s) {
             // With accessibility left as it is in the full status, an unsupported language is
             // reported as false rather than left out.
             s.cubase->language = "es";
             s.cubase->isLanguageSupported = false;
         },
         [](const auto& r) { EXPECT_EQ(r.cubaseLanguageSupported, false); }},
        {"no hello", [](auto& s) { s.script.loaded.reset(); },
         [](const auto& r) {
             // Without a hello, every script field drawn from it disappears and its lists become
             // empty. The installed hash is kept because it comes from the install state, not from
             // the hello.
             EXPECT_FALSE(r.scriptLoaded);
             EXPECT_FALSE(r.scriptProto || r.scriptRev || r.scriptHash || r.scriptHot || r.scriptCommands ||
                          r.scriptInsertSlots);
             EXPECT_TRUE(r.scriptFeatures.empty());
             EXPECT_TRUE(r.scriptBindErrors.empty());
             EXPECT_EQ(r.scriptInstalledHash, "0badf00d");
         }},
        {"catalog failed", [](auto& s) { s.catalog.state = CatalogStatus::State::failed("Key Commands.xml: line 3"); },
         [](const auto& r) {
             // A failed catalog splits into the "failed" state and a separate catalogError holding
             // its message.
             EXPECT_EQ(r.catalog, "failed");
             EXPECT_EQ(r.catalogError, "Key Commands.xml: line 3");
         }},
        {"catalog loading", [](auto& s) { s.catalog = {}; },
         [](const auto& r) {
             // A default catalog reads as "loading", with no error, fingerprint or build time. Its
             // plugins state defaults to "ok".
             EXPECT_EQ(r.catalog, "loading");
             EXPECT_FALSE(r.catalogError || r.fingerprint || r.catalogBuiltAt);
             EXPECT_EQ(r.plugins, "ok");
         }},
        {"ports failed", [](auto& s) { s.ports = PortsStatus::failed("no sequencer"); },
         [](const auto& r) {
             // Failed ports work like a failed catalog: the state text and the message are written
             // separately.
             EXPECT_EQ(r.ports, "failed");
             EXPECT_EQ(r.portsError, "no sequencer");
         }},
        {"ports ok", [](auto& s) { s.ports = PortsStatus::ok(); },
         [](const auto& r) {
             EXPECT_EQ(r.ports, "ok");
             EXPECT_FALSE(r.portsError);
         }},
        {"no menu map", [](auto& s) { s.menuMap.reset(); },
         [](const auto& r) { EXPECT_FALSE(r.menuMapCommands || r.menuMapTotal || r.menuMapBuiltAt); }},
        {"run-again and stop keys",
         [](auto& s) {
             // Hotkeys with only a purpose still convert, and a missing errorStatus stays absent
             // rather than becoming 0.
             s.hotkeys = {{.purpose = HotkeyStatus::Purpose::runAgain()}, {.purpose = HotkeyStatus::Purpose::stop()}};
         },
         [](const auto& r) {
             ASSERT_EQ(r.hotkeys.size(), 2u);
             EXPECT_EQ(r.hotkeys[0].purpose, "runAgain");
             EXPECT_EQ(r.hotkeys[1].purpose, "stop");
             EXPECT_FALSE(r.hotkeys[1].errorStatus);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineStatus status = fullEngineStatus();
        row.change(status);
        // A fresh report is built per row, so one row's change never leaks into the next.
        const CLIStatusReport report = CLIStatusReport::from(status, std::nullopt, std::nullopt);
        EXPECT_FALSE(report.appVersion || report.appBuild);
        row.check(report);
    }
}

// Checks the exact JSON of a default engine status with only a failed catalog and one quick-action
// key added, so it also pins the defaults: cubaseNotRunning, notGranted, unknown, disabled and
// both "ok" states.
TEST(CLIStatusReportFromEngine, JSONWithoutCubaseWithAFailedCatalogAndAQuickActionKey) {
    EngineStatus status;
    status.catalog.state = CatalogStatus::State::failed("Key Commands.xml is damaged");
    status.hotkeys = {{.purpose = HotkeyStatus::Purpose::quickAction(quickAction),
                       .combo = {35, KeyModifiers::command() | KeyModifiers::shift()},
                       .errorStatus = -9878}};
    // Absent values leave their keys out; the lists of the hello stay.
    EXPECT_EQ(wire(CLIStatusReport::from(status, "1.2", std::nullopt)),
              R"({"accessibility":"notGranted","appVersion":"1.2","catalog":"failed","catalogCommands":0,)"
              R"("catalogError":"Key Commands.xml is damaged","catalogPlugins":0,"connection":"cubaseNotRunning",)"
              R"("documents":"unknown","hotkeys":[{"errorStatus":-9878,"isRegistered":false,"keyCode":35,)"
              R"("modifiers":12,"purpose":"quickAction:0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"}],)"
              R"("launchAtLogin":"disabled","plugins":"ok","ports":"ok","scriptBindErrors":[],"scriptFeatures":[],)"
              R"("scriptInstalled":false,"scriptLoaded":false,"scriptNeedsReload":false})");
}

// A ping result copies proto, maxId, insertSlots and bindErrors from the pong and sorts its
// features. bankSize has no place in the result.
TEST(CLIPingResultFromPong, CopiesThePongWithSortedFeatures) {
    ScriptHello pong{.proto = 2, .maxId = 2399, .bankSize = 128, .insertSlots = 8, .bindErrors = {12, 4}};
    pong.features = {"pluginManager", "inspect"};
    const CLIPingResult result = CLIPingResult::from(pong, 2.5);
    EXPECT_EQ(result, (CLIPingResult{.roundTripMs = 2.5,
                                     .proto = 2,
                                     .maxId = 2399,
                                     .insertSlots = 8,
                                     .features = {"inspect", "pluginManager"},
                                     .bindErrors = {12, 4}}));
    // An empty hello still writes empty bindErrors and features arrays, but leaves out proto and
    // every other unset number.
    EXPECT_EQ(wire(CLIPingResult::from(ScriptHello{}, 0.25)), R"({"bindErrors":[],"features":[],"roundTripMs":0.25})");
}

// Four series come back in a fixed order, each with its own target in milliseconds and the
// statistic that target is checked against.
TEST(CLIStatsResultFromEngine, FourSeriesInOrderAgainstTheirTargets) {
    // Fills the vector with 1 through 20, so each percentile can be read straight off the rank.
    std::vector<double> oneToTwenty(20);
    std::iota(oneToTwenty.begin(), oneToTwenty.end(), 1.0);
    const EngineStats stats{.hotkeyToKeyWindow = {},
                            .hotkeyToResults = oneToTwenty,
                            .keystrokeToResults = {8.0},
                            .contextSnapshot = {3.0, 14.5},
                            .physicalFootprintBytes = 3'000'000'000};
    const CLIStatsResult result = CLIStatsResult::from(stats);

    ASSERT_EQ(result.series.size(), 4u);
    // An empty series reports count 0 with no percentiles and no withinTarget verdict, but still
    // names its target.
    EXPECT_EQ(
        result.series[0],
        (CLIStatsResult::Series{.name = "hotkeyToKeyWindow", .count = 0, .targetMs = 10, .targetStatistic = "p99"}));
    // For the values 1 to 20, the expected percentiles match the ceil(p*n)-th smallest value:
    // 0.5*20 gives the 10th, 0.95*20 gives the 19th and 0.99*20 gives the 20th. The p95 of 19 is
    // under the 50 ms target.
    EXPECT_EQ(result.series[1], (CLIStatsResult::Series{.name = "hotkeyToResults",
                                                        .count = 20,
                                                        .p50 = 10,
                                                        .p95 = 19,
                                                        .p99 = 20,
                                                        .max = 20,
                                                        .targetMs = 50,
                                                        .targetStatistic = "p95",
                                                        .withinTarget = true}));
    // At the target is not within it.
    EXPECT_EQ(result.series[2].name, "keystrokeToResults");
    EXPECT_EQ(result.series[2].withinTarget, false);
    // contextSnapshot is checked by its maximum, 14.5 here, and it falls within its target.
    EXPECT_EQ(result.series[3].name, "contextSnapshot");
    EXPECT_EQ(result.series[3].targetStatistic, "max");
    EXPECT_EQ(result.series[3].withinTarget, true);
    EXPECT_EQ(result.footprintBytes, 3'000'000'000u);
    EXPECT_EQ(result.footprintTargetBytes, 41'943'040u);

    // A default EngineStats leaves the footprint out instead of reporting zero bytes.
    EXPECT_EQ(CLIStatsResult::from(EngineStats{}).footprintBytes, std::nullopt);
}

}  // namespace
}  // namespace vexmoor
