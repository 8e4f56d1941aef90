// Matching visits only the items the query's words can reach; these tests
// hold it to the full walk over every item, query by query: the same items,
// scores, exact flags and highlights, in every scope a query can take.

#include "PaletteCore/Search/QueryParser.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteCore/Search/SearchMatching.hpp"

#include "support/RankingFixtures.hpp"
#include "support/RealCatalog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using test::commandItem;
using test::macroItem;

// Typed text as the palette hands it on: plain text in the `all` scope, a
// command's argument in the command's scope.
struct Typed {
    std::string text;
    SearchScope scope;
};

std::vector<Typed> scoped(const std::vector<std::string>& inputs) {
    const QueryParser parser({"/"});
    std::vector<Typed> out;
    for (const std::string& input : inputs) {
        const ParsedQuery parsed = parser.parse(input);
        if (const auto* text = parsed.as<ParsedQuery::Text>()) out.push_back({text->text, SearchScope::all()});
        if (const auto* command = parsed.as<ParsedQuery::Command>())
            if (auto scope = command->command.searchScope()) out.push_back({command->argument, *scope});
    }
    return out;
}

// Prefixes of titles as typed, a swapped and a dropped letter, every
// synonym of the table, slash commands and text that is not ASCII.
std::vector<std::string> queriesFor(const SearchIndex& index, std::size_t titles) {
    std::vector<std::string> out = {
        "Bässe",   "über",     "pista de audio", "トラック", "é",       "ñ q",    "de",     "the all", "x",
        "3",       "+1",       "-1 frame",       "eq hi",    "add the", "zz add", "/p rev", "/i pia",  "/m ",
        "/ch voc", "/macro q", "/c edit",        "/p3 rev",  "/kb undo"};
    std::mt19937 random(49);
    const auto n = static_cast<std::uint32_t>(index.count());
    for (std::size_t k = 0; k < titles && n > 0; ++k) {
        const std::string& title = index.items()[random() % n].title;
        // Bytes, so that a prefix may also end inside a character.
        for (std::size_t length = 1; length <= std::min<std::size_t>(title.size(), 14); ++length)
            out.push_back(title.substr(0, length));
        if (title.size() >= 4) {
            std::string swapped = title, dropped = title;
            std::swap(swapped[1], swapped[2]);
            dropped.erase(2, 1);
            out.push_back(swapped);
            out.push_back(dropped);
        }
    }
    for (const auto& [word, targets] : index.synonyms().targetMap()) out.push_back(word + " a");
    return out;
}

// The scopes besides the query's own, that admit items in other ways.
std::vector<SearchScope> otherScopes(const SearchIndex& index) {
    SearchScope::ItemSet refs;
    for (std::int32_t i = 0; i < index.count(); i += 3) refs.insert(index.items()[static_cast<std::size_t>(i)].ref);
    SearchScope::CategorySet categories;
    for (std::size_t c = 0; c < index.categories().size(); c += 2) categories.insert(index.categories()[c]);
    return {SearchScope::fxPlugins(), SearchScope::macros(), SearchScope::items(std::move(refs)),
            SearchScope::categories(std::move(categories))};
}

// The number of queries compared; fails with the first few that differ.
std::size_t expectSameAsFullWalk(const SearchIndex& index, const std::vector<std::string>& inputs, bool everyScope) {
    const std::vector<SearchScope> others = otherScopes(index);
    PreparedQuery query;
    Matcher matcher;
    std::vector<TextMatch> reached, walked;
    std::vector<UTF16Range> reachedRanges, walkedRanges;
    std::size_t compared = 0, differing = 0;
    const auto compare = [&](const std::string& text, const SearchScope& scope) {
        index.prepare(text, query);
        index.match(query, scope, matcher, reached);
        index.match(query, scope, matcher, walked, SearchIndex::Visit::everyItem);
        ++compared;
        bool same = reached == walked;
        for (std::size_t m = 0; same && m < reached.size(); ++m) {
            index.highlights(reached[m].item, query, matcher, reachedRanges);
            index.highlights(walked[m].item, query, matcher, walkedRanges);
            same = reachedRanges == walkedRanges;
        }
        if (!same && ++differing <= 5)
            ADD_FAILURE() << "\"" << text << "\" in scope " << static_cast<int>(scope.tag()) << ": " << reached.size()
                          << " matches against " << walked.size() << " of the full walk";
    };
    for (const Typed& typed : scoped(inputs)) {
        compare(typed.text, typed.scope);
        if (everyScope)
            for (const SearchScope& scope : others) compare(typed.text, scope);
    }
    EXPECT_EQ(differing, 0u);
    return compared;
}

