/*
 * Builds a search index from the real catalog fixture, with a default library and the standard
 * synonyms. It then checks the totals and a few known commands and categories against that
 * catalog.
 */
#include "PaletteCore/Search/SearchIndexFactory.hpp"

#include "support/RealCatalog.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace vexmoor {
namespace {

TEST(RealDataSearchIndex, IndexesTheCubase14Catalog) {
    VEXMOOR_REQUIRE_REAL_FIXTURES(dir);
    const Catalog catalog = test::RealCatalog(dir / "cubase/Cubase 14").catalog;

    const SearchIndex index = SearchIndexFactory::make(catalog, Library(), {}, {}, {}, Synonyms::standard());
    // Every command, no plug-ins without caches, then the nine app actions.
    EXPECT_EQ(static_cast<std::size_t>(index.count()), catalog.commands.size() + 9);
    // 68 categories and 22 macro items are counts of the fixture's own data, so they follow the
    // fixture.
    EXPECT_EQ(index.categories().size(), 68u);

    const SearchItem* audio = index.item(ItemRef::command("AddTrack", "Audio"));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->title, "Add Track: Audio");
    EXPECT_EQ(audio->category, "AddTrack");
    // The audio command's title joins category and name, while the editor command's title does
    // not, so titles come from the catalog rather than being built from the reference.
    const SearchItem* editor = index.item(ItemRef::command("Edit", "Open/Close Editor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title, "Open/Close Editor");
    EXPECT_FALSE(index.itemsInCategory("Process Plug-in").empty());
    EXPECT_EQ(index.itemsInCategory("Macro").size(), 22u);
}

}  // namespace
}  // namespace vexmoor
