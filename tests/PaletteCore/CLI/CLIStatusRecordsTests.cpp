#include "PaletteCore/CLI/CLIStatusRecords.hpp"

#include "CLITestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using testing::expectRoundTrip;
using testing::fromWire;
using testing::keysOf;
using testing::wire;

const std::vector<std::string> cubaseKeys = {
    "cubaseArchitecture", "cubaseBundleIdentifier",  "cubaseFrontmost",
    "cubaseLanguage",     "cubaseLanguageSupported", "cubasePID",
    "cubaseProduct",      "cubaseVersion",           "preferencesDirectory",
    "scriptDirectory",
};
const std::vector<std::string> helloKeys = {"scriptCommands",    "scriptHash",  "scriptHot",
                                            "scriptInsertSlots", "scriptProto", "scriptRev"};

// Every one of the 41 fields set.
CLIStatusReport fullStatus() {
    return {.connection = "connected",
            .appVersion = "1.2",
            .appBuild = "345",
            .cubaseProduct = "Nuendo",
            .cubaseVersion = "14.0.30",
            .cubaseBundleIdentifier = "com.steinberg.nuendo14",
            .cubasePID = 4711,
            .cubaseArchitecture = "arm64",
            .cubaseFrontmost = true,
            .cubaseLanguage = "de",
            .cubaseLanguageSupported = false,
            .preferencesDirectory = "/Users/a/Library/Preferences/Nuendo 14",
            .scriptDirectory = "/Users/a/Documents/Steinberg/Nuendo/MIDI Remote",
            .scriptInstalled = true,
            .scriptInstalledHash = "abc",
            .scriptNeedsReload = true,
            .scriptLoaded = true,
            .scriptProto = 2,
            .scriptRev = 3,
            .scriptHash = "abd",
            .scriptHot = "h1",
            .scriptCommands = 2400,
            .scriptInsertSlots = 16,
            .scriptFeatures = {"inspect", "slotViewers"},
            .scriptBindErrors = {9, 3},
            .catalog = "failed",
            .catalogError = "Key Commands.xml is broken",
            .plugins = "noCache",
            .catalogCommands = 2401,
            .catalogPlugins = 12,
            .fingerprint = "f00d",
            .catalogBuiltAt = "2025-03-01T14:05:09Z",
            .ports = "failed",
            .portsError = "busy",
            .accessibility = "revoked",
            .documents = "denied",
            .hotkeys = {{.purpose = "palette", .keyCode = 35, .modifiers = 12, .isRegistered = true},
                        {.purpose = "stop", .keyCode = 47, .modifiers = 8, .errorStatus = -9878}},
            .menuMapCommands = 1800,
            .menuMapTotal = 2401,
            .menuMapBuiltAt = "2025-03-02T08:00:00Z",
            .launchAtLogin = "requiresApproval"};
}

bool hasAnyKey(const std::vector<std::string>& keys, const std::vector<std::string>& some) {
    return std::any_of(some.begin(), some.end(),
                       [&](const auto& key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); });
}

TEST(CLIStatusReportTest, RoundTripsInItsOptionalGroups) {
    const CLIStatusReport full = fullStatus();
    expectRoundTrip(full);
    EXPECT_EQ(keysOf(full).size(), 41u);

    CLIStatusReport noCubase = full;
    noCubase.connection = "multipleInstances";
    noCubase.cubaseProduct = noCubase.cubaseVersion = noCubase.cubaseBundleIdentifier = std::nullopt;
    noCubase.cubasePID = std::nullopt;
    noCubase.cubaseArchitecture = noCubase.cubaseLanguage = std::nullopt;
    noCubase.cubaseFrontmost = noCubase.cubaseLanguageSupported = std::nullopt;
    noCubase.preferencesDirectory = noCubase.scriptDirectory = std::nullopt;
    expectRoundTrip(noCubase);
    EXPECT_FALSE(hasAnyKey(keysOf(noCubase), cubaseKeys));

    CLIStatusReport noHello = full;
    noHello.scriptLoaded = false;
    noHello.scriptProto = noHello.scriptRev = noHello.scriptCommands = noHello.scriptInsertSlots = std::nullopt;
    noHello.scriptHash = noHello.scriptHot = std::nullopt;
    noHello.scriptFeatures.clear();
    noHello.scriptBindErrors.clear();
    expectRoundTrip(noHello);
    const std::string text = wire(noHello);
    EXPECT_FALSE(hasAnyKey(keysOf(noHello), helloKeys));
    EXPECT_NE(text.find(R"("scriptBindErrors":[])"), std::string::npos);
    EXPECT_NE(text.find(R"("scriptFeatures":[])"), std::string::npos);
    EXPECT_NE(text.find(R"("scriptLoaded":false)"), std::string::npos);

    CLIStatusReport noMenuMap = full;
    noMenuMap.menuMapCommands = noMenuMap.menuMapTotal = std::nullopt;
    noMenuMap.menuMapBuiltAt = std::nullopt;
    expectRoundTrip(noMenuMap);
    EXPECT_FALSE(hasAnyKey(keysOf(noMenuMap), {"menuMapBuiltAt", "menuMapCommands", "menuMapTotal"}));
}

