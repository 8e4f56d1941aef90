/*
 * Tests how PaletteEngine finds its catalog target among running and installed hosts, loads the
 * catalog on the worker and builds its indexes. Worker post counts tell pipeline runs from index
 * builds, and change notices show when a new catalog is taken over. Catalogs and indexes are
 * handed out as shared values; a later change makes new ones and leaves those held as they were.
 * Loads carry a generation, so a stale build that ends late is dropped.
 */
#include "kit/EngineRig.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vexmoor {
namespace {

using namespace test;
namespace fs = std::filesystem;

// The app actions are searchable before any catalog.
constexpr std::int32_t appActionCount = 9;

TEST(PaletteEngineCatalogTest, WithoutAnyCubaseTheCatalogIsMissingAndTheAppActionsStaySearchable) {
    EngineRig rig;
    auto& engine = rig.start();
    EXPECT_EQ(engine.status().catalog.state, CatalogStatus::State::missing());
    EXPECT_FALSE(engine.catalogTarget().has_value());
    EXPECT_EQ(engine.searchIndex().count(), appActionCount);
    // With nothing on disk or running, the catalog is missing and only the app actions are
    // indexed.
    EXPECT_EQ(rig.services.worker->postCount(), 1u) << "the start's index build, and no pipeline";
}

TEST(PaletteEngineCatalogTest, BuildMenuMapIsOfferedOnlyWhereTheDesktopLetsItReadMenus) {
    for (const bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "Accessibility offered" : "no Accessibility");
        EngineRig rig;
        // buildMenuMap is indexed only when the system offers Accessibility, while openSettings is
        // always present.
        rig.services.system->offered = offered;
        rig.services.home.installPreferences();
        rig.cubaseRunning();
        auto& engine = rig.start();
        ASSERT_EQ(engine.status().catalog.state, CatalogStatus::State::ok()) << "also after the catalog's rebuild";
        EXPECT_EQ(engine.searchIndex().item(ItemRef::app(AppAction::buildMenuMap)) != nullptr, offered);
        EXPECT_NE(engine.searchIndex().item(ItemRef::app(AppAction::openSettings)), nullptr);
    }
}

TEST(PaletteEngineCatalogTest, ALoadFromTheRunningCubaseFillsTheCatalogItsLookupsAndIndexes) {
    EngineRig rig;
    rig.services.home.installPreferences();
    rig.cubaseRunning();
    auto& engine = rig.start();

    const auto& status = engine.status().catalog;
    EXPECT_EQ(status.state, CatalogStatus::State::ok());
    // 7 commands from the fixture preferences and a single collection.
    EXPECT_EQ(status.commandCount, 7);
    EXPECT_EQ(status.pluginCount, 0) << "collections, but no plug-in cache";
    EXPECT_EQ(engine.catalog().collections.size(), 1u);
    EXPECT_EQ(status.fingerprint, engine.catalog().fingerprint);
    ASSERT_TRUE(engine.catalogTarget().has_value());
    // The target's full version comes from the running instance.
    EXPECT_EQ(engine.catalogTarget()->version, "14.0.20");
    EXPECT_GT(engine.searchIndex().count(), appActionCount);
    EXPECT_EQ(rig.notices(EngineChange::catalog()), 3)
        << "the start's index build, then once for the catalog and once for its indexes";

    const Command* undo = engine.command(CommandKey{"Edit", "Undo"});
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->title, "Undo");
    // The shortcut index is filled from the same load as the commands.
    EXPECT_TRUE(engine.shortcutIndex().isBound(KeyStroke::fromCubaseNotation("Command+Z").value()));
}

TEST(PaletteEngineCatalogTest, TheCacheServesAnUnchangedTargetUnlessAReparseIsForced) {
    EngineRig rig;
    rig.services.home.installPreferences();
    rig.cubaseRunning();
    auto& engine = rig.start();
    // Changes and posts are reset after the start, so only the two loads below are counted.
    rig.changes.clear();
    const auto posts = rig.services.worker->postCount();
    const auto handedOut = engine.sharedCatalog();

    // Unforced, an unchanged target is served from the cache; forced, it is parsed again.
    const auto cached = rig.complete(engine.loadCatalog(false));
    ASSERT_TRUE(cached.has_value());
    EXPECT_TRUE(cached->fromCache);
    const auto parsed = rig.complete(engine.loadCatalog(true));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_FALSE(parsed->fromCache);
    rig.settle();

    EXPECT_EQ(rig.services.worker->postCount(), posts + 2) << "two pipelines and no index build";
    EXPECT_EQ(rig.notices(EngineChange::catalog()), 0) << "the same catalog is no news";
    EXPECT_EQ(engine.sharedCatalog(), handedOut) << "nor a new value for those who hold it";
    // Even when the catalog is equal, builtAt follows the last load.
    EXPECT_EQ(engine.status().catalog.builtAt, parsed->builtAt) << "the status still follows the load";
}

