#include "PaletteCore/Catalog/CatalogFingerprint.hpp"
#include "PaletteCore/Script/ScriptGenerator.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace vexmoor {
namespace {

using Failure = ScriptGenerator::Failure;
using Options = ScriptGenerator::Options;

const std::string minimalTemplate = "var PROTO = 2\nvar SCRIPT_REV = 3\nvar CONFIG =\n/*@CONFIG@*/null\n";
const std::string hash = "1234abcd";

Command generatorCommand(std::int64_t id, std::string category, std::string name) {
    return Command{.id = id, .key = {std::move(category), std::move(name)}};
}

struct Input {
    std::string templateText = minimalTemplate;
    std::vector<Command> commands;
    std::unordered_set<std::int64_t> hidden;
    std::vector<std::int64_t> hot;
    std::string catalogHash = hash;
    AppVariant variant = AppVariant::release;
    Options options;
};

ScriptGenerator::Script generate(const Input& in) {
    return ScriptGenerator::generate(in.templateText, in.commands, in.hidden, in.hot, in.catalogHash, in.variant,
                                     in.options);
}

std::optional<Failure> failureOf(const Input& in) {
    try {
        generate(in);
    } catch (const Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

TEST(ScriptGeneratorTest, TemplateChecksInTheirOrder) {
    const std::string once = "the template must contain /*@CONFIG@*/null exactly once";
    const std::string proto = "the template does not declare PROTO = 2";
    const std::string revision = "the template does not declare SCRIPT_REV = 3";
    struct Row {
        const char* name;
        std::string templateText;
        std::optional<std::string> failure;
    };
    const std::vector<Row> rows = {
        {"minimal", minimalTemplate, std::nullopt},
        {"placeholder twice, before the PROTO check", "/*@CONFIG@*/null /*@CONFIG@*/null", once},
        {"no placeholder", "var PROTO = 2\nvar SCRIPT_REV = 3\nvar CONFIG = null\n", once},
        {"PROTO with a semicolon", "var PROTO = 2;\nvar SCRIPT_REV = 3\n/*@CONFIG@*/null", proto},
        {"PROTO indented", "  var PROTO = 2\nvar SCRIPT_REV = 3\n/*@CONFIG@*/null", proto},
        {"PROTO inside a longer line", "// var PROTO = 2\nvar SCRIPT_REV = 3\n/*@CONFIG@*/null", proto},
        {"another protocol", "var PROTO = 3\nvar SCRIPT_REV = 3\n/*@CONFIG@*/null", proto},
        {"no PROTO and no revision: PROTO first", "/*@CONFIG@*/null", proto},
        {"revision with a semicolon", "var PROTO = 2\nvar SCRIPT_REV = 3;\n/*@CONFIG@*/null", revision},
        {"older revision", "var PROTO = 2\nvar SCRIPT_REV = 2\n/*@CONFIG@*/null", revision},
        {"Windows line ends", "var PROTO = 2\r\nvar SCRIPT_REV = 3\r\n/*@CONFIG@*/null\r\n", std::nullopt},
        {"old Mac line ends", "var PROTO = 2\rvar SCRIPT_REV = 3\r/*@CONFIG@*/null", std::nullopt},
        {"Unicode line ends", "x\xE2\x80\xA8var PROTO = 2\xE2\x80\xA9var SCRIPT_REV = 3\xC2\x85/*@CONFIG@*/null",
         std::nullopt},
        {"vertical tab and form feed", "x\vvar PROTO = 2\fvar SCRIPT_REV = 3\v/*@CONFIG@*/null", std::nullopt},
        {"no final line end", "/*@CONFIG@*/null\nvar PROTO = 2\nvar SCRIPT_REV = 3", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A bad hash and a negative id as well: the template is checked first.
        const auto failure = failureOf({.templateText = row.templateText,
                                        .commands = {generatorCommand(-1, "Edit", "Undo")},
                                        .catalogHash = "nothex"});
        if (row.failure)
            EXPECT_EQ(failure, Failure::templateMismatch(*row.failure));
        else
            EXPECT_EQ(failure, Failure::invalidCatalogHash("nothex"));
    }
}

TEST(ScriptGeneratorTest, CatalogChecksInTheirOrder) {
    struct Row {
        const char* name;
        Input input;
        std::optional<Failure> failure;
    };
    const std::vector<Row> rows = {
        {"7-digit hash", {.catalogHash = "1234abc"}, Failure::invalidCatalogHash("1234abc")},
        {"9-digit hash", {.catalogHash = "1234abcde"}, Failure::invalidCatalogHash("1234abcde")},
        {"hash with a non-hex digit", {.catalogHash = "1234abcg"}, Failure::invalidCatalogHash("1234abcg")},
        {"hash before ids",
         {.commands = {generatorCommand(-1, "Edit", "Undo")}, .catalogHash = ""},
         Failure::invalidCatalogHash("")},
        {"negative id", {.commands = {generatorCommand(-1, "Edit", "Undo")}}, Failure::negativeCommandID(-1)},
        {"the first failure in catalog order",
         {.commands = {generatorCommand(3, "Edit", "Undo"), generatorCommand(3, "Edit", "Redo"),
                       generatorCommand(-2, "Edit", "Cut")}},
         Failure::duplicateCommandID(3)},
        {"duplicate id, even hidden",
         {.commands = {generatorCommand(0, "Edit", "Undo"), generatorCommand(0, "Edit", "Redo")}, .hidden = {0}},
         Failure::duplicateCommandID(0)},
        {"id above 8191", {.commands = {generatorCommand(9000, "Edit", "Undo")}}, Failure::catalogTooLarge(9000)},
        {"hidden id above 8191",
         {.commands = {generatorCommand(9000, "Edit", "Undo"), generatorCommand(8191, "Edit", "Redo")},
          .hidden = {9000}},
         std::nullopt},
        {"upper-case hash", {.catalogHash = "1234ABCD"}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(failureOf(row.input), row.failure);
    }
}

TEST(ScriptGeneratorTest, FailureTexts) {
    EXPECT_STREQ(Failure::catalogTooLarge(9000).what(), "catalogTooLarge(maxId: 9000)");
    EXPECT_STREQ(Failure::negativeCommandID(-1).what(), "negativeCommandID(-1)");
    EXPECT_STREQ(Failure::duplicateCommandID(0).what(), "duplicateCommandID(0)");
    EXPECT_STREQ(Failure::invalidCatalogHash("1234abc").what(), "invalidCatalogHash(\"1234abc\")");
    EXPECT_EQ(Failure::templateMismatch("the template does not declare PROTO = 2").description(),
              "templateMismatch(\"the template does not declare PROTO = 2\")");
}

TEST(ScriptGeneratorTest, ConfigurationBlockIsByteExact) {
    const auto script =
        generate({.commands = {generatorCommand(2, "Transport", "Start"), generatorCommand(0, "Edit", "Undo")},
                  .hot = {2},
                  .catalogHash = "1234ABCD"});
    const std::string hotHash = CatalogFingerprint::make({{2, {"Transport", "Start"}}});
    EXPECT_EQ(script.configJSON,
              "{\n"
              "\"hash\": \"1234abcd\",\n"
              "\"hotHash\": \"" +
                  hotHash +
                  "\",\n"
                  "\"bankSize\": 128,\n"
                  "\"slotViewers\": false,\n"
                  "\"deviceName\": \"Vexmoor\",\n"
                  "\"portName\": \"Vexmoor\",\n"
                  "\"hotIds\": [2],\n"
                  "\"commands\": [\n"
                  "[\"Edit\", \"Undo\"],\n"
                  "null,\n"
                  "[\"Transport\", \"Start\"]\n"
                  "]\n"
                  "}");
    EXPECT_EQ(script.text, "var PROTO = 2\nvar SCRIPT_REV = 3\nvar CONFIG =\n" + script.configJSON + "\n");
    EXPECT_EQ(script.hotFingerprint, hotHash);
    EXPECT_EQ(script.hotIDs, std::vector<std::int64_t>{2});
    EXPECT_EQ(script.maxId, 2);
    EXPECT_EQ(script.banks, std::vector<std::int64_t>{0});
    EXPECT_EQ(script.contextBindingCount, 11);
}

TEST(ScriptGeneratorTest, EmptyCatalogForTheDevelopmentBuild) {
    const auto script = generate({.commands = {generatorCommand(4, "Edit", "Undo")},
                                  .hidden = {4, 77},
                                  .hot = {4},
                                  .variant = AppVariant::development,
                                  .options = {.slotViewers = true}});
    EXPECT_EQ(script.configJSON,
              "{\n"
              "\"hash\": \"1234abcd\",\n"
              "\"hotHash\": \"5284bd36\",\n"
              "\"bankSize\": 128,\n"
              "\"slotViewers\": true,\n"
              "\"deviceName\": \"VexmoorDev\",\n"
              "\"portName\": \"Vexmoor Dev\",\n"
              "\"hotIds\": [],\n"
              "\"commands\": []\n"
              "}");
    EXPECT_EQ(script.maxId, -1);
    EXPECT_TRUE(script.banks.empty());
    EXPECT_TRUE(script.hotIDs.empty());
    EXPECT_EQ(script.contextBindingCount, 61);
    EXPECT_EQ(generate({}).hotFingerprint, "811c9dc5");
}

TEST(ScriptGeneratorTest, HotSetPinsTwoCommandsAndTakesTwentyFourCandidates) {
    Input in;
    for (std::int64_t id = 0; id < 40; ++id)
        in.commands.push_back(generatorCommand(id, "Edit", "Command " + std::to_string(id)));
    in.commands.push_back(generatorCommand(100, "Project", "Select Track: Next"));
    in.commands.push_back(generatorCommand(50, "Project", "Select Track: Prev"));
    // 30 candidates, best first: one absent, one hidden, one repeated, one pinned.
    in.hidden = {3};
    in.hot = {39, 999, 3, 39, 100};
    for (std::int64_t id = 0; id < 25; ++id) in.hot.push_back(id);
    ASSERT_EQ(in.hot.size(), 30u);

    // 39, then 0...2 and 4...23: 24 usable candidates (3 is hidden, 100 pinned).
    std::vector<std::int64_t> expected = {0, 1, 2};
    for (std::int64_t id = 4; id <= 23; ++id) expected.push_back(id);
    expected.push_back(39);
    expected.push_back(50);
    expected.push_back(100);
    const auto script = generate(in);
    EXPECT_EQ(script.hotIDs, expected);
    EXPECT_EQ(script.contextBindingCount, 10 + 26);
    in.options.slotViewers = true;
    EXPECT_EQ(generate(in).contextBindingCount, 10 + 51 + 26);
    EXPECT_EQ(generate(in).hotIDs, expected);

    // A hidden pinned command is not hot.
    in.hidden.insert(50);
    const auto withoutPrev = generate(in).hotIDs;
    EXPECT_EQ(std::count(withoutPrev.begin(), withoutPrev.end(), 50), 0);
}

TEST(ScriptGeneratorTest, HotFingerprintFollowsTheCatalogFingerprintLines) {
    const Input in{.commands = {generatorCommand(7, "Edit", "Undo"), generatorCommand(300, "Zoom", "Zoom In"),
                                generatorCommand(9, "Edit", "X")},
                   .hot = {300, 7}};
    const std::string plain = CatalogFingerprint::make({{7, {"Edit", "Undo"}}, {300, {"Zoom", "Zoom In"}}});
    EXPECT_EQ(generate(in).hotFingerprint, plain);
    Input withViewers = in;
    withViewers.options.slotViewers = true;
    EXPECT_NE(generate(withViewers).hotFingerprint, plain);
    EXPECT_EQ(generate({.options = {.slotViewers = true}}).hotFingerprint, "5284bd36");
}

TEST(ScriptGeneratorTest, OutsideTextIsEscapedAndStaysJSON) {
    struct Row {
        const char* name;
        std::string text;
        std::string literal;
        std::string decoded;  // what a JSON reader makes of the literal
    };
    const std::vector<Row> rows = {
        {"quote and backslash", "a\"b\\c", R"("a\"b\\c")", "a\"b\\c"},
        {"short escapes", "t\tn\nr\r", R"("t\tn\nr\r")", "t\tn\nr\r"},
        {"other controls and DEL", std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")",
         std::string("\x01\x1f\x7f", 3)},
        {"accented letter", "Bässe", R"("B\u00e4sse")", "Bässe"},
        {"line and paragraph separators",
         "a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         R"("a\u2028b\u2029")",
         "a\xE2\x80\xA8"
         "b\xE2\x80\xA9"},
        {"astral character as two surrogates", "\xF0\x9F\x98\x80", R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {"ill-formed UTF-8",
         "a\xFF"
         "b",
         R"("a\ufffdb")",
         "a\xEF\xBF\xBD"
         "b"},
        {"a regex replacement pattern stays literal", "$& $1 $$", R"("$& $1 $$")", "$& $1 $$"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto script =
            generate({.commands = {generatorCommand(0, row.text, "Name"), generatorCommand(1, "Category", row.text)}});
        EXPECT_NE(script.configJSON.find("[" + row.literal + ", \"Name\"]"), std::string::npos) << script.configJSON;
        EXPECT_NE(script.configJSON.find("[\"Category\", " + row.literal + "]"), std::string::npos);
        const auto json = nlohmann::json::parse(script.configJSON);
        EXPECT_EQ(json["commands"][0][0].get<std::string>(), row.decoded);
        EXPECT_EQ(json["commands"][1][1].get<std::string>(), row.decoded);
        EXPECT_NE(script.text.find(script.configJSON), std::string::npos);
    }
}

TEST(ScriptGeneratorTest, BanksAndMaxId) {
    const auto script = generate({.commands = {generatorCommand(300, "Edit", "B"), generatorCommand(5, "Edit", "A")}});
    EXPECT_EQ(script.banks, (std::vector<std::int64_t>{0, 2}));
    EXPECT_EQ(script.maxId, 300);
    const auto json = nlohmann::json::parse(script.configJSON);
    ASSERT_EQ(json["commands"].size(), 301u);
    EXPECT_TRUE(json["commands"][4].is_null());
    EXPECT_EQ(json["commands"][300][1], "B");

    const auto edge =
        generate({.commands = {generatorCommand(8191, "Edit", "Last"), generatorCommand(127, "Edit", "A")}});
    EXPECT_EQ(edge.banks, (std::vector<std::int64_t>{0, 63}));
}

TEST(ScriptGeneratorTest, SameInputsSameScript) {
    const Input in{
        .commands = {generatorCommand(1, "Edit", "Undo"), generatorCommand(2, "Project", "Select Track: Next")},
        .hot = {1}};
    const auto a = generate(in);
    EXPECT_EQ(a, generate(in));
    EXPECT_EQ(std::hash<ScriptGenerator::Script>{}(a), std::hash<ScriptGenerator::Script>{}(generate(in)));
}

}  // namespace
}  // namespace vexmoor
