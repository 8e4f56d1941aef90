/*
 * Checks how SearchIndexFactory turns a catalog, a library of hidden entries and aliases, user
 * macros, plug-in chains and menu paths into a SearchIndex. Items come out in a fixed order:
 * catalog commands, then plug-ins, macros and chains, and last the app actions in their enum
 * order. The library can hide items and attach aliases, and menu paths are matched to commands by
 * category and name. App action titles go through Localization, so one fixture swaps the
 * process-wide translation bundle and restores it afterwards.
 */
#include "PaletteCore/Search/SearchIndexFactory.hpp"

#include "PaletteCore/Support/Localization.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vexmoor {
namespace {

using Kind = SearchItem::Kind;

const UUID macroID = *UUID::parse("11111111-2222-3333-4444-555555555555");
// Never passed to the factory, so hiding this macro must remove nothing.
const UUID otherMacroID = *UUID::parse("11111111-2222-3333-4444-666666666666");
const UUID chainID = *UUID::parse("AAAAAAAA-2222-3333-4444-555555555555");

// English titles of the app actions in allCases<AppAction>() order; the tests walk this list in
// step with that order.
const std::vector<std::string> englishTitles = {"Vexmoor Settings",
                                                "Regenerate Catalog and Script",
                                                "Record Macro",
                                                "Stop Recording Macro",
                                                "Vexmoor Help",
                                                "Build Menu Map",
                                                "Open Vexmoor Data Folder",
                                                "Open Vexmoor Diagnostics",
                                                "Quit Vexmoor"};

// Three commands and two plug-ins: BBBB lists the Instrument type and becomes an instrument, and
// AAAA stays an effect.
Catalog sampleCatalog() {
    Catalog catalog;
    catalog.commands = {Command::make(1, {"Edit", "Undo"}, "Undo", {}), Command::make(2, {"Edit", "Redo"}, "Redo", {}),
                        Command::make(3, {"Zoom", "Zoom In"}, "Zoom In", {})};
    catalog.plugins = {Plugin::make("AAAA", "Reverb", "Maker", {"Fx", "Reverb"}, PluginFormat::vst3),
                       Plugin::make("BBBB", "Synth", "Maker", {"Instrument"}, PluginFormat::vst3)};
    return catalog;
}

std::vector<std::string> storageKeys(const SearchIndex& index) {
    std::vector<std::string> keys;
    for (const SearchItem& item : index.items()) keys.push_back(item.ref.storageKey());
    return keys;
}

// Always adds the Bounce macro and the Vocal chain. With sampleCatalog, items then sit at fixed
// positions: commands 0-2, plug-ins 3-4, macro 5, chain 6 and app actions 7-15.
SearchIndex make(const Catalog& catalog, const Library& library, const SearchIndexFactory::MenuPaths& menuPaths = {}) {
    return SearchIndexFactory::make(catalog, library, {UserMacro{.id = macroID, .name = "Bounce"}},
                                    {PluginChain{.id = chainID, .name = "Vocal"}}, menuPaths, Synonyms::standard());
}

TEST(SearchIndexFactoryTest, EmptyCatalogGivesTheNineAppActions) {
    const SearchIndex index =
        SearchIndexFactory::make(Catalog::empty(), Library::empty(), {}, {}, {}, Synonyms::standard());
    // With nothing else to index, only the nine app actions remain, each with no aliases.
    ASSERT_EQ(index.count(), 9);
    const auto actions = allCases<AppAction>();
    for (std::size_t i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(englishTitles[i]);
        EXPECT_EQ(index.items()[i], SearchItem::app(actions[i], englishTitles[i], {}));
        EXPECT_EQ(SearchIndexFactory::title(actions[i]), englishTitles[i]);
    }
    EXPECT_EQ(SearchIndexFactory::title(AppAction::openLog), "Open Vexmoor Diagnostics");
}

// Where the menu map cannot be built, its action alone is left out, from
// the index and from the list the offline tool names its snapshot by.
TEST(SearchIndexFactoryTest, WithoutTheMenuMapEveryOtherAppActionIsOffered) {
    using Offer = SearchIndexFactory::MenuMapOffer;
    using enum AppAction;
    const struct {
        Offer offer;
        std::vector<AppAction> expected;
    } cases[] = {
        {Offer::offered,
         {openSettings, regenerate, startRecording, stopRecording, showHelp, buildMenuMap, openDataFolder, openLog,
          quit}},
        {Offer::unavailable,
         {openSettings, regenerate, startRecording, stopRecording, showHelp, openDataFolder, openLog, quit}},
    };
    for (const auto& [offer, expected] : cases) {
        SCOPED_TRACE(offer == Offer::offered ? "offered" : "unavailable");
        // offeredActions and the built index must name the same actions in the same order.
        EXPECT_EQ(SearchIndexFactory::offeredActions(offer), expected);

        // The offer is an extra last argument; the other tests leave it out and still get
        // buildMenuMap, so offering is the default there.
        const SearchIndex index =
            SearchIndexFactory::make(Catalog::empty(), Library::empty(), {}, {}, {}, Synonyms::standard(), offer);
        std::vector<AppAction> indexed;
        // Every item here is an app action, since the catalog and library are empty and no macros
        // or chains are passed.
        for (const SearchItem& item : index.items()) indexed.push_back(item.ref.as<ItemRef::AppRef>()->action);
        EXPECT_EQ(indexed, expected);
    }
}

TEST(SearchIndexFactoryTest, ItemsComeInCatalogThenUserOrder) {
    const SearchIndex index = make(sampleCatalog(), Library::empty());
    const std::vector<std::string> expected = {"cmd:Edit/Undo",
                                               "cmd:Edit/Redo",
                                               "cmd:Zoom/Zoom In",
                                               "plg:AAAA",
                                               "plg:BBBB",
                                               "mac:" + macroID.string(),
                                               "chn:" + chainID.string(),
                                               "app:openSettings",
                                               "app:regenerate",
                                               "app:startRecording",
                                               "app:stopRecording",
                                               "app:showHelp",
                                               "app:buildMenuMap",
                                               "app:openDataFolder",
                                               "app:openLog",
                                               "app:quit"};
    // A storage key is a kind prefix (cmd, plg, mac, chn, app) plus the item's identity, so this
    // one list checks both order and identity.
    EXPECT_EQ(storageKeys(index), expected);
    // Index 4 is BBBB, whose Instrument type marks it as an instrument plug-in.
    EXPECT_EQ(index.items()[4].kind, Kind::plugin(true));
    EXPECT_EQ(index.items()[5].kind, Kind::userMacro());
    EXPECT_EQ(index.items()[6].kind, Kind::chain());
    // Commands without a menu path or aliases get empty ones.
    EXPECT_TRUE(index.items()[0].menuPath.empty());
    EXPECT_TRUE(index.items()[0].aliases.empty());
    // The synonyms handed to the factory are kept on the index unchanged.
    EXPECT_EQ(index.synonyms().targets("quant"), Synonyms::standard().targets("quant"));
}

TEST(SearchIndexFactoryTest, HiddenEntries) {
    struct Row {
        const char* name;
        std::vector<Library::HiddenEntry> hidden;
        std::vector<std::string> missing;
    };
    // Each row hides some entries and names the storage keys that must disappear. Every other key
    // must stay, in its original order.
    const Row rows[] = {
        {"a category hides its commands only",
         {Library::HiddenEntry::category("Edit")},
         {"cmd:Edit/Undo", "cmd:Edit/Redo"}},
        {"one command", {Library::HiddenEntry::item(ItemRef::command("Edit", "Redo"))}, {"cmd:Edit/Redo"}},
        {"one plug-in", {Library::HiddenEntry::item(ItemRef::plugin("AAAA"))}, {"plg:AAAA"}},
        {"one macro", {Library::HiddenEntry::item(ItemRef::macro(macroID))}, {"mac:" + macroID.string()}},
        {"one chain", {Library::HiddenEntry::item(ItemRef::chain(chainID))}, {"chn:" + chainID.string()}},
        {"app actions stay", {Library::HiddenEntry::item(ItemRef::app(AppAction::quit))}, {}},
        {"a category of another kind's name hides no plug-in", {Library::HiddenEntry::category("Fx")}, {}},
        {"another macro", {Library::HiddenEntry::item(ItemRef::macro(otherMacroID))}, {}},
    };
    // Baseline with nothing hidden, from which each row's expected list is derived.
    const std::vector<std::string> all = storageKeys(make(sampleCatalog(), Library::empty()));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Library library;
        library.hidden = row.hidden;
        std::vector<std::string> expected;
        for (const std::string& key : all)
            if (std::find(row.missing.begin(), row.missing.end(), key) == row.missing.end()) expected.push_back(key);
        EXPECT_EQ(storageKeys(make(sampleCatalog(), library)), expected);
    }
}

