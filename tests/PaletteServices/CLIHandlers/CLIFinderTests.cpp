/*
 * Checks how CLIFinder::find turns the control socket's find text into rows over the shared
 * CLIFixture catalog, and calls kindName and foundItem directly. The fixture class builds one
 * Ranker over the fixture's index. That Ranker has an unknown context, an empty learning model,
 * unknown availability and a fixed point in time, so the rows depend only on the catalog, the
 * library and the typed text. Rows are compared as JSON text with the score taken out, because its
 * value belongs to the ranking. Whether a score was present is still checked: ranked rows carry
 * one and key-binding rows do not. Refusals are CLIErrors whose code and sentence must match
 * exactly.
 */
#include "PaletteServices/CLIHandlers/CLIFinder.hpp"

#include "CLIHandlersFixture.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using test::CLIFixture;
using test::uuid;

// A row as the socket writes it, without its score, which the ranking
// owns; `hasScore` says whether there was one.
struct RowText {
    std::string json;
    bool hasScore = false;
};

// The row goes through toJSON. The score's presence is read before it is erased, so a test can
// assert both the remaining text and whether a score was there.
RowText rowText(const CLIFoundItem& row) {
    Json json = toJSON(row);
    const bool hasScore = json.contains("score");
    json.erase("score");
    return {writeJSONText(json), hasScore};
}

class CLIFinderTest : public ::testing::Test {
protected:
    // The shortcut index is built from every catalog command, hidden ones too, which is how a /kb
    // search reaches Secret/Wipe even though the index leaves it out.
    std::vector<CLIFoundItem> find(std::string_view text, std::size_t limit = 20) const {
        return CLIFinder::find(text, limit, ranker, fixture.shortcuts, *fixture.catalog);
    }

    // Keeps only each row's ref, in the order the finder returned the rows.
    std::vector<std::string> refs(std::string_view text, std::size_t limit = 20) const {
        std::vector<std::string> out;
        for (const CLIFoundItem& row : find(text, limit)) out.push_back(row.ref);
        return out;
    }

    CLIFixture fixture;
    // The fixed seconds value gives every run the same moment for the ranker.
    Ranker ranker{fixture.index,
                  RankingContext::unknown(),
                  std::make_shared<const LearningModel>(),
                  {},
                  Availability::unknown(),
                  *dateFromSecondsSince1970(1718000000),
                  ContextRules::standard(),
                  StaticPriors::standard(),
                  ColdStartTable::standard()};
};

// The expected text lists its keys in alphabetical order. A command row carries id, keys, menuPath
// and qualifiedName, and "undo" is an exact title match.
TEST_F(CLIFinderTest, PlainTextRowsAsJSON) {
    const std::vector<CLIFoundItem> rows = find("undo");
    ASSERT_FALSE(rows.empty());
    const RowText first = rowText(rows.front());
    EXPECT_EQ(
        first.json,
        R"({"id":1,"isExact":true,"keys":["Command+Z"],"kind":"command","menuPath":[],"qualifiedName":"Edit/Undo","ref":"cmd:Edit/Undo","title":"Undo"})");
    EXPECT_TRUE(first.hasScore);
    // The fixture has six Zoom commands (ids 6 to 11), so a limit of 3 must cut the list to
    // exactly three.
    EXPECT_EQ(refs("zoom", 3).size(), 3u);
}

// Ids 1 and 17 share the key Edit/Undo. "undo again" ranks the later one's title first, yet its id
// and keys are those of id 1, the first command with that key.
TEST_F(CLIFinderTest, CommandFieldsComeFromTheFirstCommandOfAKey) {
    const std::vector<CLIFoundItem> rows = find("undo again");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().title, "Undo Again");
    EXPECT_EQ(rows.front().id, 1);
    EXPECT_EQ(rows.front().keys, std::vector<std::string>{"Command+Z"});
}

// Select Track 1, 2 and 3 come back as one family row labelled "1…3". Its qualified name is that
// of the first member.
TEST_F(CLIFinderTest, FamilyRowCarriesItsLabel) {
    const std::vector<CLIFoundItem> rows = find("select track");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().family, "1\u20263");
    EXPECT_EQ(rows.front().qualifiedName, "Project/Select Track 1");
}

// Each scope keeps a single kind. "/macro" is accepted here, although the usage sentence lists
// only "/m".
TEST_F(CLIFinderTest, SlashScopes) {
    const std::string echo = std::string("plg:") + CLIFixture::spaceEcho;
    EXPECT_EQ(refs("/c zoom out"), std::vector<std::string>{"cmd:Zoom/Zoom Out"});
    EXPECT_EQ(refs("/p echo"), std::vector<std::string>{echo});
    EXPECT_EQ(refs("/i"), std::vector<std::string>{std::string("plg:") + CLIFixture::grandPiano});
    EXPECT_EQ(refs("/ch vocal"), std::vector<std::string>{"chn:" + uuid(10).string()});
    EXPECT_EQ(refs("/macro bounce"), std::vector<std::string>{"mac:" + uuid(2).string()});

    // A bare "/p" is the plug-in scope with nothing typed: effects only.
    const std::vector<CLIFoundItem> plugins = find("/p");
    // The fixture has six plug-ins and Grand Piano is the one instrument, so the bare plug-in
    // scope gives 6 − 1 = 5 rows.
    EXPECT_EQ(plugins.size(), 5u);
    for (const CLIFoundItem& row : plugins) EXPECT_EQ(row.kind, "plugin") << row.title;

    // A plug-in row has a vendor and no id or qualifiedName. isExact is false because "echo" is
    // only part of "Space Echo".
    const RowText row = rowText(find("/p echo").front());
    EXPECT_EQ(row.json, R"({"isExact":false,"keys":[],"kind":"plugin","menuPath":[],"ref":")" + echo +
                            R"(","title":"Space Echo","vendor":"Maker"})");
}

