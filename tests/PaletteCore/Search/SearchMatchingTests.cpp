#include "PaletteCore/Search/SearchMatching.hpp"

#include "PaletteCore/Catalog/KeyCommandsParser.hpp"
#include "PaletteCore/Search/TitleWords.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vexmoor {

void PrintTo(const UTF16Range& range, std::ostream* out) { *out << range.lowerBound << "..<" << range.upperBound; }

namespace {

using Kind = SearchItem::Kind;
using Ranges = std::vector<UTF16Range>;

SearchItem titled(std::string title, std::vector<std::string> aliases = {}) {
    static int next = 0;
    UUID id{};
    id.bytes[15] = static_cast<std::uint8_t>(++next);
    return SearchItem{
        .ref = ItemRef::macro(id), .kind = Kind::userMacro(), .title = std::move(title), .aliases = aliases};
}

SearchItem command(std::string category, std::string name) {
    return SearchItem::command(Command::make(0, {category, name}, name, {}), {}, {});
}

SearchItem plugin(std::string uid, std::string name, std::string vendor, std::vector<std::string> types,
                  bool isInstrument = false) {
    return SearchItem{.ref = ItemRef::plugin(uid),
                      .kind = Kind::plugin(isInstrument),
                      .title = std::move(name),
                      .vendor = std::move(vendor),
                      .subCategories = std::move(types)};
}

SearchIndex build(std::vector<SearchItem> items, Synonyms synonyms = Synonyms::none()) {
    return SearchIndex(std::move(items), std::move(synonyms));
}

// The match of one item, if the query matches it.
std::optional<TextMatch> matchOf(const SearchIndex& index, std::string_view query, std::int32_t item,
                                 const SearchScope& scope = SearchScope::all()) {
    for (const TextMatch& m : index.match(query, scope))
        if (m.item == item) return m;
    return std::nullopt;
}

std::vector<std::int32_t> itemsOf(const std::vector<TextMatch>& matches) {
    std::vector<std::int32_t> items;
    for (const TextMatch& m : matches) items.push_back(m.item);
    return items;
}

Ranges highlights(const SearchIndex& index, std::string_view query, std::int32_t item = 0) {
    return index.highlights(item, index.prepare(query));
}

TEST(SearchMatchingTest, AddTrackScoresAndHighlights) {
    const SearchIndex index = build({titled("Add Track")});
    struct Row {
        const char* query;
        std::optional<double> score;  // none: the item does not match
        bool isExact;
        Ranges highlights;
    };
    const Row rows[] = {
        // 0.7 + coverage 0.1 + in order 0.1 + first word 0.1
        {"add track", 1.0, true, {{0, 3}, {4, 9}}},
        // Out of order and not from the first word: 0.7 + coverage 0.1.
        {"track add", 0.8, false, {{0, 3}, {4, 9}}},
        // "the" is optional and counts with 0; unplaced, it breaks the order.
        {"add the track", static_cast<double>(2.0f / 3) * 0.7 + (0.1 + 0.1), false, {{0, 3}, {4, 9}}},
        // An acronym: 0.75 × 0.7 + coverage 0.025 + in order + first word.
        {"at", 0.75, false, {{0, 1}, {4, 5}}},
        // Per-character ranges merge.
        {"add tr", std::nullopt, false, {{0, 3}, {4, 6}}},
        {"ADD  Track!", 1.0, true, {{0, 3}, {4, 9}}},
        // Highlights show what was placed, match or not.
        {"zz add", std::nullopt, false, {{0, 3}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query);
        const std::optional<TextMatch> m = matchOf(index, row.query, 0);
        if (row.score) {
            ASSERT_TRUE(m.has_value());
            EXPECT_DOUBLE_EQ(m->textScore, *row.score);
            EXPECT_EQ(m->isExact, row.isExact);
        }
        EXPECT_EQ(highlights(index, row.query), row.highlights);
    }
    EXPECT_FALSE(matchOf(index, "zz add", 0).has_value());
    EXPECT_TRUE(matchOf(index, "add tr", 0).has_value());
    EXPECT_EQ(matchOf(index, "add track", 0)->textScore, 1.0);  // capped exactly
}

TEST(SearchMatchingTest, StructureBonusParts) {
    const SearchIndex index = build({titled("Mute All Tracks"), titled("Open Mix Console Window")});
    // The stop word "all" is left out of coverage; "tracks" does not follow
    // "mute" directly, so no in-order bonus: 0.7 + 0.1 + 0.1.
    EXPECT_DOUBLE_EQ(matchOf(index, "mute tracks", 0)->textScore, 0.9);
    // Half the letters covered, in order, from the first word.
    const PreparedQuery openMix = index.prepare("open mix");
    Matcher matcher(index, openMix);
    EXPECT_DOUBLE_EQ(matcher.structure(1), 7.0 / 20 * 0.1 + 0.1 + 0.1);
    EXPECT_EQ(matcher.choices()[0], (Matcher::Choice{.position = 0, .span = 1}));
    EXPECT_EQ(matcher.choices()[1], (Matcher::Choice{.position = 1, .span = 1}));
    EXPECT_EQ(std::vector<std::uint8_t>(matcher.covered().begin(), matcher.covered().begin() + 4),
              (std::vector<std::uint8_t>{4, 3, 0, 0}));

    // On equal scores the word right after the previous placement wins over
    // one further back, keeping the order.
    const SearchIndex twice = build({titled("Add Track Add")});
    const PreparedQuery trackAdd = twice.prepare("track add");
    Matcher placed(twice, trackAdd);
    EXPECT_DOUBLE_EQ(placed.structure(0), 8.0 / 11 * 0.1 + 0.1);
    EXPECT_EQ(placed.choices()[1].position, 2);
    // Among positions of one class the first stays.
    const SearchIndex gaps = build({titled("Track Mute Add Solo Add")});
    const PreparedQuery gapQuery = gaps.prepare("track add");
    placed.reset(gaps, gapQuery);
    placed.structure(0);
    EXPECT_EQ(placed.choices()[1].position, 2);
}

TEST(SearchMatchingTest, FieldWeightsCapWhatAFieldCanGive) {
    SearchItem item = plugin("A1", "Space Station", "Blue Maker", {"Reverb", "Spatial"});
    item.collections = {"Favourites"};
    SearchItem cmd = command("Transport", "Locate Next Marker");
    cmd.menuPath = {"Navigate", "Markers"};
    const SearchIndex index = build({item, cmd}, Synonyms({}, {{"verb", {"Reverb"}}}));
    struct Row {
        const char* query;
        std::int32_t item;
        float best;
    };
    const Row rows[] = {
        {"station", 0, 1.0f},
        {"spatial", 0, 0.7f},
        {"blue", 0, 0.6f},
        {"favourites", 0, 0.6f},
        {"transport", 1, 0.5f},
        {"navigate", 1, 0.6f},
        {"verb", 0, 0.7f * 0.9f},  // a plug-in-type synonym, through the type row
        {"spa", 0, 3 * 0.3f / 5 + 0.6f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query);
        const PreparedQuery q = index.prepare(row.query);
        const Matcher matcher(index, q);
        EXPECT_FLOAT_EQ(matcher.bestScore(0, row.item), row.best);
    }
    // Alone, a category word gives 0.5 × 0.7 and no structure bonus.
    EXPECT_DOUBLE_EQ(matchOf(index, "transport", 1)->textScore, static_cast<double>(0.5f) * 0.7);
}

TEST(SearchMatchingTest, SpanishFunctionWordsCountOnlyWhenAlone) {
    const SearchIndex index = build({titled("EQ Guitarra"), titled("Pista de Audio")});
    // "de" is left out of the average (two words at 1.0), though, unplaced,
    // it still breaks the in-order bonus: 0.7 + coverage + first word.
    EXPECT_DOUBLE_EQ(matchOf(index, "eq de guitarra", 0)->textScore, 0.9);
    // Alone it counts and must match.
    EXPECT_EQ(itemsOf(index.match("de", SearchScope::all())), (std::vector<std::int32_t>{1}));
}

TEST(SearchMatchingTest, ScopesAdmitTheirItems) {
    SearchItem macroCommand = command("Macro", "Tidy Up");
    macroCommand.kind = Kind::command(CommandKind::cubaseMacro);
    SearchItem process = command("Process Plug-in", "F00D");
    process.kind = Kind::command(CommandKind::processPlugin);
    process.title = "Tidy Verb";
    const SearchIndex index = build({
        plugin("F00D", "Tidy Verb", "Maker", {"Fx"}),                                             // 0
        plugin("B0B0", "Tidy Synth", "Maker", {"Synth"}, true),                                   // 1
        titled("Tidy Macro"),                                                                     // 2
        macroCommand,                                                                             // 3
        process,                                                                                  // 4: merged into 0
        SearchItem{.ref = ItemRef::chain(UUID{}), .kind = Kind::chain(), .title = "Tidy Chain"},  // 5
        command("Edit", "Tidy"),                                                                  // 6
    });
    struct Row {
        const char* name;
        SearchScope scope;
        std::vector<std::int32_t> items;
    };
    const Row rows[] = {
        {"all", SearchScope::all(), {0, 1, 2, 3, 5, 6}},
        {"fx", SearchScope::fxPlugins(), {0}},
        {"instruments", SearchScope::instruments(), {1}},
        {"chains", SearchScope::chains(), {5}},
        {"macros", SearchScope::macros(), {2, 3}},
        {"categories", SearchScope::categories({"Process Plug-in", "Edit"}), {4, 6}},
        {"no categories", SearchScope::categories({}), {}},
        {"items", SearchScope::items({process.ref, ItemRef::plugin("B0B0")}), {1, 4}},
        {"no items", SearchScope::items({}), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(itemsOf(index.match("tidy", row.scope)), row.items);
        // An empty query lists the same items, with score 0.
        const std::vector<TextMatch> all = index.match("", row.scope);
        EXPECT_EQ(itemsOf(all), row.items);
        for (const TextMatch& m : all) EXPECT_EQ(m, (TextMatch{.item = m.item, .textScore = 0, .isExact = false}));
    }
}

TEST(SearchMatchingTest, FamiliesCollapseUnlessTheQueryNamesANumber) {
    const SearchIndex index =
        build({command("Edit", "Set Level 2"), command("Edit", "Set Level 1"), command("Edit", "Set Level 8"),
               command("Edit", "Set Level X"), command("Edit", "Set Levels")});
    ASSERT_EQ(index.families().size(), 1u);
    EXPECT_EQ(itemsOf(index.match("set level", SearchScope::all())), (std::vector<std::int32_t>{1, 4}));
    EXPECT_EQ(itemsOf(index.match("", SearchScope::all())), (std::vector<std::int32_t>{1, 4}));
    EXPECT_EQ(itemsOf(index.match("set level 8", SearchScope::all())), (std::vector<std::int32_t>{2}));
    // "x" counts as a number too, and must match.
    EXPECT_EQ(itemsOf(index.match("set level x", SearchScope::all())), (std::vector<std::int32_t>{3}));
    const SearchScope members = SearchScope::items({index.items()[0].ref, index.items()[3].ref});
    EXPECT_EQ(itemsOf(index.match("set level", members)), (std::vector<std::int32_t>{0, 3}));
}

TEST(SearchMatchingTest, SearchPutsExactMatchesFirstThenScoreThenItem) {
    const SearchIndex index = build({titled("Track Add Later"), titled("Add Track Now"), titled("Adding"),
                                     titled("Later", {"Add"}), titled("Add Track Now")});
    // Items 1 and 4 tie and keep their order.
    const std::vector<TextMatch> found = index.search("add", SearchScope::all());
    EXPECT_EQ(itemsOf(found), (std::vector<std::int32_t>{3, 1, 4, 0, 2}));
    EXPECT_TRUE(found[0].isExact);
    EXPECT_EQ(found[1].textScore, found[2].textScore);
    EXPECT_GT(found[2].textScore, found[3].textScore);
    EXPECT_GT(found[3].textScore, found[4].textScore);

    // Only the first 32 words are scored, so the exact item, with 34 words,
    // is not fully covered and scores below the one of 32 words.
    std::string first32, all34;
    for (int w = 0; w < 34; ++w) {
        const std::string word = {'w', static_cast<char>('a' + w % 26), static_cast<char>('a' + w / 26)};
        (w < 32 ? first32 : all34) += (w ? " " : "") + word;
    }
    all34 = first32 + all34;
    const SearchIndex long_ = build({titled(first32), titled(all34)});
    const std::vector<TextMatch> exactFirst = long_.search(all34, SearchScope::all());
    ASSERT_EQ(itemsOf(exactFirst), (std::vector<std::int32_t>{1, 0}));
    EXPECT_TRUE(exactFirst[0].isExact);
    EXPECT_LT(exactFirst[0].textScore, exactFirst[1].textScore);
}

// Highlights from a title split for this query, from the title's words
// split once per index, and from the placements rating the item found are
// the same.
TEST(SearchMatchingTest, HighlightsFollowHowTheWordMatched) {
    const SearchIndex index =
        build({titled("Reverb"), titled("MixWindow"), titled("Stra\u00dfe \u00d6ffnen"), titled("Add Track"),
               titled("Track", {"Alias"}), titled("Select All"), titled("Mix \U0001F3B9 Keys")},
              Synonyms({{"trk", {"track"}}, {"sa", {"select all"}}}, {}));
    const TitleWords words(index);
    const TitleWords otherWords(build({titled("Keys Mix"), titled("Reverb Plate")}));
    struct Row {
        const char* query;
        std::int32_t item;
        Ranges ranges;
    };
    const Row rows[] = {
        {"verb", 0, {{2, 6}}},                 // infix
        {"rvb", 0, {{0, 1}, {2, 3}, {5, 6}}},  // subsequence
        {"revreb", 0, {{0, 6}}},               // typo: the unit's length
        {"mixw", 1, {{0, 4}}},                 // a compound split over its words
        {"windo", 1, {{3, 8}}},
        {"strasse", 2, {{0, 6}}},  // ß folds to two scalars of one character
        {"off", 2, {{7, 10}}},
        {"trk", 3, {{4, 9}}},          // the synonym's letters, found with its own scalars
        {"sa", 5, {{0, 6}, {7, 10}}},  // a phrase over two words
        {"alias", 4, {}},              // not in the title
        {"keys", 6, {{7, 11}}},        // after a character of two units
        {"", 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query);
        EXPECT_EQ(highlights(index, row.query, row.item), row.ranges);

        const PreparedQuery query = index.prepare(row.query);
        Matcher matcher;
        std::vector<SearchIndex::Candidate> candidates;
        index.candidates(query, SearchScope::all(), matcher, candidates);
        std::int32_t rated = -1;
        for (const SearchIndex::Candidate& candidate : candidates)
            if (candidate.item == row.item && index.rate(query, candidate, matcher)) rated = matcher.ratedTitle();
        Ranges ranges;
        index.highlights(row.item, query, matcher, &words, rated, ranges);
        EXPECT_EQ(ranges, row.ranges);
        // The placements rating found, the title split again.
        index.highlights(row.item, query, matcher, nullptr, rated, ranges);
        EXPECT_EQ(ranges, row.ranges);
        // Words of another index are not read for this one's titles.
        index.highlights(row.item, query, matcher, &otherWords, -1, ranges);
        EXPECT_EQ(ranges, row.ranges);
    }
    EXPECT_TRUE(highlights(index, "verb", 99).empty());
    EXPECT_TRUE(highlights(index, "verb", -1).empty());
    // An item whose title yields no words starts with another field.
    const SearchIndex untitled = build({titled("...", {"Reverb"})});
    EXPECT_TRUE(highlights(untitled, "reverb").empty());
}

TEST(SearchMatchingTest, AQueryOfAnotherIndexMatchesNothing) {
    const SearchIndex small = build({titled("Add")});
    const SearchIndex large = build({titled("Add Track"), titled("Mute All Tracks"), titled("Add Bus")});
    const PreparedQuery stale = small.prepare("add");
    EXPECT_TRUE(large.match(stale, SearchScope::all()).empty());
    EXPECT_TRUE(large.highlights(0, stale).empty());
    // Without tokens it lists the admitted items as ever.
    EXPECT_EQ(large.match(small.prepare(""), SearchScope::all()).size(), 3u);
}

// An index without a word to match, with no items or only titles of
// symbols, matches nothing and still lists its items for an empty query.
TEST(SearchMatchingTest, AnIndexWithoutVocabularyMatchesNothing) {
    const struct {
        const char* name;
        std::vector<SearchItem> items;
    } rows[] = {
        {"no items", {}},
        {"titles without words", {titled("+"), titled("--")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const SearchIndex index = build(row.items, Synonyms::standard());
        for (const char* query : {"a", "add track", "1", "/p"}) {
            EXPECT_TRUE(index.match(query, SearchScope::all()).empty()) << query;
            EXPECT_TRUE(index.search(query, SearchScope::all()).empty()) << query;
        }
        EXPECT_EQ(index.match("", SearchScope::all()).size(), row.items.size());
    }
}

// The buffer-reusing forms give what the value forms give, whatever ran
// through the same buffers before.
TEST(SearchMatchingTest, ReusedBuffersGiveTheSameResults) {
    const SearchIndex index =
        build({titled("Add Track"), titled("Reverb Room"), titled("Select All Tracks"), command("Edit", "Set Level 1"),
               command("Edit", "Set Level 2"), command("Edit", "Set Level 3"), titled("MixWindow")},
              Synonyms::standard());
    PreparedQuery query;
    Matcher matcher;
    std::vector<TextMatch> matches;
    Ranges ranges;
    for (const char* text : {"add track", "r", "", "set level 2", "trk sel", "mixw", "at", "a"}) {
        SCOPED_TRACE(text);
        index.prepare(text, query);
        index.match(query, SearchScope::all(), matcher, matches);
        EXPECT_EQ(matches, index.match(text, SearchScope::all()));
        for (std::int32_t item = 0; item < index.count(); ++item) {
            index.highlights(item, query, matcher, ranges);
            EXPECT_EQ(ranges, highlights(index, text, item)) << item;
        }
    }
}

// Typing a real command's whole name finds a command of that name first,
// as an exact match, and its highlights stay inside the name.
TEST(RealDataSearchMatchingTest, EveryCubaseCommandFindsItselfByName) {
    VEXMOOR_REQUIRE_REAL_FIXTURES(dir);
    const auto document = KeyCommandsParser::parse(test::readFile(dir / "cubase/Cubase 14/Key Commands.xml"));
    std::vector<SearchItem> items;
    for (const KeyCommandEntry& entry : document.commands)
        items.push_back(SearchItem::command(Command::make(0, entry.key, entry.key.name, {}), {}, {}));
    const SearchIndex index(std::move(items), Synonyms::standard());

    PreparedQuery query;
    std::size_t searched = 0;
    for (std::int32_t i = 0; i < index.count(); ++i) {
        const std::string& title = index.items()[static_cast<std::size_t>(i)].title;
        const std::string normalized = TextNormalizer::normalize(title);
        if (normalized.empty()) continue;
        SCOPED_TRACE(title);
        const std::vector<TextMatch> found = index.search(title, SearchScope::all());
        ASSERT_FALSE(found.empty());
        EXPECT_TRUE(found.front().isExact);
        EXPECT_EQ(TextNormalizer::normalize(index.items()[static_cast<std::size_t>(found.front().item)].title),
                  normalized);

        index.prepare(title, query);
        const Ranges ranges = index.highlights(i, query);
        ASSERT_FALSE(ranges.empty());
        for (std::size_t r = 0; r < ranges.size(); ++r) {
            EXPECT_LT(ranges[r].lowerBound, ranges[r].upperBound);
            EXPECT_TRUE(r == 0 || ranges[r].lowerBound > ranges[r - 1].upperBound);
        }
        EXPECT_LE(ranges.back().upperBound, unicode::utf16Length(title));
        ++searched;
    }
    EXPECT_GT(searched, 2000u);
}

}  // namespace
}  // namespace vexmoor
