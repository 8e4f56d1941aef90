#include "kit/EngineRig.hpp"

#include "PaletteCore/Persistence/FileIO.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Cubase lists its macros as commands of the category "Macro" too: its
// Key Commands.xml with the macro "Select and Zoom", and the renaming of it.
struct MacroFile {
    fs::path file;
    std::string xml;

    explicit MacroFile(const fs::path& preferences)
        : file(preferences / "Key Commands.xml"),
          xml(withMacroCommand(fileio::readWholeFile(file).data, "Select and Zoom")) {
        AtomicFile::write(xml, file, 0600);
    }
    void rename() {
        for (std::size_t at; (at = xml.find("\"Select and Zoom\"")) != std::string::npos;)
            xml.replace(at, std::string("\"Select and Zoom\"").size(), "\"Zoom Selected\"");
        AtomicFile::write(xml, file, 0600);
    }
};

const ItemRef oldRef = ItemRef::command("Macro", "Select and Zoom");
const ItemRef newRef = ItemRef::command("Macro", "Zoom Selected");

UsageEvent usedOld() {
    return UsageEvent{.seq = 1, .t = Date{}, .item = oldRef, .ctx = {}, .prev = std::nullopt, .query = std::nullopt};
}

// Cubase's macro "Select and Zoom" renamed, its steps kept: the user's
// favorite and usage follow it to the new name.
TEST(PaletteEngineRenamesTest, ARenamedMacroTakesItsLibraryEntriesAndUsageAlong) {
    EngineRig rig;
    MacroFile macros(rig.services.home.installPreferences());
    rig.cubaseRunning();
    auto& engine = rig.start();
    engine.updateLibrary([&](Library& l) { l.favorites.push_back(oldRef); });
    engine.usageStore().append({usedOld()});
    rig.engine->loadLearning();
    rig.settle();
    ASSERT_NE(engine.command(CommandKey{"Macro", "Select and Zoom"}), nullptr);
    ASSERT_EQ(engine.learning().mostUsed(10), std::vector<ItemRef>{oldRef});

    macros.rename();
    rig.changes.clear();
    EXPECT_EQ(rig.completeTurning(engine.regenerate(false)), PaletteEngine::FailedParts{});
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

// Library and usage files of a newer version cannot follow the rename: the
// regeneration says both, and the palette keeps the moved library in memory
// and the usage it had.
TEST(PaletteEngineRenamesTest, RenamesThatCannotBeSavedAreSaidByTheRegeneration) {
    EngineRig rig;
    MacroFile macros(rig.services.home.installPreferences());
    const AppPaths paths = rig.services.home.paths();
    DocumentStore<Library>(paths.library()).update([](Library& l) { l.favorites = {oldRef}; });
    Json library = Json::parse(fileio::readWholeFile(paths.library()).data);
    library["schema"] = 2;
    AtomicFile::write(library.dump(), paths.library(), 0600);
    const std::string logBefore = "{\"schema\":2}\n" + encodeJSONText(usedOld()) + "\n";
    AtomicFile::write(logBefore, paths.usageEvents(), 0600);
    rig.cubaseRunning();
    auto& engine = rig.start();
    rig.engine->loadLearning();
    rig.settle();
    ASSERT_EQ(engine.learning().mostUsed(10), std::vector<ItemRef>{oldRef});

    macros.rename();
    const auto failed = rig.completeTurning(engine.regenerate(false));
    EXPECT_EQ(failed, (PaletteEngine::FailedParts{
                          "Vexmoor cannot change the favorites, hidden items and aliases: its file comes from a "
                          "newer version of Vexmoor or cannot be read.",
                          "Vexmoor cannot change what the palette learned: its file comes from a newer version of "
                          "Vexmoor or cannot be read.",
                      }));
    rig.settle();
    EXPECT_EQ(engine.library().favorites, std::vector<ItemRef>{newRef});
    EXPECT_EQ(engine.learning().mostUsed(10), std::vector<ItemRef>{oldRef});
    EXPECT_EQ(fileio::readWholeFile(paths.usageEvents()).data, logBefore);
}

}  // namespace
}  // namespace vexmoor