// The palette and the control socket keep the index the engine handed out
// and read it on other threads: a library change builds another and leaves
// the one held as it was.
TEST(PaletteEngineCatalogTest, ALibraryChangeLeavesTheIndexHandedOutAsItWas) {
    EngineRig rig;
    rig.services.home.installPreferences();
    rig.cubaseRunning();
    auto& engine = rig.start();
    const ItemRef undo = ItemRef::command("Edit", "Undo");
    const auto index = engine.sharedSearchIndex();
    const auto catalog = engine.sharedCatalog();
    ASSERT_NE(index->item(undo), nullptr);

    // Hiding Undo builds a new index, while the held pointers keep the old one.
    engine.updateLibrary([&](Library& library) { library.hidden.push_back(Library::HiddenEntry::item(undo)); });
    rig.settle();
    EXPECT_EQ(engine.searchIndex().item(undo), nullptr) << "hidden in the new index";
    EXPECT_NE(index->item(undo), nullptr) << "still in the one held";
    EXPECT_EQ(engine.sharedCatalog(), catalog) << "the catalog is the same value";
}

// Two loads started back to back: only the second is taken over, whichever
// ends first.
TEST(PaletteEngineCatalogTest, AStaleBuildIsDroppedByItsGeneration) {
    for (const bool newestFirst : {true, false}) {
        SCOPED_TRACE(newestFirst ? "newest ends first" : "oldest ends first");
        EngineRig rig;
        rig.services.home.installPreferences();
        rig.cubaseRunning();
        auto& engine = rig.start();
        // The worker holds both builds so the test chooses which one ends first.
        rig.services.worker->hold();

        engine.reloadCatalog(true);
        rig.services.time.runUntilIdle();
        // The second reload starts one second later, so the two builds differ in builtAt.
        rig.services.time.advance(1s);
        engine.reloadCatalog(true);
        rig.services.time.runUntilIdle();
        // Cast to DateTicks so it compares equal to the status's builtAt.
        const Date second = std::chrono::time_point_cast<DateTicks>(rig.services.time.clock().wallNow());
        ASSERT_EQ(rig.services.worker->heldCount(), 2u);

        if (newestFirst) {
            rig.services.worker->runNewest();
            rig.settle();
            // The older build ends last and is dropped, since a newer generation was already taken
            // over.
            rig.services.worker->runOldest();
        } else {
            rig.services.worker->runOldest();
            rig.settle();
            EXPECT_NE(engine.status().catalog.builtAt, second) << "the older build is not taken over";
            rig.services.worker->runOldest();
        }
        rig.settle();
        EXPECT_EQ(engine.status().catalog.builtAt, second);
    }
}

TEST(PaletteEngineCatalogTest, AFailedLoadShowsInTheStatusAndKeepsTheCatalog) {
    EngineRig rig;
    const auto preferences = rig.services.home.installPreferences();
    rig.cubaseRunning();
    auto& engine = rig.start();
    ASSERT_EQ(engine.catalog().commands.size(), 7u);

    // Truncating the file makes the forced load fail to parse.
    std::ofstream(preferences / "Key Commands.xml", std::ios::trunc) << "<KeyCommands><list";
    rig.complete(engine.loadCatalog(true));
    rig.settle();
    EXPECT_EQ(engine.status().catalog.state.kind, CatalogStatus::State::Kind::failed);
    EXPECT_FALSE(engine.status().catalog.state.failureMessage.empty());
    // A failed load marks the status as failed with a message and keeps the last good catalog.
    EXPECT_EQ(engine.catalog().commands.size(), 7u);
}

TEST(PaletteEngineCatalogTest, TheTargetFollowsRunningCubasesAndStaysWhenTheLastQuits) {
    EngineRig rig;
    rig.services.home.installPreferences();
    auto& engine = rig.start();
    ASSERT_TRUE(engine.catalogTarget().has_value()) << "found on disk";
    // A target found only on disk has no version.
    EXPECT_FALSE(engine.catalogTarget()->version.has_value());

    // Launched: now with its version and architecture, so a load starts,
    // served from the cache.
    auto posts = rig.services.worker->postCount();
    rig.services.monitor->launch(cubaseApplication(42, "14.0.20"), true);
    rig.settle();
    EXPECT_EQ(engine.catalogTarget()->version, "14.0.20");
    // The launch adds the version and starts one load, which is served from the cache.
    EXPECT_EQ(rig.services.worker->postCount(), posts + 1);

    // Another version joins, then the first quits: the target moves to it.
    rig.services.monitor->launch(cubaseApplication(43, "13.0.50"), false);
    rig.settle();
    posts = rig.services.worker->postCount();
    rig.services.monitor->quit(42);
    rig.settle();
    EXPECT_EQ(engine.catalogTarget()->majorVersion, 13);
    // Once the first instance quits, the target moves to major version 13 and a new load is
    // posted.
    EXPECT_GT(rig.services.worker->postCount(), posts);

    // The last one quits: the target and the catalog stay.
    posts = rig.services.worker->postCount();
    rig.services.monitor->quit(43);
    rig.settle();
    EXPECT_EQ(engine.catalogTarget()->majorVersion, 13);
    // With no instance left, the target stays and nothing is posted.
    EXPECT_EQ(rig.services.worker->postCount(), posts);
}

}  // namespace
}  // namespace vexmoor