// Two commands are bound to Command+Z: Edit/Undo (id 1) and Secret/Wipe (id 15). The limit still
// applies, and a combination nobody uses gives no rows rather than an error.
TEST_F(CLIFinderTest, KeyBindingRows) {
    const std::vector<CLIFoundItem> rows = find("/kb cmd+z");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(
        rowText(rows[0]).json,
        R"({"id":1,"isExact":true,"keys":["Command+Z"],"kind":"command","menuPath":[],"qualifiedName":"Edit/Undo","ref":"cmd:Edit/Undo","title":"Undo"})");
    // Hidden from the index, bound all the same.
    EXPECT_EQ(
        rowText(rows[1]).json,
        R"({"id":15,"isExact":true,"keys":["Command+Z"],"kind":"command","menuPath":[],"qualifiedName":"Secret/Wipe","ref":"cmd:Secret/Wipe","title":"Wipe"})");
    // Key-binding rows are not ranked, so neither of them carries a score.
    EXPECT_FALSE(rowText(rows[0]).hasScore || rowText(rows[1]).hasScore);

    EXPECT_EQ(find("/kb cmd+z", 1).size(), 1u);
    EXPECT_TRUE(find("/kb cmd+shift+x").empty());
}

// The code is "usage" for text that cannot be a query and "notFound" for a category that does not
// exist. A bare "/c" is a category search for an empty name, whereas a bare "/p" is a valid
// search. The sentence quotes unknown slash text as typed, leading blank included.
TEST_F(CLIFinderTest, Refusals) {
    const std::string scopes = "find takes text, /c, /p, /i, /ch, /m or /kb, not \u201C";
    const struct {
        const char* name;
        std::string text;
        std::string code;
        std::string message;
    } rows[] = {
        {"blanks only", " \t ", "usage", "Type something to search for."},
        {"no such category", "/c nosuch", "notFound", "No category matches \u201Cnosuch\u201D."},
        {"bare category command", "/c", "notFound", "No category matches \u201C\u201D."},
        {"no key combination", "/kb banana", "usage", "\u201Cbanana\u201D is not a key combination, e.g. cmd+shift+z."},
        {"favorites", "/fav", "usage", scopes + "/fav\u201D."},
        {"top, as typed", " /top x", "usage", scopes + " /top x\u201D."},
        {"slots", "/s", "usage", scopes + "/s\u201D."},
        {"a slot number", "/p3 eq", "usage", scopes + "/p3 eq\u201D."},
        {"unknown command", "/nonsense", "usage", scopes + "/nonsense\u201D."},
    };
    // SCOPED_TRACE names the row in any failure, and ADD_FAILURE catches a text that throws
    // nothing.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            find(row.text);
            ADD_FAILURE() << "no error";
        } catch (const CLIError& error) {
            EXPECT_EQ(error.code().rawValue, row.code);
            EXPECT_EQ(error.message(), row.message);
        }
    }
}

// Each of the five command kinds has its own name. Plug-ins split on the instrument flag, and an
// app action is named "app" whatever the action.
TEST(CLIFinderKindTest, KindNames) {
    using Kind = SearchItem::Kind;
    const std::pair<Kind, std::string> rows[] = {
        {Kind::command(CommandKind::command), "command"},
        {Kind::command(CommandKind::cubaseMacro), "cubaseMacro"},
        {Kind::command(CommandKind::logicalPreset), "logicalPreset"},
        {Kind::command(CommandKind::projectLogicalPreset), "projectLogicalPreset"},
        {Kind::command(CommandKind::processPlugin), "processPlugin"},
        {Kind::plugin(false), "plugin"},
        {Kind::plugin(true), "instrument"},
        {Kind::app(AppAction::quit), "app"},
        {Kind::userMacro(), "macro"},
        {Kind::chain(), "chain"},
    };
    for (const auto& [kind, name] : rows) EXPECT_EQ(CLIFinder::kindName(kind), name);
}

// An empty Catalog gives an empty map from commandsByKey, so the command is not found there. Its
// own keys ("Command+Q") are not copied, which shows the command fields come only from the catalog
// lookup. Score and family pass through unchanged.
TEST(CLIFinderKindTest, CommandItemMissingFromTheCatalogHasNoCommandFields) {
    const SearchItem item = SearchItem::command(Command::make(5, {"Gone", "Away"}, "Away", {"Command+Q"}), {}, {});
    const CLIFoundItem row = CLIFinder::foundItem(item, CLIFinder::commandsByKey(Catalog()), false, 1.5, "x");
    EXPECT_FALSE(row.qualifiedName || row.id);
    EXPECT_TRUE(row.keys.empty());
    EXPECT_EQ(row.score, 1.5);
    EXPECT_EQ(row.family, "x");
}

}  // namespace
}  // namespace vexmoor
