/*
 * Tests the command and plugin model types. It checks how a command's kind follows its exact
 * category text, and how CommandKey orders, compares and hashes under Unicode canonical
 * equivalence. It also covers strict JSON decoding of commands and plugins, upper-casing of plugin
 * uids, and detection of instrument plugins.
 */
#include "PaletteCore/Model/Command.hpp"
#include "PaletteCore/Model/Plugin.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

// Only the four exact category texts map to special kinds. Any change of case, a trailing space or
// an empty category falls back to CommandKind::command.
TEST(CommandKindTest, DerivedFromTheExactCategory) {
    const std::vector<std::pair<std::string, CommandKind>> cases = {
        {"Macro", CommandKind::cubaseMacro},
        {"Process Logical Preset", CommandKind::logicalPreset},
        {"Process Project Logical Editor", CommandKind::projectLogicalPreset},
        {"Process Plug-in", CommandKind::processPlugin},
        {"macro", CommandKind::command},
        {"Process Plug-In", CommandKind::command},
        {"Macro ", CommandKind::command},
        {"", CommandKind::command},
    };
    for (const auto& [category, kind] : cases) {
        SCOPED_TRACE(category);
        EXPECT_EQ(commandKind(category), kind);
        // Command::make derives its kind from the category in its CommandKey argument by the same
        // rule.
        EXPECT_EQ(Command::make(1, {category, "x"}, "x", {}).kind, kind);
    }
}

// Category is compared first, then name by code point. So "Undo" sorts before "redo", since
// upper-case letters come before lower-case ones.
TEST(CommandKeyTest, OrdersByCategoryThenCodePoints) {
    EXPECT_LT((CommandKey{"Edit", "Undo"}), (CommandKey{"Edit", "redo"}));
    EXPECT_LT((CommandKey{"Edit", "Z"}), (CommandKey{"File", "A"}));
    EXPECT_FALSE((CommandKey{"Edit", "Undo"}) < (CommandKey{"Edit", "Undo"}));
    // "é" precomposed and decomposed are one text.
    EXPECT_EQ((CommandKey{"Edit", "caf\u00e9"}), (CommandKey{"Edit", "cafe\u0301"}));
    // The hash must agree with equality so that canonically equal keys meet in the same bucket of
    // an unordered container.
    EXPECT_EQ(std::hash<CommandKey>{}({"Edit", "caf\u00e9"}), std::hash<CommandKey>{}({"Edit", "cafe\u0301"}));
    // qualified joins category and name with "/" and escapes nothing, so a slash inside the name
    // stays as it is.
    EXPECT_EQ((CommandKey{"Edit", "Open/Close"}).qualified(), "Edit/Open/Close");
}

// Decoding takes the stored kind instead of recomputing it. Category "Edit" would give command,
// but processPlugin is kept, and encoding gives back the same JSON.
TEST(CommandTest, JSONKeepsTheStoredKind) {
    const auto json = parseJSONText(
        R"({"id":7,"key":{"category":"Edit","name":"Undo"},"title":"Undo","keys":["Command+Z"],"kind":"processPlugin"})");
    const auto command = fromJSON<Command>(json);
    EXPECT_EQ(command.kind, CommandKind::processPlugin);
    EXPECT_EQ(command.keys, std::vector<std::string>{"Command+Z"});
    EXPECT_EQ(toJSON(command), json);
}

// Each of the five keys is required. A kind string outside the enum's raw values also fails.
TEST(CommandTest, JSONRequiresEveryKey) {
    const Json full = toJSON(Command::make(1, {"Edit", "Undo"}, "Undo", {}));
    for (const char* key : {"id", "key", "title", "keys", "kind"}) {
        SCOPED_TRACE(key);
        Json partial = full;
        partial.erase(key);
        EXPECT_THROW(fromJSON<Command>(partial), DecodingError);
    }
    Json wrongKind = full;
    wrongKind["kind"] = "plugin";
    EXPECT_THROW(fromJSON<Command>(wrongKind), DecodingError);
}

// make upper-cases the uid with full case mapping, so "ß" becomes "SS" and the two plugins are
// equal. Decoding keeps "abc" as written, so it differs from make("abc"), whose uid becomes "ABC".
TEST(PluginTest, MakingUpperCasesTheUidButReadingDoesNot) {
    const auto lower = Plugin::make("abc\u00df", "Reverb", "Acme", {}, PluginFormat::vst3);
    const auto upper = Plugin::make("ABCSS", "Reverb", "Acme", {}, PluginFormat::vst3);
    EXPECT_EQ(lower.uid, "ABCSS");
    EXPECT_EQ(lower, upper);
    const auto read = fromJSON<Plugin>(parseJSONText(
        R"({"uid":"abc","name":"Reverb","vendor":"Acme","subCategories":[],"format":"vst3","collections":[]})"));
    EXPECT_EQ(read.uid, "abc");
    EXPECT_NE(read, Plugin::make("abc", "Reverb", "Acme", {}, PluginFormat::vst3));
}

// Entries are matched whole: "Instruments" contains the word but does not count, and an empty list
// is never an instrument.
TEST(PluginTest, IsInstrument) {
    const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
        {{"Fx", "instrument"}, true},
        {{"CONTENTPLAYER"}, true},
        {{"Instruments"}, false},
        {{"Fx", "Delay"}, false},
        {{}, false},
    };
    for (const auto& [subCategories, expected] : cases) {
        Plugin p{.uid = "X", .subCategories = subCategories};
        EXPECT_EQ(p.isInstrument(), expected) << testing::PrintToString(subCategories);
    }
}

// Encoding leaves out an absent version. Decoding reads null as absent, and format must be one of
// the known raw values, so "au" fails.
TEST(PluginTest, VersionIsOptionalInJSON) {
    Plugin p = Plugin::make("X", "n", "v", {"Fx"}, PluginFormat::vst2);
    Json json = toJSON(p);
    EXPECT_FALSE(json.contains("version"));
    EXPECT_EQ(json["format"], "vst2");
    json["version"] = nullptr;
    EXPECT_EQ(fromJSON<Plugin>(json).version, std::nullopt);
    json["version"] = "1.2";
    EXPECT_EQ(fromJSON<Plugin>(json).version, "1.2");
    json["format"] = "au";
    EXPECT_THROW(fromJSON<Plugin>(json), DecodingError);
}

}  // namespace
}  // namespace vexmoor
