/*
 * Tests CommandLineParser::parse, which turns the words after the program name into an Invocation
 * holding either a ParsedCommand or help text, or throws a UsageError carrying a message and a
 * hint. A ParsedCommand has the command, its arguments as a JSON value, and the json and streams
 * flags; the tests compare the arguments as JSON text. CommandHelp builds the help for the whole
 * tool, a group or one command. Its Accessibility flag decides which commands are marked as not
 * running on Linux.
 */
#include "VexmoorCLI/CommandLineParser.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexmoor {
namespace {

using Words = std::vector<std::string>;

// Keys print in sorted order, so a row's expected text does not depend on the order the options
// were given in.
std::string argsText(const ParsedCommand& parsed) { return writeJSONText(toJSON(JSONValue(parsed.args))); }

// Throws when parse gave help, so a row that unexpectedly yields help fails loudly instead of
// dereferencing a null pointer.
ParsedCommand parsedCommand(const Words& words) {
    const Invocation invocation = CommandLineParser::parse(words);
    const auto* parsed = std::get_if<ParsedCommand>(&invocation.value);
    if (!parsed) throw std::runtime_error("gave help");
    return *parsed;
}

// The mirror of parsedCommand: it throws when parse gave a command.
std::string helpText(const Words& words) {
    const Invocation invocation = CommandLineParser::parse(words);
    const auto* help = std::get_if<Invocation::Help>(&invocation.value);
    if (!help) throw std::runtime_error("gave a command");
    return help->text;
}

// An option may come before or after the text, written as --limit=5 or --limit 5. The last repeat
// wins, so 3 then +7 gives 7. Words that look like negative numbers, such as -5 or -2.5, are text,
// and -- ends the options. Text words are joined with one space and trimmed at both ends, with
// inner spaces kept.
TEST(CommandLineParser, CommandsBecomeTheirRequestArguments) {
    const struct {
        Words words;
        CLICommand command;
        std::string args;
        // Most rows leave json and streams at false.
        bool json = false;
        // In these rows streams is set for diag lag, diag burst and macro run, and for run only
        // with --best.
        bool streams = false;
    } rows[] = {
        {{"find", "--limit=5", "eq"}, CLICommand::find, R"({"limit":5,"text":"eq"})"},
        {{"find", "eq", "--limit", "5"}, CLICommand::find, R"({"limit":5,"text":"eq"})"},
        {{"find", "eq", "--limit", "3", "--limit", "+7"}, CLICommand::find, R"({"limit":7,"text":"eq"})"},
        {{"find", "-5"}, CLICommand::find, R"({"text":"-5"})"},
        {{"find", "-2.5", "x"}, CLICommand::find, R"({"text":"-2.5 x"})"},
        {{"find", "--", "--json"}, CLICommand::find, R"({"text":"--json"})"},
        {{"find", "\t eq  bass \t"}, CLICommand::find, R"({"text":"eq  bass"})"},
        {{"find", "eq", "--json"}, CLICommand::find, R"({"text":"eq"})", true},
        {{"run", "Edit/Undo", "--times", "1"}, CLICommand::run, R"({"target":"Edit/Undo","times":1})"},
        {{"run", "Edit/Undo", "--times", "2", "--best"}, CLICommand::run,
         R"({"best":true,"target":"Edit/Undo","times":2})", false, true},
        {{"plugin", "insert", "Studio", "EQ", "--slot", "0", "--replace"}, CLICommand::pluginInsert,
         R"({"plugin":"Studio EQ","replace":true,"slot":0})"},
        {{"plugin", "insert", "Studio EQ"}, CLICommand::pluginInsert, R"({"plugin":"Studio EQ"})"},
        {{"plugin", "clear", "3"}, CLICommand::pluginClear, R"({"slot":3})"},
        {{"macro", "run", "Bounce", "it"}, CLICommand::macroRun, R"({"name":"Bounce it"})", false, true},
        {{"ctx", "--slots"}, CLICommand::ctx, R"({"slots":true})"},
        {{"ctx"}, CLICommand::ctx, "{}"},
        {{"generate", "--install"}, CLICommand::generate, R"({"install":true})"},
        {{"show"}, CLICommand::show, "{}"},
        {{"show", "a", "b"}, CLICommand::show, R"({"text":"a b"})"},
        {{"status"}, CLICommand::status, "{}"},
        {{"diag", "lag", "--seconds", "2.5", "--threshold", "80"}, CLICommand::diagLag,
         R"({"seconds":2.5,"thresholdMs":80.0})", false, true},
        {{"diag", "diff", "a", "b"}, CLICommand::diagDiff, R"({"after":"b","before":"a"})"},
        {{"diag", "raw", "F0", "7D03", "F7", "--wait", "0", "--force"}, CLICommand::diagRaw,
         R"({"bytes":[240,125,3,247],"force":true,"waitMs":0})"},
        {{"diag", "burst", "Edit/Undo", "--count", "1000", "--interval", "0"}, CLICommand::diagBurst,
         R"({"count":1000,"intervalMs":0,"target":"Edit/Undo"})", false, true},
        {{"diag", "inspect", "+2"}, CLICommand::diagInspect, R"({"slot":2})"},
        {{"diag", "canperform", "Edit/Undo", "12"}, CLICommand::diagCanPerform,
         R"({"targets":["Edit/Undo","12"]})"},
    };
    // Flags not given are left out of the arguments, so ctx alone gives {}; --json sets the json
    // flag and never appears among them.
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.words));
        const ParsedCommand parsed = parsedCommand(row.words);
        EXPECT_EQ(parsed.command, row.command);
        // Some values are converted. The --threshold 80 of diag lag becomes 80.0 under
        // thresholdMs, and diag raw splits 7D03 into the bytes 125 and 3. canperform keeps each
        // word as its own target instead of joining them.
        EXPECT_EQ(argsText(parsed), row.args);
        EXPECT_EQ(parsed.json, row.json);
        EXPECT_EQ(parsed.streams, row.streams);
    }
}

