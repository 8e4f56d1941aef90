#include "PaletteCore/Persistence/JSONLinesLog.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Persistence/Profile.hpp"
#include "PaletteCore/Persistence/SchemaJSON.hpp"
#include "PaletteCore/Persistence/UserDocuments.hpp"

#include "PersistenceTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

const UUID kId = *UUID::parse("3F2504E0-4F89-11D3-9A0C-0305E82C3301");

Profile sampleProfile() {
    Profile p;
    p.settings.palette.rows = 12;
    p.library.favorites = {ItemRef::command("Edit", "Undo")};
    p.library.aliases[ItemRef::plugin("AB")] = {"verb"};
    p.macros = {UserMacro{.id = kId, .name = "m", .steps = {MacroStep::wait(5)}}};
    p.chains = {PluginChain{.id = kId, .name = "c", .uids = {"AB", "AB"}}};
    return p;
}

std::string eventLine(int i) { return R"({"item":"cmd:Edit/Undo","seq":)" + std::to_string(i) + "}"; }

void writeLog(const fs::path& url, int count) {
    JSONLinesLog log(url, 1000000);
    std::vector<JSONValue> events;
    for (int i = 0; i < count; ++i) events.push_back(decodeJSONText<JSONValue>(eventLine(i)));
    log.replaceAll(events);
}

TEST(ProfileTest, EncodesAndDecodes) {
    const Profile without = sampleProfile();
    const std::string text = without.encoded();
    EXPECT_EQ(text.back(), '\n');
    const Json json = parseJSONText(text);
    EXPECT_EQ(json["schema"], 1);
    EXPECT_FALSE(json.contains("usageEvents"));
    EXPECT_EQ(json["settings"]["schema"], 1);
    EXPECT_EQ(Profile::decode(text), without);

    Profile with = without;
    with.usageEvents = std::vector<JSONValue>{JSONValue::object({{"x", 1}}), JSONValue("anything")};
    EXPECT_EQ(Profile::decode(with.encoded()), with);
}

TEST(ProfileTest, DecodingFailures) {
    struct Case {
        const char* name;
        const char* data;
    };
    for (const auto& c : std::vector<Case>{{"array", "[1]"}, {"text schema", R"({"schema":"1"})"}, {"not JSON", "{"}}) {
        SCOPED_TRACE(c.name);
        try {
            Profile::decode(c.data);
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.description(), "Not a profile");
            EXPECT_EQ(e.codingPath(), "");
        }
    }
    try {
        Profile::decode("{}");
        ADD_FAILURE() << "decoded";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::keyNotFound);
    }
    Json zero = parseJSONText(sampleProfile().encoded());
    zero["schema"] = 0;
    EXPECT_EQ(Profile::decode(writeJSONText(zero)), sampleProfile());
}

TEST(ProfileTest, LoadKeepsTheLastUsageEvents) {
    TempDir dir;
    const AppPaths paths{dir.path()};
    EXPECT_EQ(Profile::load(paths, false, 20000).usageEvents, std::nullopt);
    EXPECT_EQ(Profile::load(paths, true, 20000).usageEvents, std::vector<JSONValue>{});

    writeLog(paths.usageEvents(), 250);
    const auto events = *Profile::load(paths, true, 200).usageEvents;
    ASSERT_EQ(events.size(), 200u);
    EXPECT_EQ(events.front(), decodeJSONText<JSONValue>(eventLine(50)));
    EXPECT_EQ(events.back(), decodeJSONText<JSONValue>(eventLine(249)));
}

TEST(ProfileTest, InstallWritesEveryDocumentAndTheUsage) {
    TempDir dir;
    const AppPaths paths{dir.path()};
    writeFile(paths.usageSnapshot(), "{}");
    writeFile(paths.settings(), "not json");  // corrupt: moved aside, then replaced

    Profile profile = sampleProfile();
    std::vector<JSONValue> events;
    for (int i = 0; i < 250; ++i) events.push_back(decodeJSONText<JSONValue>(eventLine(i)));
    profile.usageEvents = events;
    profile.install(paths, 200);

    EXPECT_FALSE(fs::exists(paths.usageSnapshot()));
    EXPECT_EQ(Profile::load(paths, true, 1000), [&] {
        Profile expected = profile;
        expected.usageEvents = std::vector<JSONValue>(events.end() - 200, events.end());
        return expected;
    }());
    for (const auto& url : {paths.settings(), paths.library(), paths.macros(), paths.chains()}) {
        SCOPED_TRACE(url.filename().string());
        const std::string text = readFile(url);
        EXPECT_EQ(text.back(), '\n');
        EXPECT_NE(text.find("\n  "), std::string::npos);  // pretty-printed
        EXPECT_EQ(test::modeOf(url), 0600u);
    }
}

TEST(ProfileTest, InstallWithoutUsageLeavesUsageFilesAlone) {
    TempDir dir;
    const AppPaths paths{dir.path()};
    writeLog(paths.usageEvents(), 3);
    writeFile(paths.usageSnapshot(), "{\"snapshot\":1}");
    const std::string log = readFile(paths.usageEvents());
    sampleProfile().install(paths, 20000);
    EXPECT_EQ(readFile(paths.usageEvents()), log);
    EXPECT_EQ(readFile(paths.usageSnapshot()), "{\"snapshot\":1}");

    Profile empty = sampleProfile();
    empty.usageEvents = std::vector<JSONValue>{};
    empty.install(paths, 20000);
    EXPECT_EQ(JSONLinesLog(paths.usageEvents(), 20000).lines().size(), 0u);
    EXPECT_TRUE(fs::exists(paths.usageEvents()));
    EXPECT_FALSE(fs::exists(paths.usageSnapshot()));
}

TEST(ProfileTest, InstallRefusesReadOnlyTargetsBeforeWriting) {
    TempDir dir;
    const AppPaths paths{dir.path()};
    writeFile(paths.settings(), R"({"schema":1,"palette":{"rows":3}})");
    writeFile(paths.library(), R"({"schema":2})");
    const std::string settingsBefore = readFile(paths.settings());
    EXPECT_EQ(test::readOnlyPathOf([&] { sampleProfile().install(paths, 20000); }), paths.library().string());
    EXPECT_EQ(readFile(paths.settings()), settingsBefore);

    TempDir logDir;
    const AppPaths logPaths{logDir.path()};
    writeFile(logPaths.usageEvents(), "{\"schema\":2}\n");
    sampleProfile().install(logPaths, 20000);  // no usage carried: fine
    Profile withUsage = sampleProfile();
    withUsage.usageEvents = std::vector<JSONValue>{};
    EXPECT_EQ(test::readOnlyPathOf([&] { withUsage.install(logPaths, 20000); }), logPaths.usageEvents().string());
}

}  // namespace
}  // namespace vexmoor
