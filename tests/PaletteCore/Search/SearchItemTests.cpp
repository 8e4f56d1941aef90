/*
 * Checks SearchItem's constructors for each source: command, plug-in, macro, chain and app action.
 * It also checks the kind rules behind sort order and the effect, instrument and macro flags, and
 * how a process-plug-in command yields a plug-in uid. Last, it checks that equality and hashing
 * see every field.
 */
#include "PaletteCore/Search/SearchItem.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace vexmoor {
namespace {

using Kind = SearchItem::Kind;

// Fixed ids let the expected items name the same refs as the built ones.
const UUID macroID = *UUID::parse("11111111-2222-3333-4444-555555555555");
const UUID chainID = *UUID::parse("AAAAAAAA-2222-3333-4444-555555555555");

TEST(SearchItemTest, ConstructorsFillTheirFields) {
    const Command command = Command::make(7, {"Edit", "Undo"}, "Undo", {"Cmd+Z"});
    // The ref comes from the command's category and name, and the passed aliases and menu path are
    // stored as given.
    EXPECT_EQ(SearchItem::command(command, {"back"}, {"Edit", "Undo"}),
              (SearchItem{.ref = ItemRef::command("Edit", "Undo"),
                          .kind = Kind::command(CommandKind::command),
                          .title = "Undo",
                          .category = "Edit",
                          .aliases = {"back"},
                          .menuPath = {"Edit", "Undo"}}));

    const Plugin plugin = Plugin::make("abc1", "Verb", "", {"Fx", "Reverb"}, PluginFormat::vst3, "1.0", {"Mine"});
    // The plug-in's uid is upper-cased in the ref, an empty vendor stays present rather than
    // absent, and its collections are copied in.
    EXPECT_EQ(SearchItem::plugin(plugin, {}), (SearchItem{.ref = ItemRef::plugin("ABC1"),
                                                          .kind = Kind::plugin(false),
                                                          .title = "Verb",
                                                          .vendor = "",  // present although empty
                                                          .subCategories = {"Fx", "Reverb"},
                                                          .collections = {"Mine"}}));

    EXPECT_EQ(
        SearchItem::macro(UserMacro{.id = macroID, .name = "Bounce"}, {"b"}),
        (SearchItem{.ref = ItemRef::macro(macroID), .kind = Kind::userMacro(), .title = "Bounce", .aliases = {"b"}}));
    // A chain item keeps only its id and name; the chain's plug-in uids do not appear in it.
    EXPECT_EQ(SearchItem::chain(PluginChain{.id = chainID, .name = "Vocal", .uids = {"X"}}, {}),
              (SearchItem{.ref = ItemRef::chain(chainID), .kind = Kind::chain(), .title = "Vocal"}));
    EXPECT_EQ(SearchItem::app(AppAction::quit, "Quit", {"exit"}), (SearchItem{.ref = ItemRef::app(AppAction::quit),
                                                                              .kind = Kind::app(AppAction::quit),
                                                                              .title = "Quit",
                                                                              .aliases = {"exit"}}));
}

TEST(SearchItemTest, KindsAndTheirSortOrder) {
    struct Row {
        const char* name;
        SearchItem item;
        int sortOrder;
        bool isFX, isInstrument, isMacro;
    };
    // Sort order groups kinds. Plain commands and both logical-preset kinds get 0, macros of
    // either source 1, plug-ins and chains 2, process-plug-in commands 3 and app actions 4.
    // isMacro covers both macro kinds, and only plug-in kinds are effects or instruments, by their
    // flag.
    const Row rows[] = {
        {"key command", {.kind = Kind::command(CommandKind::command)}, 0, false, false, false},
        {"logical preset", {.kind = Kind::command(CommandKind::logicalPreset)}, 0, false, false, false},
        {"project logical preset", {.kind = Kind::command(CommandKind::projectLogicalPreset)}, 0, false, false, false},
        {"cubase macro", {.kind = Kind::command(CommandKind::cubaseMacro)}, 1, false, false, true},
        {"user macro", {.kind = Kind::userMacro()}, 1, false, false, true},
        {"effect", {.kind = Kind::plugin(false)}, 2, true, false, false},
        {"instrument", {.kind = Kind::plugin(true)}, 2, false, true, false},
        {"chain", {.kind = Kind::chain()}, 2, false, false, false},
        {"process plug-in", {.kind = Kind::command(CommandKind::processPlugin)}, 3, false, false, false},
        {"app action", {.kind = Kind::app(AppAction::showHelp)}, 4, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.item.kind.sortOrder(), row.sortOrder);
        EXPECT_EQ(row.item.isFXPlugin(), row.isFX);
        EXPECT_EQ(row.item.isInstrumentPlugin(), row.isInstrument);
        EXPECT_EQ(row.item.isMacro(), row.isMacro);
    }
}

TEST(SearchItemTest, InstrumentSubCategoryInAnyCaseMakesAnInstrument) {
    // A sub-category of Instrument in any letter case, or contentplayer, makes the plug-in an
    // instrument.
    for (const char* type : {"Instrument", "INSTRUMENT", "contentplayer"}) {
        SCOPED_TRACE(type);
        const SearchItem item =
            SearchItem::plugin(Plugin::make("u", "Synth", "Me", {"Synth", type}, PluginFormat::vst3), {});
        EXPECT_EQ(item.kind, Kind::plugin(true));
        EXPECT_TRUE(item.isInstrumentPlugin());
    }
}

TEST(SearchItemTest, ProcessPluginUIDIsTheUpperCasedName) {
    // A command counts as a process plug-in by its Process Plug-in category, and its uid is its
    // name upper-cased.
    const Command process = Command::make(1, {"Process Plug-in", "56535441626364"}, "Reverb", {});
    ASSERT_EQ(process.kind, CommandKind::processPlugin);
    EXPECT_EQ(SearchItem::command(process, {}, {}).processPluginUID(), "56535441626364");
    const Command lower = Command::make(1, {"Process Plug-in", "5653abcdef"}, "Reverb", {});
    EXPECT_EQ(SearchItem::command(lower, {}, {}).processPluginUID(), "5653ABCDEF");

    // Commands of other categories, plug-in items and a process kind on a non-command ref all give
    // no uid.
    EXPECT_EQ(SearchItem::command(Command::make(2, {"Edit", "abc"}, "Abc", {}), {}, {}).processPluginUID(),
              std::nullopt);
    EXPECT_EQ(SearchItem::plugin(Plugin::make("abc", "Abc", "", {}, PluginFormat::vst3), {}).processPluginUID(),
              std::nullopt);
    // A process-plug-in kind whose reference is no command names no uid.
    const SearchItem odd{.ref = ItemRef::plugin("abc"), .kind = Kind::command(CommandKind::processPlugin)};
    EXPECT_EQ(odd.processPluginUID(), std::nullopt);
}

TEST(SearchItemTest, EqualityAndHashCoverEveryField) {
    const SearchItem base = SearchItem::command(Command::make(1, {"Edit", "Undo"}, "Undo", {}), {"a"}, {"Edit"});
    // Each variant changes exactly one field of base, collections included, and must differ from
    // base in both equality and hash.
    std::vector<SearchItem> variants(8, base);
    variants[0].ref = ItemRef::command("Edit", "Redo");
    variants[1].kind = Kind::command(CommandKind::logicalPreset);
    variants[2].title = "Undo!";
    variants[3].category = std::nullopt;
    variants[4].aliases.push_back("b");
    variants[5].vendor = "";
    variants[6].subCategories = {"Fx"};
    variants[7].menuPath = {};
    SearchItem collections = base;
    collections.collections = {"Mine"};
    variants.push_back(collections);

    std::unordered_set<SearchItem> set{base};
    for (const SearchItem& variant : variants) {
        EXPECT_NE(variant, base);
        EXPECT_NE(std::hash<SearchItem>{}(variant), std::hash<SearchItem>{}(base));
        set.insert(variant);
    }
    // All variants stay distinct in the set, so it holds one entry per variant plus base.
    EXPECT_EQ(set.size(), variants.size() + 1);
    // A copy hashes like the original.
    EXPECT_EQ(std::hash<SearchItem>{}(base), std::hash<SearchItem>{}(SearchItem(base)));
}

}  // namespace
}  // namespace vexmoor