// Thousands of items drawn from a fixed sequence: families of numbered
// commands, camel-case compounds, stop words, Spanish function words,
// plug-ins with types, vendors and sub-categories, macros, and text with
// diacritics and other scripts.
std::vector<SearchItem> syntheticItems(std::size_t count) {
    static const char* words[] = {"Add",       "Track",  "Audio", "MIDI",      "MixConsole", "Quantize", "Reverb",
                                  "Delay",     "Insert", "Send",  "to",        "the",        "All",      "de",
                                  "la",        "Pista",  "Bässe", "Überblick", "トラック",   "Zoom",     "Edit",
                                  "AudioWarp", "EQ",     "High",  "Cut",       "Loop",       "Marker",   "Nudge",
                                  "Frame",     "Select", "Solo",  "Mute",      "Piano",      "Vocal",    "Chain"};
    static const char* types[] = {"Fx", "Reverb", "Delay", "EQ", "Dynamics", "Instrument", "Synth", "Piano"};
    std::mt19937 random(20240611);
    const auto pick = [&](auto& table) { return std::string(table[random() % std::size(table)]); };
    const auto phrase = [&](std::uint32_t length) {
        std::string text = pick(words);
        for (std::uint32_t w = 1; w < length; ++w) text += " " + pick(words);
        return text;
    };
    std::vector<SearchItem> items;
    while (items.size() < count) {
        switch (random() % 10) {
            case 0: {
                const std::string stem = phrase(2), category = pick(words);
                for (int n = 1; n <= 4; ++n) items.push_back(commandItem(category, stem + " " + std::to_string(n)));
                items.push_back(commandItem(category, stem + " +1"));
                break;
            }
            case 1:
            case 2: {
                const bool isInstrument = random() % 4 == 0;
                std::vector<std::string> subCategories = {isInstrument ? "Instrument" : pick(types)};
                if (random() % 2 == 0) subCategories.push_back(pick(types));
                items.push_back(SearchItem{.ref = ItemRef::plugin("P" + std::to_string(items.size())),
                                           .kind = SearchItem::Kind::plugin(isInstrument),
                                           .title = phrase(1 + random() % 2),
                                           .vendor = pick(words) + " Labs",
                                           .subCategories = std::move(subCategories)});
                break;
            }
            case 3:
                items.push_back(macroItem(static_cast<std::uint8_t>(items.size()), phrase(2)));
                break;
            default:
                items.push_back(commandItem(pick(words), phrase(1 + random() % 4)));
        }
    }
    return items;
}

TEST(ReachableMatching, SameAsTheFullWalkOverASyntheticCatalog) {
    const SearchIndex index(syntheticItems(4000), Synonyms::standard());
    EXPECT_GT(expectSameAsFullWalk(index, queriesFor(index, 250), true), 2000u);
}

// The index's own tables: what each word can reach.
TEST(ReachableMatching, ListsTheItemsOfEachEntryAndPairOfInitials) {
    const SearchIndex index({commandItem("Devices", "Open MixWindow"), commandItem("Edit", "Open Editor"),
                             commandItem("Edit", "Mix Open Mix")},
                            Synonyms::none());
    const auto id = [&](std::string_view text) {
        for (std::int32_t v = 0; v < index.vocabCount(); ++v) {
            const auto start = index.vocabChars().begin() + index.vocabStart()[static_cast<std::size_t>(v)];
            if (std::u32string(start, start + index.vocabLength()[static_cast<std::size_t>(v)]) ==
                std::u32string(text.begin(), text.end()))
                return v;
        }
        return -1;
    };
    using List = std::vector<std::int32_t>;
    const auto items = [](std::span<const std::int32_t> list) { return List(list.begin(), list.end()); };
    EXPECT_EQ(items(index.itemsWith(id("open"))), (List{0, 1, 2}));  // each item once
    EXPECT_EQ(items(index.itemsWith(id("mixwindow"))), (List{0}));   // a compound
    EXPECT_EQ(items(index.itemsWith(id("edit"))), (List{1, 2}));     // a category field
    EXPECT_TRUE(index.itemsWith(index.vocabCount()).empty());
    EXPECT_EQ(items(index.itemsWithInitials(U'o', U'm')), (List{0, 2}));
    EXPECT_EQ(items(index.itemsWithInitials(U'm', U'o')), (List{2}));
    EXPECT_EQ(items(index.itemsWithInitials(U'm', U'w')), (List{0}));  // split from one word, still neighbours
    EXPECT_TRUE(index.itemsWithInitials(U'w', U'o').empty());
}

TEST(RealDataReachableMatching, SameAsTheFullWalkOverTheCubase14Catalog) {
    VEXMOOR_REQUIRE_REAL_FIXTURES(dir);
    const Catalog catalog = test::RealCatalog(dir / "cubase/Cubase 14").catalog;
    const SearchIndex index = SearchIndexFactory::make(catalog, Library(), {}, {}, {}, Synonyms::standard());
    EXPECT_GT(expectSameAsFullWalk(index, queriesFor(index, 400), false), 3000u);
}

}  // namespace
}  // namespace vexmoor
