/*
 * Checks the columns SearchIndex builds from a list of SearchItems. It builds a vocabulary of
 * distinct lower-cased words, stored as one scalar array with start and length columns, plus
 * per-field word lists. It also builds compound words from split tokens and per-item field ranges.
 * Further tests cover exact-match keys, category and reference lookups, merging process-plug-in
 * commands with their plug-ins, numbered families, character masks, column-limit errors and
 * SearchScope equality. Items are built by small helpers and indexed with no synonyms, so each
 * column can be predicted by hand.
 */
#include "PaletteCore/Search/SearchIndex.hpp"

#include "PaletteCore/Search/SearchIndexError.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace vexmoor {
namespace {

using FieldKind = SearchIndex::FieldKind;
using Kind = SearchItem::Kind;
using Ints = std::vector<std::int32_t>;

// Wraps a bare Command with id 0 whose ref is category/name; the title falls back to the name when
// none is given.
SearchItem indexedCommand(std::string category, std::string name, std::string title = {}) {
    return SearchItem::command(Command::make(0, {category, name}, title.empty() ? name : title, {}), {}, {});
}

// Builds an effect plug-in item by hand, so tests can set its uid, vendor and types freely.
SearchItem plugin(std::string uid, std::string name, std::string vendor = "Maker",
                  std::vector<std::string> types = {"Fx"}) {
    return SearchItem{.ref = ItemRef::plugin(uid),
                      .kind = Kind::plugin(false),
                      .title = std::move(name),
                      .vendor = std::move(vendor),
                      .subCategories = std::move(types)};
}

// Sets the last id byte from a counter shared by all calls, so macros built here get distinct
// refs.
SearchItem indexedMacro(std::string title, std::vector<std::string> aliases = {}) {
    static int next = 0;
    UUID id{};
    id.bytes[15] = static_cast<std::uint8_t>(++next);
    return SearchItem{.ref = ItemRef::macro(id), .kind = Kind::userMacro(), .title = title, .aliases = aliases};
}

SearchIndex buildIndex(std::vector<SearchItem> items) { return SearchIndex(std::move(items), Synonyms::none()); }

// The vocabulary texts in id order, rebuilt from the scalar columns.
std::vector<std::u32string> vocabulary(const SearchIndex& index) {
    std::vector<std::u32string> texts;
    for (std::size_t id = 0; id < index.vocabStart().size(); ++id) {
        const auto start = index.vocabChars().begin() + index.vocabStart()[id];
        texts.emplace_back(start, start + index.vocabLength()[id]);
    }
    return texts;
}

// Words are lower-cased, and MixWindow splits at the case change into mix and window. The compound
// mixwindow is added right after those two, before devices, so ids follow first appearance: open
// 0, mix 1, window 2, mixwindow 3, devices 4, editor 5. Starts are running sums of lengths: 0, 4,
// 7, 13, 22, 29, ending at 35 scalars.
TEST(SearchIndexTest, WorkedExampleColumnByColumn) {
    SearchItem devices = indexedCommand("Devices", "Open MixWindow");
    SearchItem editor{.ref = ItemRef::app(AppAction::showHelp),
                      .kind = Kind::app(AppAction::showHelp),
                      .title = "Open Editor",
                      .aliases = {"Editor"}};
    const SearchIndex index = buildIndex({devices, editor});

    EXPECT_EQ(vocabulary(index),
              (std::vector<std::u32string>{U"open", U"mix", U"window", U"mixwindow", U"devices", U"editor"}));
    EXPECT_EQ(index.vocabStart(), (Ints{0, 4, 7, 13, 22, 29}));
    EXPECT_EQ(index.vocabLength(), (Ints{4, 3, 6, 9, 7, 6}));
    EXPECT_EQ(index.vocabChars().size(), 35u);
    EXPECT_EQ(index.vocabNumber(), std::vector<std::optional<std::int64_t>>(6));
    EXPECT_EQ(index.vocabSign(), std::vector<std::int8_t>(6, 0));
    EXPECT_EQ(index.vocabIsStopWord(), std::vector<bool>(6, false));
    EXPECT_TRUE(index.numericVocab().empty());

    // Item 0 gives a title and a category field, item 1 a title and an alias field. Each field's
    // words are the slice [fieldWordStart, fieldWordEnd) of fieldWords; for example, field 2 is
    // [4, 6), which is open and editor.
    EXPECT_EQ(index.fieldKind(),
              (std::vector<FieldKind>{FieldKind::title, FieldKind::category, FieldKind::title, FieldKind::alias}));
    EXPECT_EQ(index.fieldWords(), (Ints{0, 1, 2, 4, 0, 5, 5}));
    EXPECT_EQ(index.fieldWordStart(), (Ints{0, 3, 4, 6}));
    EXPECT_EQ(index.fieldWordEnd(), (Ints{3, 4, 6, 7}));

    // The one compound, id 3, covers two words from position 1 of its field, mix and window. Only
    // field 0 owns compounds: slice [0, 1) of the compound columns.
    EXPECT_EQ(index.compoundVocab(), (Ints{3}));
    EXPECT_EQ(index.compoundFirst(), (Ints{1}));
    EXPECT_EQ(index.compoundCount(), (Ints{2}));
    EXPECT_EQ(index.fieldCompoundStart(), (Ints{0, 1, 1, 1}));
    EXPECT_EQ(index.fieldCompoundEnd(), (Ints{1, 1, 1, 1}));

    EXPECT_EQ(index.itemFieldStart(), (Ints{0, 2}));
    EXPECT_EQ(index.itemFieldEnd(), (Ints{2, 4}));
    // Title lengths count the raw title's scalars: 14 for Open MixWindow and 11 for Open Editor.
    // -1 marks an item with no family.
    EXPECT_EQ(index.itemTitleLength(), (Ints{14, 11}));
    EXPECT_EQ(index.itemFamily(), (Ints{-1, -1}));
    EXPECT_EQ(index.itemIsMergedProcessPlugin(), std::vector<bool>(2, false));
    EXPECT_EQ(index.maxNameWords(), 3);

    // Exact keys are the lower-cased words of titles and aliases joined by single spaces; the
    // category Devices gives none.
    EXPECT_EQ(index.exactKeys(),
              (SearchIndex::ExactKeyMap{{"open mix window", {0}}, {"open editor", {1}}, {"editor", {1}}}));
    EXPECT_EQ(index.categoryItems(), (SearchIndex::CategoryMap{{"Devices", {0}}}));
    EXPECT_EQ(index.categories(), std::vector<std::string>{"Devices"});
    EXPECT_EQ(index.refIndex().size(), 2u);
    EXPECT_EQ(index.indexOf(editor.ref), 1);
    EXPECT_EQ(index.count(), 2);
    EXPECT_EQ(index.items(), (std::vector<SearchItem>{devices, editor}));
}

TEST(SearchIndexTest, EmptyIndex) {
    for (const SearchIndex& index : {SearchIndex(), buildIndex({})}) {
        EXPECT_EQ(index.count(), 0);
        EXPECT_TRUE(index.vocabChars().empty());
        EXPECT_TRUE(index.vocabStart().empty());
        EXPECT_TRUE(index.fieldKind().empty());
        EXPECT_TRUE(index.compoundVocab().empty());
        EXPECT_TRUE(index.itemFieldStart().empty());
        EXPECT_TRUE(index.exactKeys().empty());
        EXPECT_TRUE(index.categories().empty());
        EXPECT_TRUE(index.families().empty());
        // Without items maxNameWords stays 1, and lookups by ref or by item position come back
        // empty.
        EXPECT_EQ(index.maxNameWords(), 1);
        EXPECT_EQ(index.indexOf(ItemRef::app(AppAction::quit)), std::nullopt);
        EXPECT_EQ(index.familyOf(0), nullptr);
    }
}

TEST(SearchIndexTest, FieldsFollowTheItemsTexts) {
    SearchItem item = indexedCommand("Edit", "Name", "Undo");
    item.aliases = {"back", "...", "oops"};
    item.vendor = "Maker";
    item.subCategories = {"Fx", "Delay"};
    item.menuPath = {"Edit", "History"};
    item.collections = {"Mine"};
    const SearchIndex index = buildIndex({item});
    // Fields run title, each alias that has words, plug-in types, vendor, menu path, category,
    // then collections; the alias ... has no words and makes no field.
    EXPECT_EQ(index.fieldKind(),
              (std::vector<FieldKind>{FieldKind::title, FieldKind::alias, FieldKind::alias, FieldKind::pluginType,
                                      FieldKind::pluginType, FieldKind::vendor, FieldKind::menuPath,
                                      FieldKind::category, FieldKind::collection}));
    // The menu path is one field of all its entries.
    EXPECT_EQ(index.fieldWordEnd()[6] - index.fieldWordStart()[6], 2);
    EXPECT_EQ(index.itemFieldEnd(), (Ints{9}));
}

TEST(SearchIndexTest, TextsWithoutWordsMakeNoField) {
    const SearchIndex index =
        buildIndex({indexedMacro("!!!", {"Undo"}), indexedMacro("?", {"--"}), indexedCommand("...", "Go", "Go")});
    // The first item starts with its alias and has no exact key of its title.
    EXPECT_EQ(index.fieldKind()[0], FieldKind::alias);
    // Item 1 gets no field, since neither ? nor -- has words. Item 2 has only its title, because
    // its category ... has no words either.
    EXPECT_EQ(index.itemFieldStart(), (Ints{0, 1, 1}));
    EXPECT_EQ(index.itemFieldEnd(), (Ints{1, 1, 2}));
    EXPECT_EQ(index.exactKeys(), (SearchIndex::ExactKeyMap{{"undo", {0}}, {"go", {2}}}));
    EXPECT_EQ(index.itemTitleLength(), (Ints{3, 1, 2}));
    // A category of punctuation only is still listed.
    EXPECT_EQ(index.itemsInCategory("..."), (Ints{2}));
    EXPECT_EQ(index.categories(), std::vector<std::string>{"..."});
}

// Only a single token split at a case or letter-digit change makes a compound: MixWindow and EQ3
// do, while Mix Window and mix-window, already separate tokens, do not.
TEST(SearchIndexTest, CompoundsComeOnlyFromSplitWords) {
    const SearchIndex index =
        buildIndex({indexedMacro("Open MixWindow EQ3"), indexedMacro("Mix Window"), indexedMacro("mix-window"),
                    indexedMacro("Mixwindow"), indexedMacro("Eq3 Solo")});
    // "mixwindow" is met first as a compound; the later plain word shares it.
    EXPECT_EQ(vocabulary(index),
              (std::vector<std::u32string>{U"open", U"mix", U"window", U"eq", U"3", U"mixwindow", U"eq3", U"solo"}));
    // compoundFirst is a position inside its own field's word list: eq3 starts at position 3 of
    // field 0 and at position 0 of field 4, the Eq3 Solo title.
    EXPECT_EQ(index.compoundVocab(), (Ints{5, 6, 6}));
    EXPECT_EQ(index.compoundFirst(), (Ints{1, 3, 0}));
    EXPECT_EQ(index.compoundCount(), (Ints{2, 2, 2}));
    EXPECT_EQ(index.fieldCompoundStart(), (Ints{0, 2, 2, 2, 2}));
    EXPECT_EQ(index.fieldCompoundEnd(), (Ints{2, 2, 2, 2, 3}));
    // The plain word Mixwindow reuses id 5, and Eq3 Solo lists only eq, 3 and solo (3, 4, 7),
    // leaving its compound to the compound columns.
    EXPECT_EQ(index.fieldWords(), (Ints{0, 1, 2, 3, 4, 1, 2, 1, 2, 5, 3, 4, 7}));
    EXPECT_EQ(index.vocabNumber()[4], 3);
    EXPECT_EQ(index.vocabNumber()[6], std::nullopt);  // a compound has no number
    EXPECT_EQ(index.numericVocab(), (Ints{4}));
}

TEST(SearchIndexTest, VocabularyKeepsNumbersSignsAndStopWords) {
    // Signs stay in the word text, while vocabNumber keeps the magnitude and vocabSign the sign:
    // +2 gives 2 and 1, -3 gives 3 and -1, and 12 gives 12 and 0. The stop words of and the are
    // still stored.
    const SearchIndex index = buildIndex({indexedMacro("Nudge +2 of -3"), indexedMacro("Level 12 The")});
    EXPECT_EQ(vocabulary(index), (std::vector<std::u32string>{U"nudge", U"+2", U"of", U"-3", U"level", U"12", U"the"}));
    EXPECT_EQ(index.vocabNumber(), (std::vector<std::optional<std::int64_t>>{std::nullopt, 2, std::nullopt, 3,
                                                                             std::nullopt, 12, std::nullopt}));
    EXPECT_EQ(index.vocabSign(), (std::vector<std::int8_t>{0, 1, 0, -1, 0, 0, 0}));
    EXPECT_EQ(index.vocabIsStopWord(), (std::vector<bool>{false, false, true, false, false, false, true}));
    EXPECT_EQ(index.numericVocab(), (Ints{1, 3, 5}));
    EXPECT_EQ(index.maxNameWords(), 4);
}

TEST(SearchIndexTest, ExactKeysListAnItemOncePerText) {
    // An item is listed once per text, so item 0 appears twice under add track: from its title and
    // from the alias add  TRACK, which normalizes the same. Add-Track, split at the hyphen, adds
    // item 1.
    const SearchIndex index = buildIndex({indexedMacro("Add Track", {"add  TRACK", "Add"}), indexedMacro("Add-Track")});
    EXPECT_EQ(index.exactKeys(), (SearchIndex::ExactKeyMap{{"add track", {0, 0, 1}}, {"add", {0}}}));
}

TEST(SearchIndexTest, LookupsByReferenceAndCategory) {
    const SearchItem first = indexedCommand("Edit", "Undo");
    // again shares first's ref under another title, so lookups by ref must settle on the earlier
    // item.
    SearchItem again = indexedCommand("Edit", "Undo");
    again.title = "Undo again";
    const SearchIndex index = buildIndex({indexedCommand("Zoom", "In"), first, again, indexedCommand("edit", "Cut"),
                                          indexedCommand("Audio", "Bounce"), indexedCommand("Edit", "Copy")});
    EXPECT_EQ(index.indexOf(first.ref), 1);
    ASSERT_NE(index.item(first.ref), nullptr);
    EXPECT_EQ(index.item(first.ref)->title, "Undo");
    EXPECT_EQ(index.item(ItemRef::command("Edit", "Paste")), nullptr);

    // Category lookups are exact and case-sensitive with no prefix match, and categories() is
    // sorted with upper case before lower.
    EXPECT_EQ(index.itemsInCategory("Edit"), (Ints{1, 2, 5}));
    EXPECT_EQ(index.itemsInCategory("edit"), (Ints{3}));
    EXPECT_TRUE(index.itemsInCategory("Edi").empty());
    EXPECT_EQ(index.categories(), (std::vector<std::string>{"Audio", "Edit", "Zoom", "edit"}));
}

TEST(SearchIndexTest, CanonicallyEquivalentCategoriesAreOne) {
    // The composed and combining-accent spellings count as one category: categories() lists the
    // composed one, and either spelling finds both items.
    const SearchIndex index = buildIndex({indexedCommand("Caf\u00e9", "A"), indexedCommand("Cafe\u0301", "B")});
    EXPECT_EQ(index.categories(), std::vector<std::string>{"Caf\u00e9"});
    EXPECT_EQ(index.itemsInCategory("Cafe\u0301"), (Ints{0, 1}));
}

TEST(SearchIndexTest, ProcessPluginCommandsMergeWithTheirPlugin) {
    // A Process Plug-in command whose name, upper-cased, equals a plug-in uid is merged with that
    // plug-in. It takes the plug-in's vendor and types unless it has its own. When two plug-ins
    // share the upper-cased uid, the later one is used.
    const SearchIndex index = buildIndex({
        indexedCommand("Process Plug-in", "abcd", "Reverb"),  // 0: lower-case uid
        plugin("abcd", "Reverb", "Early", {"Fx"}),            // 1
        plugin("ABCD", "Reverb", "Late", {"Fx", "Reverb"}),   // 2: the later uid wins
        indexedCommand("Process Plug-in", "ffff", "Gone"),    // 3: its plug-in is not there
        [] {                                                  // 4: keeps its own vendor and types
            SearchItem item = indexedCommand("Process Plug-in", "ABCD", "Reverb");
            item.vendor = "Own";
            item.subCategories = {"Mine"};
            return item;
        }(),
    });
    EXPECT_EQ(index.itemIsMergedProcessPlugin(), (std::vector<bool>{true, false, false, false, true}));
    EXPECT_EQ(index.items()[0].vendor, "Late");
    EXPECT_EQ(index.items()[0].subCategories, (std::vector<std::string>{"Fx", "Reverb"}));
    // Command 3 finds no plug-in, so it stays unmerged and has no vendor.
    EXPECT_EQ(index.items()[3].vendor, std::nullopt);
    EXPECT_EQ(index.items()[4].vendor, "Own");
    EXPECT_EQ(index.items()[4].subCategories, std::vector<std::string>{"Mine"});
    // The inherited texts are indexed: title, two types, vendor, category.
    EXPECT_EQ(index.itemFieldEnd()[0] - index.itemFieldStart()[0], 5);
    EXPECT_EQ(index.fieldKind()[3], FieldKind::vendor);
}

TEST(SearchIndexTest, MergedCommandWithoutVendorTakesAnAbsentVendor) {
    SearchItem noVendor = plugin("AB", "Comp");
    noVendor.vendor = std::nullopt;
    const SearchIndex index = buildIndex({indexedCommand("Process Plug-in", "ab", "Comp"), noVendor});
    EXPECT_TRUE(index.itemIsMergedProcessPlugin()[0]);
    EXPECT_EQ(index.items()[0].vendor, std::nullopt);
}

TEST(SearchIndexTest, FamiliesAreMappedToTheirMembers) {
    // Set Level 2, 1 and 8 form one family ordered by their numbers, so its members are item 2
    // (level 1), 0 (level 2) and 3 (level 8). The plug-in Delay belongs to none.
    const SearchIndex index =
        buildIndex({indexedCommand("Edit", "Set Level 2"), plugin("X", "Delay"), indexedCommand("Edit", "Set Level 1"),
                    indexedCommand("Edit", "Set Level 8")});
    ASSERT_EQ(index.families().size(), 1u);
    EXPECT_EQ(index.families()[0].members, (Ints{2, 0, 3}));
    EXPECT_EQ(index.itemFamily(), (Ints{0, -1, 0, 0}));
    EXPECT_EQ(index.familyOf(3), &index.families()[0]);
    EXPECT_EQ(index.familyOf(1), nullptr);
    // familyOf returns null for items without a family and for positions outside 0..count-1.
    EXPECT_EQ(index.familyOf(-1), nullptr);
    EXPECT_EQ(index.familyOf(4), nullptr);
}

TEST(SearchIndexTest, CharacterMaskClasses) {
    struct Row {
        const char* name;
        std::u32string scalars;
        std::uint64_t mask;
    };
    // Letters a to z set bits 0 to 25 and digits 0 to 9 set bits 26 to 35. Any other scalar sets
    // bit scalar % 27 + 36. For A, 65 % 27 = 11 gives bit 47, and scalar 26 gives 26 + 36 = 62,
    // the highest bit that formula reaches.
    const Row rows[] = {
        {"empty", U"", 0},
        {"letters", U"az", (1ull << 0) | (1ull << 25)},
        {"digits", U"09", (1ull << 26) | (1ull << 35)},
        {"repeats set one bit", U"aaa", 1ull},
        {"upper case is another class", U"A", 1ull << (65 % 27 + 36)},
        {"other scalars", U"+\u00e9", (1ull << (43 % 27 + 36)) | (1ull << (0xE9 % 27 + 36))},
        {"highest other bit", std::u32string(1, char32_t{26}), 1ull << 62},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(characterMask(row.scalars), row.mask);
    }
}

TEST(SearchIndexTest, VocabularyMasksMatchTheirText) {
    const SearchIndex index = buildIndex({indexedMacro("Solo 4")});
    EXPECT_EQ(index.vocabMask(), (std::vector<std::uint64_t>{characterMask(std::u32string(U"solo")),
                                                             characterMask(std::u32string(U"4"))}));
}

TEST(SearchIndexTest, FieldKindRawValues) {
    // Raw values 0 to 6 map to the seven field kinds and back; 7 and above have no kind.
    for (std::uint8_t raw = 0; raw < 7; ++raw)
        EXPECT_EQ(static_cast<std::uint8_t>(*SearchIndex::fieldKindFromRawValue(raw)), raw);
    EXPECT_EQ(SearchIndex::fieldKindFromRawValue(7), std::nullopt);
    EXPECT_EQ(SearchIndex::fieldKindFromRawValue(255), std::nullopt);
}

TEST(SearchIndexTest, CountsPastTheColumnLimitFailCleanly) {
    using Column = SearchIndexError::Column;
    struct Row {
        const char* name;
        std::vector<SearchItem> items;
        std::size_t limit;
        Column column;
        std::uint64_t needed;
        std::size_t fits;  // the smallest limit the items build under
    };
    // Each row fails under a limit of 2 on the column named, reporting what it needed and the
    // limit, then builds once the limit reaches fits. For aB, three vocabulary entries already
    // break a limit of 2, but its four scalars need a limit of 4 to build.
    const Row rows[] = {
        {"items", {indexedMacro("a"), indexedMacro("a"), indexedMacro("a")}, 2, Column::items, 3, 3},
        {"fields", {indexedMacro("a", {"a", "a"})}, 2, Column::fields, 3, 3},
        {"field words", {indexedMacro("a", {"a a"})}, 2, Column::fieldWords, 3, 3},
        // a, b and the compound ab: three entries of four scalars
        {"vocabulary through a compound", {indexedMacro("aB")}, 2, Column::vocabulary, 3, 4},
        {"vocabulary scalars", {indexedMacro("abc")}, 2, Column::vocabChars, 3, 3},
        {"title length", {indexedMacro("!!!")}, 2, Column::titleLength, 3, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            SearchIndex(row.items, Synonyms::none(), row.limit);
            ADD_FAILURE() << "no error";
        } catch (const SearchIndexError& error) {
            EXPECT_EQ(error.column(), row.column);
            EXPECT_EQ(error.needed(), row.needed);
            EXPECT_EQ(error.limit(), row.limit);
        }
        EXPECT_NO_THROW(SearchIndex(row.items, Synonyms::none(), row.fits));
    }
}

TEST(SearchIndexTest, ColumnLimitErrorSaysWhatOutgrewIt) {
    const SearchIndexError error(SearchIndexError::Column::fieldWords, 2147483648u, SearchIndex::maxColumnValue);
    EXPECT_STREQ(error.what(), "search index too large: fieldWords needs 2147483648, the limit is 2147483647");
}

TEST(SearchIndexTest, SynonymsAreKept) {
    const SearchIndex index(std::vector<SearchItem>{}, Synonyms::standard());
    EXPECT_EQ(index.synonyms().targets("quant"), Synonyms::standard().targets("quant"));
}

// Category scopes compare as sets after Unicode normalization, so both spellings give equal scopes
// and hashes. Item scopes ignore order, an empty item scope differs from an empty category scope,
// and the default scope is all().
TEST(SearchScopeTest, EqualityAndHash) {
    const SearchScope::CategorySet composed = {"Caf\u00e9", "Edit"};
    const SearchScope::CategorySet decomposed = {"Edit", "Cafe\u0301"};
    EXPECT_EQ(SearchScope::categories(composed), SearchScope::categories(decomposed));
    EXPECT_EQ(std::hash<SearchScope>{}(SearchScope::categories(composed)),
              std::hash<SearchScope>{}(SearchScope::categories(decomposed)));
    EXPECT_NE(SearchScope::categories(composed), SearchScope::categories({"Edit"}));
    EXPECT_EQ(SearchScope::items({ItemRef::app(AppAction::quit), ItemRef::plugin("A")}),
              SearchScope::items({ItemRef::plugin("A"), ItemRef::app(AppAction::quit)}));
    EXPECT_NE(SearchScope::items({}), SearchScope::categories({}));
    EXPECT_NE(SearchScope::all(), SearchScope::fxPlugins());
    EXPECT_EQ(SearchScope(), SearchScope::all());

    const std::unordered_set<SearchScope> scopes = {SearchScope::all(),
                                                    SearchScope::fxPlugins(),
                                                    SearchScope::instruments(),
                                                    SearchScope::chains(),
                                                    SearchScope::macros(),
                                                    SearchScope::categories({}),
                                                    SearchScope::items({}),
                                                    SearchScope::all(),
                                                    SearchScope::categories(decomposed),
                                                    SearchScope::categories(composed)};
    // Ten scopes go in; the repeated all() and the two spellings of one category set collapse,
    // leaving 8.
    EXPECT_EQ(scopes.size(), 8u);
}

}  // namespace
}  // namespace vexmoor
