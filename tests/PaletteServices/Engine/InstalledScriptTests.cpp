/*
 * Tests InstalledScript, which reads settings back from a script's text line by line. The revision
 * comes from a "var SCRIPT_REV = n" line, hash, hotHash and slotViewers from quoted-key lines, and
 * the command table from a multi-line "commands" array. fromText fills the fields, and
 * commandsInText parses the table. readText and commands read a file first and refuse anything
 * that is not a regular file within maxFileBytes or is not valid UTF-8. The last test round-trips
 * a script made by ScriptGenerator from its shipped template, so the parser and the template must
 * agree.
 */
#include "PaletteCore/Script/ScriptGenerator.hpp"
#include "PaletteServices/Engine/InstalledScript.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace vexmoor {
namespace {

// The line must start at column 0 with exactly "var SCRIPT_REV = ". The value may have spaces or
// tabs around it and one sign. A trailing semicolon, an empty value, two signs, missing spaces or
// leading indent all give no revision, and a rejected line does not end the search.
TEST(InstalledScriptTest, RevisionLines) {
    const struct {
        const char* text;
        std::optional<std::int64_t> rev;
    } cases[] = {
        {"var SCRIPT_REV = 3", 3},
        {"var SCRIPT_REV =   7  ", 7},
        {"var SCRIPT_REV = \t+4\t", 4},
        {"var SCRIPT_REV = -2", -2},
        {"var SCRIPT_REV = 3;", std::nullopt},
        {"var SCRIPT_REV = ", std::nullopt},
        {"var SCRIPT_REV = +-3", std::nullopt},
        {"var SCRIPT_REV = 99999999999999999999", std::nullopt},
        {"var SCRIPT_REV=3", std::nullopt},
        {"  var SCRIPT_REV = 3", std::nullopt},
        {"var SCRIPT_REV = x\nvar SCRIPT_REV = 5", 5},  // a later line may still set it
    };
    for (const auto& c : cases) EXPECT_EQ(InstalledScript::fromText(c.text).scriptRev, c.rev) << c.text;
}

// Keys must start at column 0, so the indented case reads nothing. In the third case the unclosed
// "open" line is skipped, and the empty hash on the next line wins over "second". In the fourth,
// "TRUE" does not read as true, yet that line already settles the field as false.
TEST(InstalledScriptTest, ConfigurationLines) {
    const struct {
        const char* text;
        InstalledScript expected;
    } cases[] = {
        {"{\n\"hash\": \"0a1b2c3d\",\n\"hotHash\": \"ffff0000\",\n\"slotViewers\": true,\n",
         {.hash = "0a1b2c3d", .hotHash = "ffff0000", .scriptRev = {}, .slotViewers = true}},
        {"  \"hash\": \"0a1b2c3d\",\n\t\"slotViewers\": true,", {}},
        {"\"hash\": \"open\n\"hash\": \"\",\n\"hash\": \"second\",", {.hash = ""}},
        {"\"slotViewers\": TRUE,\r\n\"slotViewers\": true,", {.slotViewers = false}},
        {"\"hash\": \"a\"\r\"hotHash\": \"b\"\u2028\"slotViewers\": false\u0085var SCRIPT_REV = 3",
         {.hash = "a", .hotHash = "b", .scriptRev = 3, .slotViewers = false}},
        {"function unrelated() {}\n", {}},
    };
    // An expected value of {} means no field was found at all.
    for (const auto& c : cases) EXPECT_EQ(InstalledScript::fromText(c.text), c.expected) << c.text;
}

// Once all four fields are known, reading stops, so the later hash "c" is never taken.
TEST(InstalledScriptTest, StopsOnceEveryFieldIsKnown) {
    const auto script = InstalledScript::fromText(
        "var SCRIPT_REV = 3\n\"hash\": \"a\",\n\"hotHash\": \"b\",\n\"slotViewers\": true,\n\"hash\": \"c\",\n");
    EXPECT_EQ(script, (InstalledScript{.hash = "a", .hotHash = "b", .scriptRev = 3, .slotViewers = true}));
}

TEST(InstalledScriptTest, CommandTables) {
    // Wraps the elements in a multi-line configuration with the opening bracket and the closing
    // "]" and "};" each on their own line.
    const auto table = [](std::string_view elements) {
        return InstalledScript::commandsInText("var x = {\n\"hash\": \"0a1b2c3d\",\n\"commands\": [\n" + std::string(elements) +
                                         "\n]\n};\n");
    };
    // Each element's position is its command id. A null is skipped but still takes a position, so
    // "Transport/Start" is id 2.
    EXPECT_EQ(table(R"(["Edit", "Undo"],
null,
["Transport", "Start"])"),
              (CommandIdMap{{0, {"Edit", "Undo"}}, {2, {"Transport", "Start"}}}));
    // Elements that are not exactly two strings are skipped but keep their position, so "Zoom/In"
    // stays id 2.
    EXPECT_EQ(table(R"(["A", "B", "C"],
["Edit", 4],
["Zoom", "In"])"),
              (CommandIdMap{{2, {"Zoom", "In"}}}));
    // A table holding only null is an empty map, which is distinct from nullopt, meaning no table
    // was found.
    EXPECT_EQ(table("null"), CommandIdMap{});
    EXPECT_EQ(InstalledScript::commandsInText(R"(var x = {"hash": "a", "commands": []
]
})"),
              std::nullopt)
        << "a configuration on one line";
    // A "commands" value that is not an array gives no table.
    EXPECT_EQ(InstalledScript::commandsInText("{\n\"hash\": \"a\",\n\"commands\": 3\n]\n}"), std::nullopt);
    // Text that stops after the closing "]" with no closing brace gives no table either.
    EXPECT_EQ(InstalledScript::commandsInText("{\n\"hash\": \"a\",\n\"commands\": [\n]\n"), std::nullopt);
}

