#include "PaletteCore/Persistence/Settings.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vexmoor {
namespace {

Settings read(std::string_view text, AppVariant variant = AppVariant::development) {
    return Settings::decode(parseJSONText(text), variant);
}

TEST(SettingsTest, MissingMembersKeepTheirDefaults) {
    EXPECT_EQ(read("{}"), Settings::defaults(AppVariant::development));
    EXPECT_EQ(read(R"({"schema":1})"), Settings::defaults(AppVariant::development));
    Settings rows = Settings::defaults(AppVariant::development);
    rows.palette.rows = 12;
    EXPECT_EQ(read(R"({"palette":{"rows":12}})"), rows);
    const auto emptyNested = read(R"({"toasts":{},"plugins":{},"learning":{},"script":{},"runAgainHotkey":null})");
    EXPECT_EQ(emptyNested, Settings::defaults(AppVariant::development));
}

TEST(SettingsTest, DefaultHotkeysFollowTheVariant) {
    EXPECT_EQ(read("{}", AppVariant::development).hotkey, (KeyCombo{35, {13}}));
    EXPECT_EQ(read("{}", AppVariant::release).hotkey, (KeyCombo{35, {12}}));
    for (auto variant : allCases<AppVariant>()) EXPECT_EQ(read("{}", variant).stopHotkey, (KeyCombo{47, {8}}));
    EXPECT_EQ(Settings().hotkey, defaultHotkey(currentAppVariant()));
}

TEST(SettingsTest, WrongContentFailsTheWholeDocument) {
    for (const char* bad : {
             R"({"palette":{"theme":"Dark"}})",
             R"({"palette":{"positions":{"screen":{"x":1}}}})",
             R"({"palette":{"rows":9.5}})",
             R"({"palette":{"width":"wide"}})",
             R"({"palette":{"rows":9223372036854775808}})",
             R"({"hotkeyScope":"always"})",
             R"({"plugins":{"defaultTarget":"last"}})",
             R"({"hotkey":{"keyCode":70000,"modifiers":0}})",
             R"({"quickActions":[{"id":"x"}]})",
             R"({"toasts":true})",
         }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(read(bad), DecodingError);
    }
}

TEST(SettingsTest, WritesEveryMemberAndRoundTrips) {
    const Json json = toJSON(Settings::defaults(AppVariant::release));
    EXPECT_EQ(json["schema"], 1);
    EXPECT_FALSE(json.contains("runAgainHotkey"));
    EXPECT_EQ(json["quickActions"], Json::array());
    EXPECT_EQ(json["palette"]["positions"], Json::object());
    EXPECT_EQ(json["palette"].size(), 9u);

    Settings odd = Settings::defaults(AppVariant::release);
    odd.palette.rows = 0;
    odd.palette.width = -5;
    odd.palette.commandPrefixes = {};
    odd.palette.positions["A-B"] = {.x = 10.5, .y = -3};
    odd.runAgainHotkey = KeyCombo{1, {8}};
    odd.quickActions.push_back({.id = UUID::random(), .hotkey = {2, {1}}, .action = QuickAction::OpenWithText{"eq"}});
    odd.palette.theme = Settings::Theme::dark;
    EXPECT_EQ(Settings::decode(parseJSONText(encodeJSONText(odd, {.pretty = true})), AppVariant::release), odd);
    Json withExtra = toJSON(odd);
    withExtra["future"] = 1;
    withExtra["palette"]["future"] = 2;
    EXPECT_EQ(toJSON(Settings::decode(withExtra, AppVariant::release)), toJSON(odd));
}

TEST(SettingsTest, NaNPositionCannotBeSaved) {
    Settings s;
    s.palette.positions["screen"] = {.x = std::nan(""), .y = 0};
    EXPECT_THROW(toJSON(s), EncodingError);
}

}  // namespace
}  // namespace vexmoor

#include "PaletteCore/Persistence/DocumentStore.hpp"
#include "PaletteCore/Persistence/Library.hpp"
#include "support/TestSupport.hpp"

namespace vexmoor {
namespace {

TEST(UserDocumentStoreTest, WrongContentIsMovedAsideAndDefaultsUsed) {
    test::TempDir dir;
    const auto url = dir / "settings.json";
    test::writeFile(url, R"({"schema":1,"palette":{"theme":"Dark"}})");
    DocumentStore<Settings> store(url);
    EXPECT_EQ(store.outcome(), DocumentLoadOutcome::recoveredFromCorrupt(dir / "settings.json.corrupt"));
    EXPECT_EQ(store.document(), Settings::empty());
    store.document().palette.rows = 4;
    store.save();
    EXPECT_EQ(DocumentStore<Settings>(url).document().palette.rows, 4);

    const auto library = dir / "library.json";
    test::writeFile(library, R"({"schema":1,"favorites":["Category:Edit"]})");
    DocumentStore<Library> libraryStore(library);
    EXPECT_FALSE(libraryStore.isReadOnly());
    EXPECT_TRUE(std::filesystem::exists(dir / "library.json.corrupt"));
}

}  // namespace
}  // namespace vexmoor
