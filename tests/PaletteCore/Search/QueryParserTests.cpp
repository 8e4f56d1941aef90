/*
 * Tests the slash-command parser. parse sorts typed text into one of four outcomes: plain text, a
 * list of completions for a partly typed command, a command with its argument, or an unknown
 * command. QueryParser::command maps a bare token, without its prefix, to a SlashCommand. The
 * PrintTo overloads give gtest readable output when two outcomes compare unequal. Most tests share
 * the parser slash, whose only prefix is "/". The last test covers the index's category filter,
 * which takes leading words that name a category off the query.
 */
#include "PaletteCore/Search/QueryParser.hpp"

#include "PaletteCore/Search/SearchIndex.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vexmoor {

// gtest finds these PrintTo overloads by argument-dependent lookup because they sit in the types'
// namespace. A command prints its kind, then its slot number or app action in parentheses when it
// carries one.
void PrintTo(const SlashCommand& command, std::ostream* out) {
    *out << toString(command.kind());
    if (command.number()) *out << "(" << *command.number() << ")";
    if (command.appAction()) *out << "(" << toString(*command.appAction()) << ")";
}

// An entry without a command is a placeholder row such as "/p<N>". " +arg" marks the entries that
// take an argument.
void PrintTo(const SlashCommandSpec& entry, std::ostream* out) {
    *out << entry.token << " ";
    if (entry.command)
        PrintTo(*entry.command, out);
    else
        *out << "placeholder";
    *out << (entry.takesArgument ? " +arg" : "");
}

// Each branch prints only when as<T> yields a pointer for that alternative, so the output names
// the alternative the query holds.
void PrintTo(const ParsedQuery& query, std::ostream* out) {
    if (const auto* t = query.as<ParsedQuery::Text>()) *out << "text \"" << t->text << "\"";
    if (const auto* l = query.as<ParsedQuery::SlashList>()) {
        *out << "slashList \"" << l->typed << "\" [";
        for (const SlashCommandSpec& entry : l->matches) {
            PrintTo(entry, out);
            *out << "; ";
        }
        *out << "]";
    }
    if (const auto* c = query.as<ParsedQuery::Command>()) {
        *out << "command ";
        PrintTo(c->command, out);
        *out << " \"" << c->argument << "\"";
    }
    if (const auto* u = query.as<ParsedQuery::UnknownCommand>())
        *out << "unknown \"" << u->token << "\" \"" << u->argument << "\"";
}

namespace {

using Specs = std::vector<SlashCommandSpec>;

// Shared by the tests below; "/" is its only prefix character, so "!p" is plain text to it.
const QueryParser slash(QueryParser::Prefixes{"/"});

SlashCommandSpec entry(std::string token, std::optional<SlashCommand> command, bool takesArgument) {
    return {std::move(token), command, takesArgument};
}

ParsedQuery slashList(std::string typed, Specs matches) {
    return ParsedQuery::SlashList{std::move(typed), std::move(matches)};
}
ParsedQuery text(std::string t) { return ParsedQuery::Text{std::move(t)}; }
ParsedQuery command(SlashCommand c, std::string argument) { return ParsedQuery::Command{c, std::move(argument)}; }
ParsedQuery unknown(std::string token, std::string argument) {
    return ParsedQuery::UnknownCommand{std::move(token), std::move(argument)};
}

// A bare prefix lists every exact command in table order, each written with the typed prefix, and
// then the five numbered placeholders.
TEST(QueryParserTest, SlashAloneListsEveryCommandInTableOrder) {
    const ParsedQuery parsed = slash.parse("/");
    const auto* list = parsed.as<ParsedQuery::SlashList>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->typed, "/");
    Specs expected;
    for (const auto& row : QueryParser::exactCommands())
        expected.push_back(entry(std::string("/").append(row.token), row.command, row.takesArgument));
    // Of the placeholders only /p<N> and /r<N> take an argument, which matches "/p3 reverb" and
    // "/r12 undo" parsing with arguments below.
    for (const char* placeholder : {"/p<N>", "/b<N>", "/o<N>", "/x<N>", "/r<N>"})
        expected.push_back(entry(placeholder, std::nullopt, placeholder[1] == 'p' || placeholder[1] == 'r'));
    EXPECT_EQ(list->matches, expected);
    // The count of 25 and the entries at 0, 6 and 19 pin the table, so a table edit must update
    // these indices too.
    ASSERT_EQ(list->matches.size(), 25u);
    EXPECT_EQ(list->matches[0], entry("/c", SlashCommand::category(), true));
    EXPECT_EQ(list->matches[6], entry("/macro", SlashCommand::macros(), true));
    EXPECT_EQ(list->matches[19], entry("/quit", SlashCommand::app(AppAction::quit), false));
}

