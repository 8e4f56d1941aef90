/*
 * Tests a JSON-file settings store and the preferences built on it: the app language, the language
 * in effect given the environment, the menu bar icon's visibility and the folder a profile chooser
 * opens in. File-backed tests either reopen the store over the same path or parse the file, so
 * they check what reached disk and not just memory. MemoryDefaults stands in for the store, so
 * preference tests can plant raw values of any JSON type, including wrong ones. A FailingWriter
 * passed to JSONFileDefaults makes writes fail without changing file modes. TempHome puts the
 * resolved config paths under a temporary home.
 */
#include "PaletteCore/Persistence/AppDefaults.hpp"
#include "Vexmoor/Settings/UserPreferences.hpp"

#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "kit/FailingWriter.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <optional>
#include <string>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::TempHome;
using test::writeFile;

class JSONFileDefaultsTest : public ::testing::Test {
protected:
    TempDir dir;
    // The file sits inside a folder that does not exist yet, so the first write must create that
    // folder as well.
    fs::path file = dir / "Vexmoor" / "defaults.json";
    // Members initialise in declaration order, so dir exists before file is built from it, and
    // file exists before defaults uses it.
    JSONFileDefaults defaults{file};
};

TEST_F(JSONFileDefaultsTest, KeepsEveryValueTypeExactlyAcrossInstances) {
    // The values pair lookalikes, such as the text "true" against the boolean true, 1 against 1.5,
    // and an empty list against a full one. A store that turned text into booleans or integers
    // into reals would fail here.
    const Json values[] = {Json::array({"en"}), Json::array(), Json(false), Json(true), Json("true"),
                           Json(1), Json(1.5), Json::object({{"x", 1}})};
    for (const Json& value : values) {
        SCOPED_TRACE(writeJSONText(value));
        defaults.set("key", value);
        // A fresh store over the same file: nothing is answered from memory.
        const Json read = JSONFileDefaults(file).value("key");
        EXPECT_EQ(read, value);
        // JSON keeps booleans, texts, lists, integers and reals apart; the
        // sign of an integer's storage type is not part of its value.
        const auto kind = [](const Json& json) {
            // An integer read back from text can come back unsigned while Json(1) is signed. Both
            // map to number_integer, while 1.5 keeps number_float, so only a real change of kind
            // fails.
            return json.is_number_integer() ? Json::value_t::number_integer : json.type();
        };
        EXPECT_EQ(kind(read), kind(value));
    }
}

TEST_F(JSONFileDefaultsTest, NullRemovesTheKeyAndKeepsTheOthers) {
    defaults.set("a", Json(true));
    defaults.set("b", Json::array({"es"}));
    // Setting null is how a key is removed, as the later checks show.
    defaults.set("a", Json());
    EXPECT_TRUE(defaults.value("a").is_null());
    EXPECT_EQ(defaults.value("b"), Json::array({"es"}));
    // Parsing the file shows that "a" is gone from disk rather than stored as null.
    EXPECT_EQ(parseJSONText(readFile(file)), Json::parse(R"({"b": ["es"]})"));
}

TEST_F(JSONFileDefaultsTest, MissingFileReadsEmptyAndTheFirstWriteMakesItPrivate) {
    EXPECT_TRUE(defaults.value("showMenuBarIcon").is_null());
    // Reading a missing key must not create the file.
    EXPECT_FALSE(fs::exists(file));
    defaults.set("showMenuBarIcon", Json(false));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The 0777 mask keeps only the permission bits, so 0600 means the owner may read and write and
    // nobody else has any access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(JSONFileDefaultsTest, DamagedFileReadsAsEmptyAndIsReplacedOnWrite) {
    // The cases are empty text, truncated JSON, valid JSON whose top level is a list or a text,
    // and bytes that are not valid UTF-8. Every one of them must read as an empty store.
    const std::string damaged[] = {"", "{\"showMenuBarIcon\": fal", "[false]", "\"text\"", "\xff\xfe{}"};
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        // This is needed on the first pass, because the fixture creates no folders. On later
        // passes it does nothing.
        fs::create_directories(file.parent_path());
        writeFile(file, text);
        EXPECT_TRUE(defaults.value("showMenuBarIcon").is_null());
        defaults.set("AppleLanguages", Json::array({"en"}));
        // Nothing from the damaged text survives, so the file holds only the key just set. Each
        // pass then overwrites it with fresh damage.
        EXPECT_EQ(parseJSONText(readFile(file)), Json::parse(R"({"AppleLanguages": ["en"]})"));
    }
}