// Numbers out of range and numbers that do not parse get different messages. Still, an integer too
// large to hold is reported as not a whole number, and nan for --seconds as out of range. Text of
// only spaces counts as missing.
TEST(CommandLineParser, UsageErrorsCarryTheirMessageAndHint) {
    // An unknown or missing command gets the general hint; an error within a known command gets
    // that command's usage and help pointer.
    const std::string findHint = "Usage: vexmoor find <text> [--limit n]\nRun “vexmoor find --help” for more.";
    const std::string generalHint = "Run “vexmoor --help” for the list of commands.";
    const struct {
        Words words;
        std::string message;
        std::string hint;  // empty: only its first line is checked against the command's usage
    } rows[] = {
        {{}, "Missing command.", generalHint},
        {{"insert"}, "Unknown command “insert”.", generalHint},
        {{"help", "nothing"}, "Unknown command “nothing”.", generalHint},
        {{"find", "--limit"}, "--limit needs a value.", findHint},
        {{"find", "eq", "--limit", "0"}, "--limit must be between 1 and 500.", findHint},
        {{"find", "eq", "--limit", "ten"}, "--limit takes a whole number, not “ten”.", findHint},
        {{"find", "eq", "--limit="}, "--limit takes a whole number, not “”.", findHint},
        {{"find", "eq", "--limit", "99999999999999999999"},
         "--limit takes a whole number, not “99999999999999999999”.", findHint},
        {{"find", "eq", "--json=1"}, "--json takes no value.", findHint},
        {{"find", "   "}, "Missing arguments.", findHint},
        {{"find"}, "Missing arguments.", findHint},
        {{"run", "X", "--best=yes"}, "--best takes no value.", ""},
        {{"ctx", "-x"}, "Unknown option -x.", ""},
        {{"ctx", "extra"}, "Too many arguments.", ""},
        {{"status", "--limit", "3"}, "Unknown option --limit.", ""},
        {{"status", "--limit", "3", "--help"}, "Unknown option --limit.", ""},
        {{"plugin", "insert", "Foo", "--replace"}, "--replace needs --slot.", ""},
        {{"plugin", "insert", "Foo", "--slot", "-1"}, "“-1” is not a slot number.", ""},
        {{"plugin", "insert", "--slot", "2"}, "Missing arguments.", ""},
        {{"plugin", "clear", "1", "2"}, "Too many arguments.", ""},
        {{"diag", "lag", "--seconds", "0.5"}, "--seconds must be between 1 and 600.", ""},
        {{"diag", "lag", "--seconds", "nan"}, "--seconds must be between 1 and 600.", ""},
        {{"diag", "lag", "--seconds", "fast"}, "--seconds takes a number, not “fast”.", ""},
        {{"diag", "lag", "--threshold", "2001"}, "--threshold must be between 1 and 2000.", ""},
        {{"diag", "diff", "a"}, "Missing arguments.", ""},
        {{"diag", "diff", "a", "b", "c"}, "Too many arguments.", ""},
        {{"diag", "raw"}, "Missing arguments.", ""},
        {{"diag", "raw", "F0", "zz"}, "Give the bytes in hex, e.g. F0 7D 03 F7.", ""},
        {{"diag", "raw", "F0", "--wait", "5001"}, "--wait must be between 0 and 5000.", ""},
        {{"diag", "burst", "X", "--interval", "-1"}, "--interval must be between 0 and 10000.", ""},
        {{"diag", "canperform"}, "Missing arguments.", ""},
    };
    // status --limit 3 --help fails on --limit, because the scan meets the unknown option before
    // the request for help.
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.words));
        try {
            // A parse that returns is a failure; an exception other than UsageError would escape
            // and fail the test too.
            CommandLineParser::parse(row.words);
            ADD_FAILURE() << "no usage error";
        } catch (const UsageError& error) {
            EXPECT_EQ(error.message(), row.message);
            if (!row.hint.empty()) {
                EXPECT_EQ(error.hint(), row.hint);
            } else {
                EXPECT_TRUE(error.hint().starts_with("Usage: vexmoor ")) << error.hint();
                EXPECT_NE(error.hint().find("--help” for more."), std::string::npos) << error.hint();
            }
        }
    }
}