TEST(InstalledScriptTest, FilesThatAreMissingOrNotUTF8ReadAsNothing) {
    test::TempDir dir;
    EXPECT_EQ(InstalledScript::commands(dir / "missing.js"), std::nullopt);
    // The single byte 0xE9 is not valid UTF-8, so the file is refused as a whole.
    test::writeFile(dir / "latin1.js", "{\n\"hash\": \"a\",\n\"commands\": [\n[\"Edit\", \"S\xE9lection\"]\n]\n}");
    EXPECT_EQ(InstalledScript::commands(dir / "latin1.js"), std::nullopt);
    EXPECT_EQ(InstalledScript::readText(dir / "latin1.js"), std::nullopt);
}

// Read from Cubase's folders on the catalog's thread: a FIFO under the
// script's name must not hold it, nor a huge file fill memory.
TEST(InstalledScriptTest, OnlyARegularFileWithinTheLimitIsRead) {
    // Each case removes the previous file first, since mkfifo fails on an existing path.
    test::TempDir dir;
    const std::string table = "{\n\"hash\": \"a\",\n\"commands\": [\n[\"Edit\", \"Undo\"]\n]\n}";
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        bool read;
    } cases[] = {
        {"regular", [&](const std::filesystem::path& f) { test::writeFile(f, table); }, true},
        {"past the limit",
         [&](const std::filesystem::path& f) {
             test::writeFile(f, table);
             // Zero bytes pad the valid table to one byte past the limit, so only the size can
             // cause the refusal.
             std::filesystem::resize_file(f, InstalledScript::maxFileBytes + 1);
         },
         false},
        {"FIFO", [](const std::filesystem::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir / "script.js");
        c.make(dir / "script.js");
        EXPECT_EQ(InstalledScript::readText(dir / "script.js").has_value(), c.read);
        EXPECT_EQ(InstalledScript::commands(dir / "script.js").has_value(), c.read);
    }
}

// Generates a script from the shipped template for both slot-viewer settings. fromText must then
// give the hash passed in, the generator's own hot fingerprint, revision 3 and the same setting,
// and commandsInText must keep ids 0 and 3.
TEST(InstalledScriptTest, TheGeneratedScriptReadsBack) {
    const auto templateText = test::readFile(test::sourcePath("resources/" + std::string(ScriptGenerator::templateFileName)));
    const std::vector<Command> commands = {Command::make(0, {"Edit", "Undo"}, "Undo", {}),
                                           Command::make(3, {"Transport", "Start"}, "Start", {})};
    for (const bool slotViewers : {false, true}) {
        const auto script = ScriptGenerator::generate(templateText, commands, {}, {}, "0a1b2c3d", AppVariant::release,
                                                      {.slotViewers = slotViewers});
        EXPECT_EQ(InstalledScript::fromText(script.text), (InstalledScript{.hash = "0a1b2c3d",
                                                                 .hotHash = script.hotFingerprint,
                                                                 .scriptRev = 3,
                                                                 .slotViewers = slotViewers}));
        EXPECT_EQ(InstalledScript::commandsInText(script.text),
                  (CommandIdMap{{0, {"Edit", "Undo"}}, {3, {"Transport", "Start"}}}));
    }
}

}  // namespace
}  // namespace vexmoor