TEST(CLIStatusReportTest, Decoding) {
    auto json = toJSON(fullStatus());
    json["cubaseLanguage"] = nullptr;
    json["catalog"] = "rebuilding";
    json["somethingNewer"] = {1, 2};
    const auto report = fromJSON<CLIStatusReport>(json);
    EXPECT_EQ(report.cubaseLanguage, std::nullopt);
    EXPECT_EQ(report.catalog, "rebuilding");
    EXPECT_FALSE(hasAnyKey(keysOf(report), {"cubaseLanguage", "somethingNewer"}));

    for (const char* key : {"scriptFeatures", "hotkeys", "connection", "launchAtLogin", "scriptLoaded"}) {
        auto missing = toJSON(fullStatus());
        missing.erase(key);
        EXPECT_THROW(fromJSON<CLIStatusReport>(missing), DecodingError) << key;
    }
    auto wrongType = toJSON(fullStatus());
    wrongType["hotkeys"][1]["isRegistered"] = 0;
    EXPECT_THROW(fromJSON<CLIStatusReport>(wrongType), DecodingError);
}

TEST(CLIStatusReportTest, CubaseVersionAndHotkeyPurposeTexts) {
    const CubaseInstallation withText{
        .bundleIdentifier = "com.steinberg.cubase14", .majorVersion = 14, .version = "14.0.30"};
    const CubaseInstallation withoutText{.bundleIdentifier = "com.steinberg.cubase14", .majorVersion = 14};
    EXPECT_EQ(CLIStatusReport::cubaseVersionText(withText), "14.0.30");
    EXPECT_EQ(CLIStatusReport::cubaseVersionText(withoutText), "14");

    const auto id = UUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(id);
    EXPECT_EQ(CLIStatusReport::Hotkey::quickActionPurpose(*id), "quickAction:E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

TEST(CLIStatusReportTest, ListOrderCounts) {
    CLIStatusReport a = fullStatus();
    CLIStatusReport b = a;
    std::swap(b.scriptBindErrors[0], b.scriptBindErrors[1]);
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<CLIStatusReport>{}(a), std::hash<CLIStatusReport>{}(b));
    b = a;
    b.hotkeys[0].errorStatus = 0;
    EXPECT_NE(a, b);
}

TEST(CLIPingResultTest, RoundTripsAndLeavesOutWhatTheScriptDidNotSay) {
    expectRoundTrip(CLIPingResult{.roundTripMs = 3.25,
                                  .proto = 2,
                                  .scriptRev = 3,
                                  .hash = "h",
                                  .hot = "t",
                                  .commands = 10,
                                  .maxId = 12,
                                  .insertSlots = 16,
                                  .features = {"a", "b"},
                                  .app = "Cubase",
                                  .version = "14.0.30",
                                  .bindErrors = {4, 1}});
    EXPECT_EQ(wire(CLIPingResult{.roundTripMs = 1}), R"({"bindErrors":[],"features":[],"roundTripMs":1.0})");
    EXPECT_EQ(fromWire<CLIPingResult>(R"({"roundTripMs":2,"features":[],"bindErrors":[]})").roundTripMs, 2.0);
    EXPECT_THROW(fromWire<CLIPingResult>(R"({"roundTripMs":2,"features":[]})"), DecodingError);
}

std::vector<double> oneToTwenty() {
    std::vector<double> samples(20);
    std::iota(samples.begin(), samples.end(), 1.0);
    std::reverse(samples.begin(), samples.end());  // the engine keeps arrival order
    return samples;
}

TEST(CLIStatsResultTest, SeriesOfSamples) {
    using Statistic = CLIStatsResult::Statistic;
    const auto series = CLIStatsResult::Series::measuring({"s", Statistic::p95, 50}, oneToTwenty());
    EXPECT_EQ(series, (CLIStatsResult::Series{.name = "s",
                                              .count = 20,
                                              .p50 = 10,
                                              .p95 = 19,
                                              .p99 = 20,
                                              .max = 20,
                                              .targetMs = 50,
                                              .targetStatistic = "p95",
                                              .withinTarget = true}));
    expectRoundTrip(series);

    struct Case {
        const char* name;
        Statistic statistic;
        double target;
        bool within;
    };
    const std::vector<Case> verdicts = {
        {"p95 just above", Statistic::p95, 19.5, true}, {"p95 exactly at", Statistic::p95, 19, false},
        {"p99 exactly at", Statistic::p99, 20, false},  {"max above", Statistic::max, 20.01, true},
        {"max exactly at", Statistic::max, 20, false},  {"max below", Statistic::max, 15, false},
    };
    for (const auto& c : verdicts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CLIStatsResult::Series::measuring({"s", c.statistic, c.target}, oneToTwenty()).withinTarget,
                  c.within);
    }
}