// A group word alone is missing its subcommand, and an unknown subcommand is named together with
// its group. Both hint with the group's help.
TEST(CommandLineParser, GroupWordsNeedTheirSubcommand) {
    try {
        CommandLineParser::parse(Words{"plugin"});
        ADD_FAILURE();
    } catch (const UsageError& error) {
        EXPECT_EQ(error.message(), "Missing subcommand.");
        EXPECT_EQ(error.hint(), CommandHelp::group("plugin"));
    }
    try {
        CommandLineParser::parse(Words{"diag", "pong"});
        ADD_FAILURE();
    } catch (const UsageError& error) {
        EXPECT_EQ(error.message(), "Unknown command “diag pong”.");
        EXPECT_EQ(error.hint(), CommandHelp::group("diag"));
    }
}

// help, --help and -h lead to the same texts. help before a command equals --help after it, and a
// group word with either gives the group's help.
TEST(CommandLineParser, HelpComesFromEveryWayOfAsking) {
    EXPECT_EQ(helpText({"--help"}), CommandHelp::general());
    EXPECT_EQ(helpText({"help"}), CommandHelp::general());
    EXPECT_EQ(helpText({"help", "plugin", "insert"}), CommandHelp::command(CLICommand::pluginInsert));
    EXPECT_EQ(helpText({"plugin", "insert", "--help"}), CommandHelp::command(CLICommand::pluginInsert));
    EXPECT_EQ(helpText({"help", "plugin"}), CommandHelp::group("plugin"));
    EXPECT_EQ(helpText({"plugin", "-h"}), CommandHelp::group("plugin"));
    // Help ends the scan: what follows is not looked at.
    EXPECT_EQ(helpText({"find", "-h", "--bogus"}), CommandHelp::command(CLICommand::find));
    // After "--" it is a word like any other.
    EXPECT_EQ(argsText(parsedCommand({"find", "--", "--help"})), R"({"text":"--help"})");
}

// Option descriptions start in one column, two spaces after the longest option, so --json is
// padded to line up with --limit n; with --json alone there are just two.
TEST(CommandHelp, OptionsAlignAndGroupsListTheirCommands) {
    EXPECT_EQ(CommandHelp::command(CLICommand::find),
              "Usage: vexmoor find <text> [--limit n]\n"
              "\n"
              "Lists what the palette shows for the text. The text may also start with /c, /p, /i, /ch or /m, or be "
              "/kb and a key combination. Without the app it ranks the catalog cache by text only.\n"
              "\n"
              "Options:\n"
              "  --limit n  Show at most n results (1–500, 20 by default).\n"
              "  --json     Print JSON instead of text.");
    EXPECT_EQ(CommandHelp::command(CLICommand::status),
              "Usage: vexmoor status\n\nShows the connection, the versions, the catalog fingerprint and the state "
              "indicators.\n\nOptions:\n  --json  Print JSON instead of text.");
    EXPECT_EQ(CommandHelp::group("macro"),
              "Usage: vexmoor macro <command> [options]\n\nCommands:\n  vexmoor macro run <name>\n\n"
              "Run “vexmoor <command> --help” for what a command does.");
    // true means Accessibility is available, as the next test shows by the absence of marks.
    const std::string diag = CommandHelp::group("diag", true);
    // Heading, blank, "Commands:", the twelve, blank, hint: 17 lines.
    EXPECT_EQ(std::count(diag.begin(), diag.end(), '\n') + 1, 17);
    // ping comes before canperform, so the list keeps its own order rather than sorting.
    EXPECT_LT(diag.find("diag ping"), diag.find("diag canperform"));
}

