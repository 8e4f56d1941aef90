#include "kit/EngineRig.hpp"

#include "PaletteCore/Persistence/FileIO.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Cubase's macro "Select and Zoom" renamed, its steps kept: the user's
// favorite and usage follow it to the new name.
TEST(PaletteEngineRenamesTest, ARenamedMacroTakesItsLibraryEntriesAndUsageAlong) {
    EngineRig rig;
    const auto preferences = rig.services.home.installPreferences();
    // Cubase lists its macros as commands of the category "Macro" too.
    const auto file = preferences / "Key Commands.xml";
    std::string xml = fileio::readWholeFile(file).data;
    const std::string categoriesEnd = "   </list>\n   <list name=\"Macros\"";
    const auto end = xml.find(categoriesEnd);
    ASSERT_NE(end, std::string::npos);
    xml.insert(end, "      <item>\n         <string name=\"Name\" value=\"Macro\"/>\n"
                    "         <list name=\"Commands\" type=\"list\">\n"
                    "            <item>\n               <string name=\"Name\" value=\"Select and Zoom\"/>\n"
                    "            </item>\n         </list>\n      </item>\n");
    AtomicFile::write(xml, file, 0600);
    rig.cubaseRunning();
    auto& engine = rig.start();
    const ItemRef oldRef = ItemRef::command("Macro", "Select and Zoom");
    const ItemRef newRef = ItemRef::command("Macro", "Zoom Selected");
    engine.updateLibrary([&](Library& l) { l.favorites.push_back(oldRef); });
    engine.usageStore().append({UsageEvent{.seq = 1, .t = Date{}, .item = oldRef, .ctx = {}, .prev = std::nullopt,
                                           .query = std::nullopt}});
    rig.engine->loadLearning();
    rig.settle();
    ASSERT_NE(engine.command(CommandKey{"Macro", "Select and Zoom"}), nullptr);
    ASSERT_EQ(engine.learning().mostUsed(10), std::vector<ItemRef>{oldRef});

    for (std::size_t at; (at = xml.find("\"Select and Zoom\"")) != std::string::npos;)
        xml.replace(at, std::string("\"Select and Zoom\"").size(), "\"Zoom Selected\"");
    AtomicFile::write(xml, file, 0600);
    rig.changes.clear();
    rig.complete(engine.reloadCatalog(true));
    rig.settle();

    EXPECT_NE(engine.command(CommandKey{"Macro", "Zoom Selected"}), nullptr);
    EXPECT_EQ(engine.library().favorites, std::vector<ItemRef>{newRef});
    EXPECT_EQ(DocumentStore<Library>(rig.services.home.paths().library()).document().favorites,
              std::vector<ItemRef>{newRef});
    EXPECT_GE(rig.notices(EngineChange::library()), 1);
    EXPECT_EQ(engine.learning().mostUsed(10), std::vector<ItemRef>{newRef});
    const std::string log = fileio::readWholeFile(rig.services.home.paths().root / "usage-events.jsonl").data;
    EXPECT_NE(log.find("Zoom Selected"), std::string::npos);
}

}  // namespace
}  // namespace vexmoor
