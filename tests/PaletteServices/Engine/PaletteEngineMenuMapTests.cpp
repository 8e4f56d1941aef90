/*
 * These tests cover building the menu map. The engine checks its preconditions in a fixed order
 * and fails before walking any menu. A successful build walks the fake accessibility menu bar and
 * writes an owner-only map file at a path chosen by app, version and language. It then publishes
 * the map's paths and status in the engine. A failed or cancelled walk leaves the earlier file and
 * state as they were. MenuRig supplies preferences, trust and a two-entry menu bar, and ready()
 * satisfies every precondition.
 */
#include "kit/EngineRig.hpp"

#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteServices/Engine/MenuMapFile.hpp"

#include "PaletteCore/Async/Spawn.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace vexmoor {
namespace {

using namespace test;
namespace fs = std::filesystem;

// A full, settled context message from the script. Its play flag sets whether the engine sees the
// transport as running.
Json contextMessage(bool playing) {
    return Json{{"t", "ctx"},     {"isFull", true}, {"epoch", 1},
                {"settled", true}, {"transport", Json{{"play", playing}, {"rec", false}}}};
}

// One trusted Cubase 14 in "us" that reported a stopped transport, with
// Edit > Undo and Edit > Redo in its menus.
struct MenuRig : EngineRig {
    fs::path preferences;
    fs::path mapFile;
    MenuRig() {
        // installPreferences returns the preferences folder. Cases edit its files before ready().
        preferences = services.home.installPreferences();
        mapFile = services.home.paths().menuMap("cubase", "14", "us");
        services.system->trusted = true;
        services.accessibility->menuBar = {MenuEntry{.path = {"Edit", "Undo"}, .isEnabled = true},
                                           MenuEntry{.path = {"Edit", "Redo"}, .isEnabled = true}};
    }
    // Runs the tracked process, starts the engine and reports a stopped transport, which meets
    // every build precondition.
    PaletteEngine& ready() {
        cubaseRunning();
        start();
        scriptSends(contextMessage(false));
        return *engine;
    }
};

// Runs the build to completion and turns each error type into one string: the engine error's
// description, the palette error's code name, or the reader error's text. It returns "none" on
// success.
std::string failureOf(EngineRig& rig, PaletteEngine& engine) {
    try {
        rig.complete(engine.buildMenuMap());
        return "none";
    } catch (const EngineError& error) {
        return error.description();
    } catch (const PaletteError& error) {
        return std::string(toString(error.code()));
    } catch (const AXReaderError& error) {
        return error.what();
    }
}

TEST(PaletteEngineMenuMapTest, ThePreconditionsFailInTheirOrderAndReadNothing) {
    struct Case {
        const char* name;
        std::function<void(MenuRig&)> prepare;
        std::string thrown;
    };
    // Each case meets the checks before its own. For example, two instances fail as
    // multipleInstances even untrusted, so the instance count is checked before trust.
    const std::vector<Case> cases = {
        {"no Cubase", [](MenuRig& r) { r.start(); }, "cubaseNotRunning"},
        {"two instances even untrusted",
         [](MenuRig& r) {
             r.services.system->trusted = false;
             r.cubaseRunning(42);
             r.cubaseRunning(43, false);
             r.start();
         },
         "multipleInstances"},
        {"untrusted",
         [](MenuRig& r) {
             r.services.system->trusted = false;
             r.ready();
         },
         "accessibilityNotGranted"},
        {"palette visible",
         [](MenuRig& r) {
             r.ready();
             r.engine->setPaletteVisible(true);
         },
         "paletteVisible"},
        {"transport unknown",
         [](MenuRig& r) {
             // Without ready() no context message arrives, so the transport state is unknown.
             r.cubaseRunning();
             r.start();
         },
         "transportUnknown"},
        {"playing",
         [](MenuRig& r) {
             r.ready();
             r.scriptSends(contextMessage(true));
         },
         "transportRunning"},
        {"language without a table",
         [](MenuRig& r) {
             // A language code with no table is named in the error. A missing language file gives
             // nil instead.
             std::ofstream(r.preferences / "lang.cfg", std::ios::trunc) << "xx";
             r.ready();
         },
         "languageNotSupported(\"xx\")"},
        {"no language",
         [](MenuRig& r) {
             fs::remove(r.preferences / "lang.cfg");
             r.ready();
         },
         "languageNotSupported(nil)"},
        {"empty catalog",
         [](MenuRig& r) {
             // A key-command file whose category list is empty leaves the catalog with no
             // commands.
             std::ofstream(r.preferences / "Key Commands.xml", std::ios::trunc)
                 << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KeyCommands>\n"
                    "   <list name=\"Categories\" type=\"list\">\n   </list>\n</KeyCommands>\n";
             r.ready();
         },
         "noCatalog"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuRig rig;
        c.prepare(rig);
        EXPECT_EQ(failureOf(rig, *rig.engine), c.thrown);
        // No failing case walks any process or writes a map file.
        EXPECT_TRUE(rig.services.accessibility->walkedPIDs.empty());
        EXPECT_FALSE(fs::exists(rig.mapFile));
    }
}

TEST(PaletteEngineMenuMapTest, ABuildWritesThePrivateMapAndPublishesIt) {
    MenuRig rig;
    auto& engine = rig.ready();
    rig.changes.clear();

    // complete drives the build task to its end and returns the published status.
    const MenuMapStatus status = rig.complete(engine.buildMenuMap());
    struct stat info {};
    ASSERT_EQ(::stat(rig.mapFile.c_str(), &info), 0);
    // The map file is readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string bytes = fileio::readWholeFile(rig.mapFile).data;
    EXPECT_EQ(bytes.back(), '\n');
    const MenuMapFile file = MenuMapFile::decode(bytes);
    EXPECT_EQ(file.commandCount, 7);
    EXPECT_EQ(file.entries.at("Edit/Undo"), (std::vector<std::string>{"Edit", "Undo"}));

    EXPECT_EQ(status.totalCommands, 7);
    // Mapped commands equal the file's entry count, and total commands equal the catalog's 7.
    EXPECT_EQ(status.mappedCommands, static_cast<std::int64_t>(file.entries.size()));
    EXPECT_EQ(engine.status().menuMap, status);
    EXPECT_EQ(engine.menuPaths().at(CommandKey{"Edit", "Undo"}), (std::vector<std::string>{"Edit", "Undo"}));
    EXPECT_EQ(engine.loadedMenuMapURL(), rig.mapFile);
    EXPECT_GE(rig.notices(EngineChange::catalog()), 1);
    // Exactly one walk, of process 42.
    EXPECT_EQ(rig.services.accessibility->walkedPIDs, std::vector<std::int32_t>{42});
}

TEST(PaletteEngineMenuMapTest, AFailedWalkLeavesTheMapInPlace) {
    MenuRig rig;
    auto& engine = rig.ready();
    rig.complete(engine.buildMenuMap());
    const std::string before = fileio::readWholeFile(rig.mapFile).data;
    const auto paths = engine.menuPaths();

    // A walk error after a good build leaves the file bytes and in-memory paths exactly as before.
    rig.services.accessibility->walkError = AXReaderError::targetChanged();
    EXPECT_EQ(failureOf(rig, engine), "targetChanged");
    EXPECT_EQ(fileio::readWholeFile(rig.mapFile).data, before);
    EXPECT_EQ(engine.menuPaths(), paths);
}

TEST(PaletteEngineMenuMapTest, CancellingDuringTheWalkWritesNothing) {
    MenuRig rig;
    auto& engine = rig.ready();
    // The gate holds the walk open, so settle leaves it started for one process but unfinished.
    rig.services.accessibility->walkGate.emplace();
    auto building = spawnShared(rig.services.time.executor, engine.buildMenuMap());
    rig.settle();
    ASSERT_EQ(rig.services.accessibility->walkedPIDs.size(), 1u);
    // Cancelling mid-walk makes awaiting the shared build throw TaskCancelled. No file, paths or
    // status come out of it.
    building.cancel();
    rig.settle();
    auto awaitBuild = [](SharedTask<MenuMapStatus> build) -> Task<void> { co_await build; };
    EXPECT_THROW(rig.complete(awaitBuild(building)), TaskCancelled);
    EXPECT_FALSE(fs::exists(rig.mapFile));
    EXPECT_TRUE(engine.menuPaths().empty());
    EXPECT_FALSE(engine.status().menuMap.has_value());
}

TEST(PaletteEngineMenuMapTest, TheMapFollowsTheLanguageOfItsLocation) {
    MenuRig rig;
    // The language file says "EN\n", yet the default map path uses "en", so the value is trimmed
    // and lowercased. An explicit "us" picks the rig's map file.
    std::ofstream(rig.preferences / "lang.cfg", std::ios::trunc) << "EN\n";
    auto& engine = rig.ready();
    EXPECT_EQ(engine.menuMapURL(std::nullopt), rig.services.home.paths().menuMap("cubase", "14", "en"));
    EXPECT_EQ(engine.menuMapURL(std::string("us")), rig.mapFile);
}

}  // namespace
}  // namespace vexmoor