// Moves one past each match, so overlapping matches are all counted.
std::size_t occurrences(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Without Accessibility, each command that needs it gets a mark in lists, or a sentence after its
// description. A list with any mark gets one note before the final hint. The general help marks
// four commands; with Accessibility nothing is marked or noted.
TEST(CommandHelp, WithoutAccessibilityTheCommandsThatNeedItSayTheyDoNotRun) {
    EXPECT_EQ(CommandHelp::group("diag", false),
              "Usage: vexmoor diag <command> [options]\n"
              "\n"
              "Commands:\n"
              "  vexmoor diag ping\n"
              "  vexmoor diag lag [--seconds n] [--threshold ms]  (not on Linux)\n"
              "  vexmoor diag selection  (not on Linux)\n"
              "  vexmoor diag snap <name>  (not on Linux)\n"
              "  vexmoor diag diff <before> <after>\n"
              "  vexmoor diag ax\n"
              "  vexmoor diag raw <hex bytes> [--force] [--wait ms]\n"
              "  vexmoor diag burst <command> [--count n] [--interval ms] [--best]\n"
              "  vexmoor diag menumap  (not on Linux)\n"
              "  vexmoor diag stats\n"
              "  vexmoor diag inspect <slot>\n"
              "  vexmoor diag canperform <Category/Name | id>…\n"
              "\n"
              "Commands marked “not on Linux” need Accessibility access to Cubase, which Linux does not offer.\n"
              "Run “vexmoor <command> --help” for what a command does.");
    // A single command's help puts its note on its own line after the description, before the
    // options.
    EXPECT_EQ(CommandHelp::command(CLICommand::diagSnap, false),
              "Usage: vexmoor diag snap <name>\n"
              "\n"
              "Saves the state of every Cubase menu item under a name, to compare with vexmoor diag diff.\n"
              "Not on Linux: it needs Accessibility access to Cubase, which Linux does not offer.\n"
              "\n"
              "Options:\n"
              "  --json  Print JSON instead of text.");

    // The mark includes the line's end, so only a mark that closes a list line counts.
    const std::string_view mark = "  (not on Linux)\n";
    const std::string_view note = "Commands marked “not on Linux”";
    const std::string_view commandNote = "Not on Linux:";
    struct Case {
        const char* name;
        std::string help;
        std::size_t marks;
        bool notes;
    };
    // Each case gives how many list marks to expect and whether exactly one note of either kind
    // should appear.
    const Case cases[] = {
        {"general, no Accessibility", CommandHelp::general(false), 4, true},
        {"general, Accessibility", CommandHelp::general(true), 0, false},
        {"diag, Accessibility", CommandHelp::group("diag", true), 0, false},
        {"a group without such commands", CommandHelp::group("plugin", false), 0, false},
        {"lag", CommandHelp::command(CLICommand::diagLag, false), 0, true},
        {"menu map", CommandHelp::command(CLICommand::diagMenuMap, false), 0, true},
        {"menu map, Accessibility", CommandHelp::command(CLICommand::diagMenuMap, true), 0, false},
        // They run without it: diff compares stored files, ax says what it could not read.
        {"diff", CommandHelp::command(CLICommand::diagDiff, false), 0, false},
        {"ax", CommandHelp::command(CLICommand::diagAX, false), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(occurrences(c.help, mark), c.marks) << c.help;
        // When notes is true, exactly one note of either kind must appear, so a help with both
        // notes, or with a note repeated, fails.
        EXPECT_EQ(occurrences(c.help, note) + occurrences(c.help, commandNote), c.notes ? 1u : 0u) << c.help;
    }
}

}  // namespace
}  // namespace vexmoor