TEST(QueryParserTest, Completions) {
    struct Row {
        const char* input;
        ParsedQuery expected;
    };
    // The typed token is lower-cased, as "/M" becoming "/m" shows. A full numbered token such as
    // "/p3" resolves to its one concrete entry. "/r0" and "/p123" list nothing because command
    // rejects those tokens, as CommandTokens shows. The "/s" row shows that entries keep table
    // order, not alphabetical order.
    const Row rows[] = {
        {"/p",
         ParsedQuery::SlashList{"/p", {entry("/p", SlashCommand::plugins(), true), entry("/p<N>", std::nullopt, true)}}},
        {"/r", ParsedQuery::SlashList{"/r",
                                      {entry("/rec", SlashCommand::app(AppAction::startRecording), false),
                                       entry("/regenerate", SlashCommand::app(AppAction::regenerate), false),
                                       entry("/r<N>", std::nullopt, true)}}},
        {"/M",
         ParsedQuery::SlashList{
             "/m", {entry("/m", SlashCommand::macros(), true), entry("/macro", SlashCommand::macros(), true)}}},
        {"/p3", ParsedQuery::SlashList{"/p3", {entry("/p3", SlashCommand::pluginSlot(3), true)}}},
        {"/X12", ParsedQuery::SlashList{"/x12", {entry("/x12", SlashCommand::removeSlot(12), false)}}},
        {"/s", ParsedQuery::SlashList{"/s",
                                      {entry("/s", SlashCommand::slots(), false),
                                       entry("/stop", SlashCommand::app(AppAction::stopRecording), false),
                                       entry("/settings", SlashCommand::app(AppAction::openSettings), false)}}},
        {"/r0", ParsedQuery::SlashList{"/r0", {}}},
        {"/p123", ParsedQuery::SlashList{"/p123", {}}},
        {"/zz", ParsedQuery::SlashList{"/zz", {}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(slash.parse(row.input), row.expected);
    }
}

TEST(QueryParserTest, TextCommandsAndUnknownCommands) {
    struct Row {
        const char* name;
        std::string input;
        ParsedQuery expected;
    };
    // A query is a command only when its first character after leading spaces is a prefix; a tab
    // is no blank, so "\t/p" stays text. One blank ends the token and the rest is the argument as
    // typed: "/c  Edit Undo" keeps " Edit Undo". An unknown token is lower-cased but its argument
    // keeps its case.
    const Row rows[] = {
        {"empty", "", text("")},
        {"blanks", "   ", text("   ")},
        {"leading blanks kept", "  hello", text("  hello")},
        {"slash later", "hello /c", text("hello /c")},
        {"tab is no blank", "\t/p", text("\t/p")},
        {"blank then slash", "  /p3 reverb", command(SlashCommand::pluginSlot(3), "reverb")},
        {"slot and argument", "/p3 reverb", command(SlashCommand::pluginSlot(3), "reverb")},
        {"empty argument", "/P ", command(SlashCommand::plugins(), "")},
        {"argument kept as typed", "/c  Edit Undo", command(SlashCommand::category(), " Edit Undo")},
        {"app action", "/QUIT now", command(SlashCommand::app(AppAction::quit), "now")},
        {"repeat", "/r12 undo", command(SlashCommand::repeatTimes(12), "undo")},
        {"no token", "/ x", unknown("/", "x")},
        {"unknown", "/zz q", unknown("/zz", "q")},
        {"zero repeats", "/r0 ", unknown("/r0", "")},
        {"lower-cased token", "/ZZ Q", unknown("/zz", "Q")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(slash.parse(row.input), row.expected);
    }
}

TEST(QueryParserTest, PrefixCharactersComeFromTheSettings) {
    // Prefixes are compared as whole characters after normalization: the decomposed "e" plus
    // U+0301 matches the composed é, while "e" plus a different mark does not.
    const QueryParser bang(QueryParser::Prefixes{"!", "\u00e9"});
    EXPECT_EQ(bang.parse("/p x"), text("/p x"));
    EXPECT_EQ(bang.parse("!p x"), command(SlashCommand::plugins(), "x"));
    // A decomposed é is the same character as the composed prefix.
    EXPECT_EQ(bang.parse("e\u0301h"),
              slashList("e\u0301h", {entry("e\u0301h", SlashCommand::history(), false),
                                     entry("e\u0301help", SlashCommand::app(AppAction::showHelp), false)}));
    // e followed by another mark is another character.
    EXPECT_EQ(bang.parse("e\u0300h"), text("e\u0300h"));
    // With no prefixes at all, every input parses as text.
    EXPECT_EQ(QueryParser(QueryParser::Prefixes{}).parse("/p"), text("/p"));
    // A blank carrying a combining mark does not end the token.
    EXPECT_EQ(slash.parse("/zz \u0301q"), slashList("/zz \u0301q", {}));
}

TEST(QueryParserTest, CommandTokens) {
    struct Row {
        const char* token;
        std::optional<SlashCommand> command;
    };
    // Slot numbers accept a leading zero ("p03" is slot 3) and zero itself, but a repeat count
    // rejects 0 and a leading zero. Three digits, trailing letters and non-ASCII digits such as
    // the full-width three give no command.
    const Row rows[] = {
        {"p3", SlashCommand::pluginSlot(3)},
        {"p03", SlashCommand::pluginSlot(3)},
        {"p0", SlashCommand::pluginSlot(0)},
        {"b7", SlashCommand::bypassSlot(7)},
        {"o99", SlashCommand::openSlotEditor(99)},
        {"x1", SlashCommand::removeSlot(1)},
        {"r12", SlashCommand::repeatTimes(12)},
        {"r0", std::nullopt},
        {"r05", std::nullopt},
        {"p123", std::nullopt},
        {"p3a", std::nullopt},
        {"p", SlashCommand::plugins()},
        {"ch", SlashCommand::chains()},
        {"kf", SlashCommand::freeKeys()},
        {"data", SlashCommand::app(AppAction::openDataFolder)},
        {"p\uff13", std::nullopt},  // a full-width digit
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.token);
        EXPECT_EQ(QueryParser::command(row.token), row.command);
    }
}

TEST(QueryParserTest, SearchScopesOfCommands) {
    // Only the plugin, instrument, chain and macro commands narrow the search to a scope; the rest
    // return no scope.
    EXPECT_EQ(SlashCommand::pluginSlot(4).searchScope(), SearchScope::fxPlugins());
    EXPECT_EQ(SlashCommand::plugins().searchScope(), SearchScope::fxPlugins());
    EXPECT_EQ(SlashCommand::instruments().searchScope(), SearchScope::instruments());
    EXPECT_EQ(SlashCommand::chains().searchScope(), SearchScope::chains());
    EXPECT_EQ(SlashCommand::macros().searchScope(), SearchScope::macros());
    for (const SlashCommand& c :
         {SlashCommand::slots(), SlashCommand::category(), SlashCommand::favorites(), SlashCommand::bypassSlot(1),
          SlashCommand::repeatTimes(2), SlashCommand::app(AppAction::quit)})
        EXPECT_EQ(c.searchScope(), std::nullopt) << toString(c.kind());
}

TEST(QueryParserTest, CommandsCompareByKindAndPayload) {
    EXPECT_EQ(SlashCommand::pluginSlot(3), SlashCommand::pluginSlot(3));
    EXPECT_NE(SlashCommand::pluginSlot(3), SlashCommand::pluginSlot(4));
    EXPECT_NE(SlashCommand::pluginSlot(3), SlashCommand::bypassSlot(3));
    EXPECT_NE(SlashCommand::app(AppAction::quit), SlashCommand::app(AppAction::openLog));
    // "/r" and "/R" hash alike because parse lower-cases the typed token before building the list.
    EXPECT_EQ(std::hash<ParsedQuery>{}(slash.parse("/r")), std::hash<ParsedQuery>{}(slash.parse("/R")));
    EXPECT_EQ(SlashCommand::removeSlot(5).number(), 5);
    EXPECT_EQ(SlashCommand::macros().number(), std::nullopt);
    EXPECT_EQ(SlashCommand::app(AppAction::regenerate).appAction(), AppAction::regenerate);
}

// Wraps a command in a SearchItem filed under the given category name.
SearchItem inCategory(std::string category, std::string name) {
    return SearchItem::command(Command::make(0, {category, name}, name, {}), {}, {});
}

TEST(QueryParserTest, CategoryFilterTakesLeadingCategoryWords) {
    const SearchIndex index({inCategory("Audio", "A"), inCategory("Audio Export", "B"), inCategory("Edit", "C"),
                             inCategory("AudioExport", "D"), inCategory("\u00c9diteur", "E")},
                            Synonyms::none());
    struct Row {
        const char* text;
        std::vector<std::string> categories;
        std::string rest;
    };
    // The filter takes the longest run of leading words that match a category's words by prefix,
    // case and accents folded: "ed" reaches both Edit and Éditeur. "Audio Export" and the compound
    // "AudioExport" both match "audio export". The rest is trimmed of surrounding blanks, keeps
    // its case, and is the whole text when no category matches. The emoji is no word, so "edit"
    // still counts as leading.
    const Row rows[] = {
        {"audio export wav", {"Audio Export", "AudioExport"}, "wav"},
        {"AUDIO-export   Wav File ", {"Audio Export", "AudioExport"}, "Wav File"},
        {"audio x", {"Audio"}, "x"},
        {"audio", {"Audio"}, ""},
        {"ed foo", {"Edit", "\u00c9diteur"}, "foo"},
        {"edi\tfoo\t", {"Edit", "\u00c9diteur"}, "foo"},
        {"zzz foo", {}, "foo"},
        {"", {}, ""},
        {"  ...  ", {}, ""},
        // Offsets are UTF-16 units: the emoji is two of them, four bytes.
        {"\U0001F3B5 edit \u00fcber", {"Edit"}, "\u00fcber"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // categoryFilter returns the matched categories and the text left after them.
        const SearchIndex::CategoryFilter filter = index.categoryFilter(row.text);
        EXPECT_EQ(filter.categories, SearchScope::CategorySet(row.categories.begin(), row.categories.end()));
        EXPECT_EQ(filter.text, row.rest);
    }
}

}  // namespace
}  // namespace vexmoor