TEST_F(JSONFileDefaultsTest, FailedWriteThrowsAndKeepsTheOldFile) {
    // Refused through the writer, not through modes: CI runs as root.
    test::FailingWriter writer;
    JSONFileDefaults refused(file, writer.writer());
    // This first write goes through the writer before any refusal, so the file exists and holds
    // true.
    refused.set("showMenuBarIcon", Json(true));
    const std::string before = readFile(file);
    writer.refuse(file.parent_path());
    EXPECT_THROW(refused.set("showMenuBarIcon", Json(false)), PersistenceError);
    EXPECT_EQ(readFile(file), before);
    // The store's own answer also stays true, so a failed set leaves the new value visible
    // nowhere.
    EXPECT_EQ(refused.value("showMenuBarIcon"), Json(true));
    // Each of the two set calls made exactly one write attempt, the successful one and the refused
    // one.
    EXPECT_EQ(writer.attempts().size(), 2u);
}

TEST_F(JSONFileDefaultsTest, WriteOverAFolderThrowsAndReadsAsEmpty) {
    // A non-empty folder stands at the file's path, so the write cannot replace it.
    fs::create_directories(file / "child");
    EXPECT_THROW(defaults.set("showMenuBarIcon", Json(false)), PersistenceError);
    EXPECT_TRUE(defaults.value("showMenuBarIcon").is_null());
    // The failed write leaves the folder and its contents in place.
    EXPECT_TRUE(fs::is_directory(file / "child"));
}

TEST(JSONFileDefaultsPathTest, EachVariantHasItsFileUnderTheConfigHome) {
    TempHome home;
    EXPECT_EQ(JSONFileDefaults::standardFile(AppVariant::release), home.configHome() / "Vexmoor" / "defaults.json");
    // The release and development variants get separate folders, so their settings never mix.
    EXPECT_EQ(JSONFileDefaults::standardFile(AppVariant::development),
              home.configHome() / "VexmoorDev" / "defaults.json");
    // A relative XDG_CONFIG_HOME is ignored.
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(JSONFileDefaults::standardFile(AppVariant::release),
              home.home() / ".config" / "Vexmoor" / "defaults.json");
}

// A store in memory, counting writes.
class MemoryDefaults final : public AppDefaults {
public:
    Json stored = Json::object();
    int writes = 0;

    // A missing key answers a null Json, the same answer the file store gives for a missing key.
    Json value(std::string_view key) const override {
        const auto found = stored.find(key);
        return found == stored.end() ? Json() : *found;
    }
    void set(std::string_view key, const Json& value) override {
        // Every call counts, including removals and repeats of the same value, so tests can see
        // that a write happened.
        ++writes;
        if (value.is_null())
            stored.erase(std::string(key));
        else
            stored[std::string(key)] = value;
    }
};

TEST(LanguagePreferenceTest, ReadsOnlyTheFirstEntryOfAListOfTexts) {
    // Only the first element decides, and it is matched by its language prefix, so "en-GB" and
    // "es-ES" both count. The match is case-sensitive, so "EN" gives system. An unsupported first
    // entry gives system even when a later one is supported, and a list holding anything but
    // texts, such as ["es", 1], also gives system.
    struct Case {
        std::optional<Json> stored;
        AppLanguage expected;
    } cases[] = {
        {std::nullopt, AppLanguage::system},
        {Json::array({"es-ES", "en"}), AppLanguage::spanish},
        {Json::array({"en-GB"}), AppLanguage::english},
        {Json::array({"en", "es"}), AppLanguage::english},
        {Json::array({"fr"}), AppLanguage::system},
        {Json::array({"fr", "es"}), AppLanguage::system},
        {Json::array(), AppLanguage::system},
        {Json("es"), AppLanguage::system},
        {Json::array({"EN"}), AppLanguage::system},
        {Json::array({"es", 1}), AppLanguage::system},
        {Json::array({Json::array({"es"})}), AppLanguage::system},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? writeJSONText(*c.stored) : "absent");
        MemoryDefaults defaults;
        if (c.stored) defaults.stored["AppleLanguages"] = *c.stored;
        EXPECT_EQ(LanguagePreference{&defaults}.read(), c.expected);
    }
}

