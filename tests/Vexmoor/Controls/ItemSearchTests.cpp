/*
 * Checks ItemSearch, which turns a SearchIndex search into rows that are positions in
 * index.items(). The query is trimmed, blank queries and limits below one give nothing, an include
 * filter skips items without using up the limit, and ties keep index order. The symbol and
 * subtitle chosen for each item kind are checked too. Two helpers build command items and map rows
 * back to titles.
 */
#include "PaletteCore/Search/SearchIndex.hpp"
#include "Vexmoor/Controls/ItemSearch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexmoor {
namespace {

// Builds a command item whose path is the category then the title, with empty lists for its other
// arguments.
SearchItem itemSearchCommand(std::string category, std::string title) {
    return SearchItem::command(Command::make(0, {category, title}, title, {}), {}, {});
}

std::vector<std::string> itemSearchTitles(const SearchIndex& index, const std::vector<std::int32_t>& rows) {
    std::vector<std::string> titles;
    // Rows index the whole item list, not the list of matches, hence the lookup through
    // index.items().
    for (auto row : rows) titles.push_back(index.items()[static_cast<std::size_t>(row)].title);
    return titles;
}

TEST(ItemSearchTest, RowsFollowTheSearchOrderPastTheRefusedUpToTheLimit) {
    std::vector<SearchItem> items;
    // Words, not numbers: a numbered series would fold into one family.
    for (char letter = 'a'; letter < 'a' + 20; ++letter)
        items.push_back(itemSearchCommand("Marker", std::string("Marker ") + letter + letter));
    // Undo does not match "marker", so exactly the twenty Marker items match.
    items.push_back(itemSearchCommand("Edit", "Undo"));
    const SearchIndex index(items, Synonyms::none());
    const auto matches = index.search("marker", SearchScope::all());
    ASSERT_EQ(matches.size(), 20u);

    // The first five matches refused: the rows are matches 6 to 13.
    std::vector<std::int32_t> refused;
    // Refusal is recorded by item position but checked by ref: include compares the ref of each
    // refused item with the candidate's.
    for (std::size_t n = 0; n < 5; ++n) refused.push_back(matches[n].item);
    const auto include = [&](const SearchItem& item) {
        for (auto position : refused)
            if (index.items()[static_cast<std::size_t>(position)].ref == item.ref) return false;
        return true;
    };
    std::vector<std::int32_t> expected;
    for (std::size_t n = 5; n < 13; ++n) expected.push_back(matches[n].item);
    // The spaces and tab around the query are trimmed; with the first five matches skipped and a
    // limit of 8, the rows are matches 5 through 12, so refused items do not count toward the
    // limit.
    EXPECT_EQ(ItemSearch::rows(index, SearchScope::all(), "  marker\t", 8, include), expected);
    // Without a filter every match passes, and the twenty matches are cut to 8.
    EXPECT_EQ(ItemSearch::rows(index, SearchScope::all(), "marker", 8).size(), 8u);
}

TEST(ItemSearchTest, NothingForABlankQueryOrALimitBelowOne) {
    const SearchIndex index({itemSearchCommand("Edit", "Undo")}, Synonyms::none());
    struct Case {
        const char* query;
        std::int64_t limit;
        std::size_t rows;
    } cases[] = {
        {"undo", 1, 1}, {"   ", 8, 0}, {"\t \t", 8, 0}, {"", 8, 0}, {"undo", 0, 0}, {"undo", -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ItemSearch::rows(index, SearchScope::all(), c.query, c.limit).size(), c.rows)
            << '"' << c.query << "\" " << c.limit;
    // Only the ends are trimmed, of spaces and tabs alike; the inner space stays.
    EXPECT_EQ(ItemSearch::trimmedQuery(" \tundo it \t"), "undo it");
}

TEST(ItemSearchTest, AnExactMatchGoesFirstAndEqualsKeepTheIndexOrder) {
    const SearchIndex index({itemSearchCommand("Edit", "Mix Down"), itemSearchCommand("Edit", "Mixer"),
                             itemSearchCommand("Edit", "Mix"), itemSearchCommand("Audio", "Mix")},
                            Synonyms::none());
    const auto rows = ItemSearch::rows(index, SearchScope::all(), "mix", 8);
    ASSERT_GE(rows.size(), 2u);
    // Items 2 and 3 are the exact "Mix" titles and come before "Mix Down" and "Mixer"; between the
    // two, index order wins, with Edit before Audio.
    EXPECT_EQ(rows[0], 2);
    EXPECT_EQ(rows[1], 3);
    EXPECT_EQ(itemSearchTitles(index, rows).front(), "Mix");
}

TEST(ItemSearchTest, SymbolsAndSubtitlesByKind) {
    // Plug-in subtitles are the vendor and types joined by " · ": bare has neither and gets an
    // empty string, full shows its vendor and only its first two types, and synth, whose types
    // begin with Instrument, gets the pianokeys symbol.
    const Plugin bare = Plugin::make("p1", "Bare", "", {}, PluginFormat::vst3);
    const Plugin full = Plugin::make("p2", "Full", "Maker", {"Fx", "Delay", "Stereo"}, PluginFormat::vst3);
    const Plugin synth = Plugin::make("p3", "Synth", "", {"Instrument", "Synth"}, PluginFormat::vst3);
    auto commandOf = [](CommandKind kind) {
        SearchItem item = itemSearchCommand("Edit", "Undo");
        // Only the kind changes; the category stays "Edit", so every command kind takes its
        // category as subtitle.
        item.kind = SearchItem::Kind::command(kind);
        return item;
    };
    struct Case {
        const char* name;
        SearchItem item;
        std::string symbol;
        std::optional<std::string> subtitle;
    } cases[] = {
        {"command", commandOf(CommandKind::command), "command", "Edit"},
        {"cubase macro", commandOf(CommandKind::cubaseMacro), "list.bullet.rectangle", "Edit"},
        {"logical preset", commandOf(CommandKind::logicalPreset), "slider.horizontal.3", "Edit"},
        {"project logical preset", commandOf(CommandKind::projectLogicalPreset), "slider.horizontal.3", "Edit"},
        {"process plug-in", commandOf(CommandKind::processPlugin), "waveform", "Edit"},
        {"plug-in without vendor or types", SearchItem::plugin(bare, {}), "slider.vertical.3", ""},
        {"plug-in", SearchItem::plugin(full, {}), "slider.vertical.3", "Maker · Fx · Delay"},
        {"instrument", SearchItem::plugin(synth, {}), "pianokeys", "Instrument · Synth"},
        {"app action", SearchItem::app(AppAction::openSettings, "Settings", {}), "gearshape", "Vexmoor"},
        {"macro", SearchItem::macro(UserMacro{.id = UUID::random(), .name = "M"}, {}), "list.number", "Macro"},
        {"chain", SearchItem::chain(PluginChain{.id = UUID::random(), .name = "C"}, {}), "link", "Chain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ItemSearch::symbol(c.item.kind), c.symbol) << c.name;
        EXPECT_EQ(ItemSearch::subtitle(c.item), c.subtitle) << c.name;
    }
    SearchItem uncategorized = itemSearchCommand("Edit", "Undo");
    // Without a category a command's subtitle is nullopt, not the empty string that a bare plug-in
    // gets.
    uncategorized.category.reset();
    EXPECT_EQ(ItemSearch::subtitle(uncategorized), std::nullopt);
}

}  // namespace
}  // namespace vexmoor