TEST(SearchIndexFactoryTest, AliasesAndMenuPathsReachTheirItems) {
    Library library;
    // Aliases are keyed by ItemRef and reach every item kind, app actions included.
    library.aliases[ItemRef::command("Edit", "Undo")] = {"oops", "back"};
    library.aliases[ItemRef::plugin("AAAA")] = {"room"};
    library.aliases[ItemRef::macro(macroID)] = {"mixdown"};
    library.aliases[ItemRef::chain(chainID)] = {"vox"};
    library.aliases[ItemRef::app(AppAction::quit)] = {"exit"};
    // Menu paths are keyed by a command's category and name; here Zoom/Zoom In maps to a
    // three-level menu path.
    const SearchIndexFactory::MenuPaths menuPaths = {{{"Zoom", "Zoom In"}, {"View", "Zoom", "Zoom In"}}};
    const SearchIndex index = make(sampleCatalog(), library, menuPaths);

    EXPECT_EQ(index.items()[0].aliases, (std::vector<std::string>{"oops", "back"}));
    EXPECT_EQ(index.items()[2].menuPath, (std::vector<std::string>{"View", "Zoom", "Zoom In"}));
    EXPECT_EQ(index.items()[3].aliases, std::vector<std::string>{"room"});
    EXPECT_EQ(index.items()[5].aliases, std::vector<std::string>{"mixdown"});
    EXPECT_EQ(index.items()[6].aliases, std::vector<std::string>{"vox"});
    EXPECT_EQ(index.items()[15].aliases, std::vector<std::string>{"exit"});
    // Aliases also become exact keys. Quit is the last app action, at 7 + 8 = 15.
    EXPECT_EQ(index.exactKeys().at("exit"), std::vector<std::int32_t>{15});
}

// Puts the process's translations back after each test.
class SearchIndexFactoryLocalizationTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = Localization::bundle(); }
    void TearDown() override { Localization::setBundle(saved_); }

private:
    Localization::Bundle saved_;
};

// Only texts present in the bundle are translated: quit changes, while the settings title, absent
// from the bundle, stays English.
TEST_F(SearchIndexFactoryLocalizationTest, AppTitlesAreTranslated) {
    auto bundle = std::make_shared<TranslationBundle>();
    bundle->texts["Quit Vexmoor"] = "Salir de Vexmoor";
    Localization::setBundle(bundle);
    EXPECT_EQ(SearchIndexFactory::title(AppAction::quit), "Salir de Vexmoor");
    const SearchIndex index =
        SearchIndexFactory::make(Catalog::empty(), Library::empty(), {}, {}, {}, Synonyms::standard());
    // Index 8 is quit, the last of the nine actions in an otherwise empty index.
    EXPECT_EQ(index.items()[8].title, "Salir de Vexmoor");
    EXPECT_EQ(index.items()[0].title, "Vexmoor Settings");
}

}  // namespace
}  // namespace vexmoor