TEST(CLIStatsResultTest, SeriesWithoutSamples) {
    const auto empty = CLIStatsResult::Series::measuring(CLIStatsResult::seriesTargets[3], {});
    EXPECT_EQ(wire(empty), R"({"count":0,"name":"contextSnapshot","targetMs":15.0,"targetStatistic":"max"})");
    expectRoundTrip(empty);
}

TEST(CLIStatsResultTest, TheFourSeriesAndTheBudget) {
    const std::vector<std::tuple<std::string_view, std::string_view, double>> expected = {
        {"hotkeyToKeyWindow", "p99", 10},
        {"hotkeyToResults", "p95", 50},
        {"keystrokeToResults", "p95", 8},
        {"contextSnapshot", "max", 15},
    };
    ASSERT_EQ(CLIStatsResult::seriesTargets.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& target = CLIStatsResult::seriesTargets[i];
        EXPECT_EQ(std::tuple(target.name, toString(target.statistic), target.targetMs), expected[i]);
    }
    EXPECT_EQ(CLIStatsResult{}.footprintTargetBytes, 41943040u);
}

TEST(CLIStatsResultTest, Decoding) {
    const CLIStatsResult result{
        .series = {CLIStatsResult::Series::measuring(CLIStatsResult::seriesTargets[0], std::vector<double>{3})},
        .footprintBytes = 3'000'000'000};
    expectRoundTrip(result);
    EXPECT_NE(wire(result).find(R"("footprintBytes":3000000000)"), std::string::npos);
    EXPECT_EQ(fromWire<CLIStatsResult::Series>(R"({"name":"s","count":1,"targetMs":10})"),
              fromWire<CLIStatsResult::Series>(R"({"name":"s","count":1,"targetMs":10.0})"));
    EXPECT_EQ(
        fromWire<CLIStatsResult>(R"({"series":[],"footprintBytes":18446744073709551615,"footprintTargetBytes":1})")
            .footprintBytes,
        UINT64_MAX);
    for (const char* text : {R"({"series":[],"footprintBytes":-1,"footprintTargetBytes":1})",
                             R"({"series":[],"footprintBytes":18446744073709551616,"footprintTargetBytes":1})",
                             R"({"series":[]})", R"({"series":[{"name":"s"}],"footprintTargetBytes":1})"}) {
        EXPECT_THROW(fromWire<CLIStatsResult>(text), DecodingError) << text;
    }
}

TEST(CLIMenuMapResultTest, RoundTripsWithEveryKey) {
    expectRoundTrip(CLIMenuMapResult{.mappedCommands = 1800, .totalCommands = 2400, .builtAt = "2025-03-01T14:05:09Z"});
    EXPECT_THROW(fromWire<CLIMenuMapResult>(R"({"mappedCommands":1,"totalCommands":2})"), DecodingError);
}

}  // namespace
}  // namespace vexmoor