// Choosing system removes the key; the null Json in the cases stands for "absent".
TEST(LanguagePreferenceTest, WriteStoresAOneElementListOrRemovesTheKey) {
    TempDir dir;
    JSONFileDefaults defaults(dir / "defaults.json");
    const LanguagePreference preference{&defaults};
    struct Case {
        AppLanguage language;
        Json stored;
    } cases[] = {
        {AppLanguage::english, Json::array({"en"})},
        {AppLanguage::spanish, Json::array({"es"})},
        {AppLanguage::system, Json()},
    };
    // The cases run in order against one store, so the system case removes the Spanish entry
    // written just before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.language));
        preference.write(c.language);
        EXPECT_EQ(defaults.value("AppleLanguages"), c.stored);
        EXPECT_EQ(preference.read(), c.language);
    }
    // After the final system case the key is absent from the file itself, not stored as null.
    EXPECT_FALSE(parseJSONText(readFile(defaults.file())).contains("AppleLanguages"));
}

TEST(LanguagePreferenceTest, AtLaunchKeepsTheLanguageTheProcessStartedWith) {
    TempHome home;
    // No other test touches the shared store, so it is made here, inside
    // the temporary home.
    const LanguagePreference preference{&JSONFileDefaults::shared()};
    ASSERT_EQ(JSONFileDefaults::shared().file(), JSONFileDefaults::standardFile(currentAppVariant()));
    // The shared store resolves its file under the temporary home, so the writes below stay out of
    // the real config folder.
    ASSERT_EQ(JSONFileDefaults::shared().file().parent_path().parent_path(), home.configHome());
    preference.write(AppLanguage::spanish);
    EXPECT_EQ(LanguagePreference::atLaunch(), AppLanguage::spanish);
    preference.write(AppLanguage::english);
    EXPECT_EQ(preference.read(), AppLanguage::english);
    // Although English is now stored, atLaunch still answers Spanish, so it keeps its first answer
    // for the rest of the process.
    EXPECT_EQ(LanguagePreference::atLaunch(), AppLanguage::spanish);
}

TEST(LanguagePreferenceTest, RawValuesAreTheOnlyIdentities) {
    EXPECT_EQ(appLanguage("system"), AppLanguage::system);
    EXPECT_EQ(appLanguage("en"), AppLanguage::english);
    EXPECT_EQ(appLanguage("es"), AppLanguage::spanish);
    // Unlike the stored language list, raw values must match exactly, so region and case variants
    // are rejected.
    for (const char* other : {"", "EN", "en-GB", "english", "fr"}) EXPECT_EQ(appLanguage(other), std::nullopt) << other;
}

TEST(EffectiveLanguageTest, SystemChoiceFollowsLanguageThenLang) {
    struct Case {
        AppLanguage choice;
        std::optional<std::string_view> language;
        std::optional<std::string_view> lang;
        AppLanguage expected;
    } cases[] = {
        // An explicit choice ignores the environment.
        {AppLanguage::english, "es", "es_ES.UTF-8", AppLanguage::english},
        {AppLanguage::spanish, std::nullopt, "en_US.UTF-8", AppLanguage::spanish},
        {AppLanguage::system, std::nullopt, "es_ES.UTF-8", AppLanguage::spanish},
        {AppLanguage::system, std::nullopt, "en_GB.UTF-8", AppLanguage::english},
        // The first supported entry of LANGUAGE wins over LANG.
        {AppLanguage::system, "fr:es:en", "en_US.UTF-8", AppLanguage::spanish},
        {AppLanguage::system, "en_GB:es", "es_ES.UTF-8", AppLanguage::english},
        // Nothing supported in LANGUAGE falls through to LANG.
        {AppLanguage::system, "fr:de", "es_MX.UTF-8", AppLanguage::spanish},
        {AppLanguage::system, "", "es_ES.UTF-8", AppLanguage::spanish},
        {AppLanguage::system, "::", "es_ES.UTF-8", AppLanguage::spanish},
        // Nothing decides: English.
        {AppLanguage::system, std::nullopt, std::nullopt, AppLanguage::english},
        {AppLanguage::system, std::nullopt, "C", AppLanguage::english},
        {AppLanguage::system, "de", "fr_FR.UTF-8", AppLanguage::english},
    };
    // LANGUAGE is a colon-separated list read left to right, and empty entries are skipped. For
    // "fr:es:en", fr is unsupported and es is chosen before en is reached. A LANG of "C" names no
    // supported language, so the default applies.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(toString(c.choice)) + " LANGUAGE=" + std::string(c.language.value_or("<unset>")) +
                     " LANG=" + std::string(c.lang.value_or("<unset>")));
        EXPECT_EQ(effectiveLanguage(c.choice, c.language, c.lang), c.expected);
    }
}

