/*
 * Checks that the palette engine reloads its catalog when a watched file in the Cubase preferences
 * folder changes, and only then. WatchingRig runs a started engine over the inotify watcher in a
 * real folder. A test takes the worker's post count as a baseline and writes a file, then
 * reloadsAfter turns descriptors and virtual time until the count rises. The last two tests use
 * the rig's fake watchers instead, to check the single watch, a rescan, stop, and a watcher that
 * fails to start.
 */
#include "kit/EngineRig.hpp"

#include "PaletteCore/Persistence/FileIO.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vexmoor {
namespace {

using namespace test;
namespace fs = std::filesystem;

// The engine over the real inotify watcher, in a real temporary folder.
struct WatchingRig : EngineRig {
    fs::path preferences;
    WatchingRig() {
        preferences = services.home.installPreferences();
        cubaseRunning();
        auto dependencies = services.dependencies();
        // Swapped in before make, since the engine is built from this copy of the dependencies.
        dependencies.makeFileWatcher = inotifyWatcherFactory(services.time.executor);
        engine = PaletteEngine::make(dependencies);
        engine->start();
        // Lets the engine's own start-up work finish, so a baseline taken afterwards counts only
        // what a test's write causes.
        settle();
    }
    // Stops the engine while the rig's services still exist.
    ~WatchingRig() { engine->stop(); }
    // Turns the watcher until a pipeline ran after `posts`, or gives up.
    bool reloadsAfter(std::size_t posts) {
        // Forty rounds of 250 ms allow up to ten seconds of virtual time before giving up.
        for (int round = 0; round < 40; ++round) {
            // Reads the inotify events that are waiting; advancing time then runs what they set
            // off.
            services.time.executor.pollDescriptors();
            advance(std::chrono::milliseconds(250));
            if (services.worker->postCount() > posts) return true;
        }
        return false;
    }
};

TEST(PaletteEngineWatchingTest, EveryWatchedNameReloadsTheCatalog) {
    const std::vector<std::string> names(PaletteEngine::watchedFileNames().begin(),
                                         PaletteEngine::watchedFileNames().end());
    ASSERT_EQ(names.size(), 6u);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // A fresh rig for each name, so a reload left over from one name cannot pass the check for
        // another.
        WatchingRig rig;
        ASSERT_TRUE(rig.engine->isWatching());
        const auto posts = rig.services.worker->postCount();
        std::ofstream(rig.preferences / name, std::ios::app) << "<!-- changed -->\n";
        EXPECT_TRUE(rig.reloadsAfter(posts));
    }
}

TEST(PaletteEngineWatchingTest, AChangedKeyCommandsFileReachesTheCatalog) {
    WatchingRig rig;
    const auto file = rig.preferences / "Key Commands.xml";
    std::string xml = fileio::readWholeFile(file).data;
    const auto at = xml.find("Select None");
    ASSERT_NE(at, std::string::npos);
    xml.replace(at, std::string("Select None").size(), "Select Nothing");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << xml;

    // Waits, up to forty rounds, until the renamed command shows up.
    for (int round = 0; round < 40 && !rig.engine->command(CommandKey{"Edit", "Select Nothing"}); ++round) {
        rig.services.time.executor.pollDescriptors();
        rig.advance(std::chrono::milliseconds(250));
    }
    EXPECT_NE(rig.engine->command(CommandKey{"Edit", "Select Nothing"}), nullptr);
    EXPECT_EQ(rig.engine->command(CommandKey{"Edit", "Select None"}), nullptr);
}

TEST(PaletteEngineWatchingTest, AnotherFileOfTheFolderReloadsNothing) {
    WatchingRig rig;
    const auto posts = rig.services.worker->postCount();
    // A name outside the watched list: all forty rounds must pass with no new post.
    std::ofstream(rig.preferences / "Defaults.xml") << "<x/>\n";
    EXPECT_FALSE(rig.reloadsAfter(posts));
}

TEST(PaletteEngineWatchingTest, LoadsOfTheSameSourcesKeepOneWatcherAndStopEndsIt) {
    EngineRig rig;
    rig.services.home.installPreferences();
    rig.cubaseRunning();
    auto& engine = rig.start();
    // A second load of the same sources must reuse the watch rather than add one.
    rig.complete(engine.loadCatalog(true));
    rig.settle();
    const auto watches = rig.services.watchers.watches();
    ASSERT_EQ(watches.size(), 1u);
    EXPECT_TRUE(watches.front().isRunning);
    EXPECT_TRUE(watches.front().fileNames.contains("vst3plugins.xml")) << "watched before it exists";

    rig.services.watchers.deliver(watches.front().folder, FileWatcher::Changes{.paths = {}, .mustRescan = true});
    // The baseline is taken after the delivery but before settling, because the reload is posted
    // only when the rig settles.
    const auto posts = rig.services.worker->postCount();
    rig.settle();
    EXPECT_GT(rig.services.worker->postCount(), posts) << "a rescan alone reloads";

    engine.stop();
    EXPECT_FALSE(engine.isWatching());
    EXPECT_FALSE(rig.services.watchers.watches().front().isRunning);
}

TEST(PaletteEngineWatchingTest, AWatcherThatCannotStartIsLogged) {
    LogCapture log;
    EngineRig rig;
    rig.services.home.installPreferences();
    rig.cubaseRunning();
    rig.services.watchers.setStartSucceeds(false);
    auto& engine = rig.start();
    EXPECT_FALSE(engine.isWatching());
    const auto preferences = rig.services.home.home() / "Library/Preferences/Cubase 14";
    EXPECT_EQ(logLines(log, "engine"), (std::vector<std::string>{"not watching " + preferences.string()}));
}

}  // namespace
}  // namespace vexmoor
