#include "PaletteCore/Catalog/CatalogBuilder.hpp"
#include "PaletteCore/Catalog/KeyCommandsParser.hpp"
#include "PaletteCore/Catalog/PluginCacheParser.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"

#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace vexmoor {
namespace {

TEST(RealDataSearchIndex, IndexesTheCubase14Catalog) {
    VEXMOOR_REQUIRE_REAL_FIXTURES(dir);
    const auto folder = dir / "cubase/Cubase 14";
    const auto document = KeyCommandsParser::parse(test::readFile(folder / "Key Commands.xml"));
    const PluginSources plugins{
        .collections = PluginCacheParser::parsePluginManager(test::readFile(folder / "PluginManager.xml"))};
    CommandRegistry registry(CubaseProduct::cubase);
    registry.reconcile(document, std::chrono::system_clock::now());
    const Catalog catalog = CatalogBuilder::build(document, plugins, registry);

    const SearchIndex index = SearchIndexFactory::make(catalog, Library(), {}, {}, {}, Synonyms::standard());
    // Every command, no plug-ins without caches, then the nine app actions.
    EXPECT_EQ(static_cast<std::size_t>(index.count()), catalog.commands.size() + 9);
    EXPECT_EQ(index.categories().size(), 68u);

    const SearchItem* audio = index.item(ItemRef::command("AddTrack", "Audio"));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->title, "Add Track: Audio");
    EXPECT_EQ(audio->category, "AddTrack");
    const SearchItem* editor = index.item(ItemRef::command("Edit", "Open/Close Editor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title, "Open/Close Editor");
    EXPECT_FALSE(index.itemsInCategory("Process Plug-in").empty());
    EXPECT_EQ(index.itemsInCategory("Macro").size(), 22u);
}

}  // namespace
}  // namespace vexmoor