TEST(MenuBarIconPreferenceTest, OnlyAStoredBooleanHidesTheIcon) {
    struct Case {
        std::optional<Json> stored;
        bool visible;
    } cases[] = {
        {std::nullopt, true}, {Json(false), false}, {Json(true), true},
        {Json("false"), true}, {Json(0), true},     {Json::array({false}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? writeJSONText(*c.stored) : "absent");
        MemoryDefaults defaults;
        if (c.stored) defaults.stored["showMenuBarIcon"] = *c.stored;
        // An empty callback is enough here, because isVisible only reads.
        const MenuBarIconPreference preference{&defaults, {}};
        EXPECT_EQ(preference.isVisible(), c.visible);
    }
}

TEST(MenuBarIconPreferenceTest, EachWriteStoresABooleanThenNotifiesOnce) {
    MemoryDefaults defaults;
    std::vector<Json> seen;
    // The callback reads the store itself, so it records the value stored at the moment it is
    // notified.
    const MenuBarIconPreference preference{&defaults, [&] { seen.push_back(defaults.value("showMenuBarIcon")); }};
    preference.setVisible(false);
    preference.setVisible(false);
    preference.setVisible(true);
    // The notification comes after the store, so an observer reads the new value.
    EXPECT_EQ(seen, (std::vector<Json>{Json(false), Json(false), Json(true)}));
    // Setting false twice writes and notifies both times; repeats are not skipped.
    EXPECT_EQ(defaults.writes, 3);
    EXPECT_TRUE(preference.isVisible());
}

// The choosers open where the last profile was, as long as that is still a
// folder, else in the home folder; the app's working folder never counts.
TEST(ProfileFolderPreferenceTest, OpensWhereTheLastProfileWasWhileThatFolderIsThere) {
    const TempDir dir;
    const fs::path home = dir / "home";
    const fs::path profiles = dir / "Profiles";
    fs::create_directories(home);
    fs::create_directories(profiles);
    // This plain file serves the case where a file stands at the remembered path.
    writeFile(dir / "a file", "");
    struct Case {
        const char* name;
        std::optional<Json> stored;
        fs::path opens;
    } cases[] = {
        {"first opening", std::nullopt, home},
        {"the folder remembered", Json(profiles.string()), profiles},
        {"a folder gone since", Json((dir / "Gone").string()), home},
        {"a file where the folder was", Json((dir / "a file").string()), home},
        {"a relative path", Json("Profiles"), home},
        {"not a text", Json::array({profiles.string()}), home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDefaults defaults;
        if (c.stored) defaults.stored["profileFolder"] = *c.stored;
        // startFolder is given its fallback folder rather than finding one itself. A missing,
        // vanished, non-folder, relative or non-text value all fall back to it.
        EXPECT_EQ(ProfileFolderPreference{&defaults}.startFolder(home), c.opens);
    }
}

TEST(ProfileFolderPreferenceTest, RemembersTheFolderOfTheChosenFileAcrossLaunches) {
    const TempDir dir;
    const fs::path file = dir / "Vexmoor" / "defaults.json";
    fs::create_directories(dir / "Profiles");
    JSONFileDefaults defaults(file);
    // remember stores the folder of the chosen file, so Profiles/Vexmoor Profile.json is
    // remembered as Profiles.
    ProfileFolderPreference{&defaults}.remember(dir / "Profiles" / "Vexmoor Profile.json");
    // Another launch reads the file afresh.
    JSONFileDefaults next(file);
    EXPECT_EQ(ProfileFolderPreference{&next}.startFolder(dir / "home"), dir / "Profiles");

    // A store that refuses the write keeps what it had; the choice goes on.
    test::FailingWriter writer;
    // This store uses the same file as above, so it starts with Profiles remembered.
    JSONFileDefaults refused(file, writer.writer());
    writer.refuse(file.parent_path());
    fs::create_directories(dir / "Elsewhere");
    // A refused write makes set throw, as an earlier test shows, yet remember lets no error
    // escape. startFolder therefore still answers the folder stored before.
    EXPECT_NO_THROW(ProfileFolderPreference{&refused}.remember(dir / "Elsewhere" / "p.json"));
    EXPECT_EQ(ProfileFolderPreference{&refused}.startFolder(dir / "home"), dir / "Profiles");
}

}  // namespace
}  // namespace vexmoor
