/*
 * Tests how the engine installs and rewrites the Cubase script: the first install, a refused
 * write, background rewrites after library and settings changes, writers that take turns or are
 * cancelled, a catalog check repeated after a wait, hot commands rebuilt on request, regeneration
 * after a catalog change, and failed parts reported in the user's words. ScriptRig adds the
 * script's path, an install helper and a count of the fake writer's attempts at that path to
 * EngineRig. Each test starts the engine and installs, then changes one input. It then counts
 * script writes or compares the hashes held in memory with those read back from the written file.
 */
#include "kit/EngineRig.hpp"

#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteServices/Engine/InstalledScript.hpp"
#include "support/TestSupport.hpp"

#include "PaletteCore/Async/Spawn.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vexmoor {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Installs the Cubase preferences and marks one Cubase as running in the constructor, so every
// test's start() finds both already in place.
struct ScriptRig : EngineRig {
    // The development variant's script path; writesOfScript and the file checks all compare
    // against it.
    fs::path script() const {
        return services.home.scriptDirectory() / std::string(scriptFileName(AppVariant::development));
    }
    ScriptRig() {
        services.home.installPreferences();
        cubaseRunning();
    }
    // Runs installScript to completion through the rig, so an error it throws reaches the calling
    // test.
    void install() { complete(engine->installScript()); }
    // Counts the fake writer's recorded attempts whose url is the script path; writes to any other
    // path are not counted.
    std::size_t writesOfScript() const {
        std::size_t count = 0;
        for (const auto& attempt : services.writer.attempts()) count += attempt.url == script() ? 1 : 0;
        return count;
    }
};

// Before any install, regenerate(true) throws and no file exists. After the install, the file is
// checked for permissions 0644, for the hash that memory and file share, for a manifest under that
// hash, for documents access granted and for the persisted state recording the install.
TEST(PaletteEngineScriptTest, TheFirstUserInstallWritesTheScriptAndRecordsIt) {
    ScriptRig rig;
    auto& engine = rig.start();
    EXPECT_THROW(rig.complete(engine.regenerate(true)), EngineError) << "never installed yet";
    EXPECT_FALSE(fs::exists(rig.script()));

    rig.install();
    // Zero-initialised so the fields are defined; stat returns 0 only when the file exists.
    struct stat info {};
    ASSERT_EQ(::stat(rig.script().c_str(), &info), 0);
    // The mask keeps only the permission bits and drops the file-type bits that st_mode also
    // carries.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    ASSERT_TRUE(engine.installedScript().has_value());
    // Reads the written file back and parses it, so the hash in memory is checked against what is
    // on disk.
    const auto written = InstalledScript::fromText(*InstalledScript::readText(rig.script()));
    EXPECT_EQ(engine.installedScript()->hash, written.hash);
    EXPECT_TRUE(fs::exists(rig.services.home.paths().manifest(*written.hash)));
    EXPECT_EQ(engine.status().documents, DocumentsAccess::granted);
    EXPECT_TRUE(engine.installedWhileRunning());
    EXPECT_FALSE(engine.isScriptOutdated());
    EXPECT_TRUE(DocumentStore<EngineStateDocument>(EngineStateDocument::url(rig.services.home.paths()))
                    .document()
                    .scriptInstalled);
}

// A refused write in the script directory must come out as a documentsDenied PaletteError. It must
// also leave the documents status denied, no installed script and no file.
TEST(PaletteEngineScriptTest, ARefusedWriteMeansNoDocumentsAccess) {
    ScriptRig rig;
    auto& engine = rig.start();
    rig.services.writer.refuse(rig.services.home.scriptDirectory());
    try {
        rig.install();
        // Reached only if install returned without throwing.
        FAIL() << "the write was refused";
    } catch (const PaletteError& error) {
        EXPECT_EQ(error.code(), PaletteErrorCode::documentsDenied);
    }
    EXPECT_EQ(engine.status().documents, DocumentsAccess::denied);
    EXPECT_FALSE(engine.installedScript().has_value());
    EXPECT_FALSE(fs::exists(rig.script()));
}

// Hiding "MIDI Remote Manager" triggers no rewrite, so the count stays at the install's 1. Hiding
// "Edit/Redo" and toggling a script setting each add one background write, and the new hash leaves
// the script current.
TEST(PaletteEngineScriptTest, HidingACommandRewritesTheScriptInTheBackgroundButHidingTheManagerDoesNot) {
    ScriptRig rig;
    auto& engine = rig.start();
    rig.install();
    const auto before = engine.installedScript()->hash;

    engine.updateLibrary([](Library& l) { l.hidden.push_back(Library::HiddenEntry::item(ItemRef::command("Devices", "MIDI Remote Manager"))); });
    // Lets the background rewrite run before the writes are counted.
    rig.settle();
    EXPECT_EQ(rig.writesOfScript(), 1u);

    engine.updateLibrary([](Library& l) { l.hidden.push_back(Library::HiddenEntry::item(ItemRef::command("Edit", "Redo"))); });
    rig.settle();
    EXPECT_EQ(rig.writesOfScript(), 2u);
    EXPECT_NE(engine.installedScript()->hash, before);
    EXPECT_FALSE(engine.isScriptOutdated());

    // Flipping the flag guarantees a change, whatever the setting was before.
    engine.updateSettings([](Settings& s) { s.script.slotViewers = !s.script.slotViewers; });
    rig.settle();
    EXPECT_EQ(rig.writesOfScript(), 3u);
}

// With the worker held, two tracked writers must reach it one at a time. The second passes true as
// its second argument and, after the first has written, writes nothing, so the total stays at 2.
TEST(PaletteEngineScriptTest, WritersTakeTurnsAndAnOutdatedOnlyWriterFindsTheScriptCurrent) {
    ScriptRig rig;
    auto& engine = rig.start();
    rig.install();
    // Holding keeps jobs at the worker until release, so heldCount shows how many writers got
    // through at once.
    rig.services.worker->hold();
    bool firstDone = false;
    bool secondDone = false;
    auto first = [&]() -> Task<void> {
        co_await engine.writeScript(false, false);
        firstDone = true;
    };
    auto second = [&]() -> Task<void> {
        co_await engine.writeScript(false, true);
        secondDone = true;
    };
    engine.track(first());
    engine.track(second());
    rig.settle();
    // Only the first writer's job is held; the second is still waiting for its turn.
    EXPECT_EQ(rig.services.worker->heldCount(), 1u) << "one writer at a time";
    rig.services.worker->release();
    rig.settle();
    EXPECT_TRUE(firstDone);
    EXPECT_TRUE(secondDone);
    EXPECT_EQ(rig.writesOfScript(), 2u) << "the install and the first writer";
}

// Three writers queue behind a held worker, and the middle one is cancelled while it waits.
TEST(PaletteEngineScriptTest, AWriterCancelledWhileWaitingPassesItsTurnOn) {
    ScriptRig rig;
    auto& engine = rig.start();
    rig.install();
    rig.services.worker->hold();
    auto first = spawnShared(rig.services.time.executor, engine.writeScript(false, false));
    auto second = spawnShared(rig.services.time.executor, engine.writeScript(false, false));
    auto third = spawnShared(rig.services.time.executor, engine.writeScript(false, false));
    rig.settle();
    // The second writer is cancelled while it still waits behind the first, before its turn comes.
    second.cancel();
    rig.services.worker->release();
    rig.settle();
    // The second release lets the third writer's job through; if the cancelled writer had kept the
    // turn, the third would never reach the worker.
    rig.services.worker->release();
    rig.settle();
    EXPECT_TRUE(first.isDone());
    EXPECT_TRUE(third.isDone()) << "the slot reached the writer after the cancelled one";
    EXPECT_EQ(rig.writesOfScript(), 3u) << "the install, the first and the third";
}

// The catalog may be emptied while a writer waits for the learning load:
// the checks are made again after the wait, so no script is written from
// an empty catalog.
TEST(PaletteEngineScriptTest, AWriterWaitingForLearningChecksTheCatalogAgain) {
    ScriptRig rig;
    auto& engine = rig.start();
    rig.install();
    const auto writes = rig.writesOfScript();

    // The usage store's queue is held, so the learning load stays pending.
    test::BusyUsageFiles busy(engine.usageStore());
    // Stays pending while the busy files hold the usage store's queue.
    engine.loadLearning();

    std::optional<std::string> failure;
    // thrown stays empty while the writer waits. It becomes "none" once the write succeeds, or the
    // EngineError's description if the write fails.
    auto writing = [](PaletteEngine& e, std::optional<std::string>& thrown) -> Task<void> {
        try {
            co_await e.writeScript(false, false);
            thrown = "none";
        } catch (const EngineError& error) {
            thrown = error.description();
        }
    };
    engine.track(writing(engine, failure));
    // Runs queued work once; the writer must still be waiting for learning, so failure stays
    // empty.
    rig.services.time.runUntilIdle();
    EXPECT_FALSE(failure.has_value()) << "waiting for the learning load";

    // Replaces Key Commands.xml with an empty Categories list, so the reloaded catalog has no
    // commands.
    AtomicFile::write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KeyCommands>\n"
                      "   <list name=\"Categories\" type=\"list\">\n   </list>\n</KeyCommands>\n",
                      rig.services.home.home() / "Library/Preferences/Cubase 14/Key Commands.xml", 0600);
    rig.complete(engine.reloadCatalog(true));
    ASSERT_TRUE(engine.catalog().commands.empty());

    // Freeing the queue finishes the learning load. The waiting writer then resumes, checks the
    // catalog again and throws noCatalog without writing.
    busy.release();
    rig.settle();
    EXPECT_EQ(failure, "noCatalog");
    EXPECT_EQ(rig.writesOfScript(), writes);
}

// Learned usage changes the hot commands only when asked to.
TEST(PaletteEngineScriptTest, TheHotCommandsFollowUsageOnRequestOnly) {
    // Learned usage alone must leave the script as installed. Only optimizeHotCommands writes a
    // new one, with a changed hotHash that the file on disk also carries.
    ScriptRig rig;
    auto& engine = rig.start();
    rig.install();
    const auto hotBefore = engine.installedScript()->hotHash;
    std::vector<UsageEvent> events;
    // Five events for the same command, with seq numbers 1 to 5.
    for (int i = 1; i <= 5; ++i)
        events.push_back(UsageEvent{.seq = i, .t = Date{}, .item = ItemRef::command("Edit", "Select None"), .ctx = {},
                                    .prev = std::nullopt, .query = std::nullopt});
    engine.usageStore().append(events);
    engine.loadLearning();
    rig.settle();
    // Confirms that learning took the events in, so the unchanged count below shows that usage
    // rewrites nothing.
    ASSERT_FALSE(engine.learning().mostUsed(5).empty());
    EXPECT_EQ(rig.writesOfScript(), 1u) << "usage alone rewrites nothing";

    rig.complete(engine.optimizeHotCommands());
    EXPECT_EQ(rig.writesOfScript(), 2u);
    EXPECT_NE(engine.installedScript()->hotHash, hotBefore);
    EXPECT_EQ(InstalledScript::fromText(*InstalledScript::readText(rig.script())).hotHash,
              engine.installedScript()->hotHash);
}

// Renaming one command in Key Commands.xml and regenerating must give a new hash, a manifest for
// it and a file carrying that hash.
TEST(PaletteEngineScriptTest, RegeneratingAfterACatalogChangeWritesANewScriptAndManifest) {
    ScriptRig rig;
    auto& engine = rig.start();
    rig.install();
    const auto before = *engine.installedScript()->hash;

    const auto keyCommands = rig.services.home.home() / "Library/Preferences/Cubase 14/Key Commands.xml";
    std::string xml = fileio::readWholeFile(keyCommands).data;
    // Only the first "Select None" is renamed; the ASSERT stops the test if the installed
    // preferences lack it.
    const auto at = xml.find("Select None");
    ASSERT_NE(at, std::string::npos);
    xml.replace(at, std::string("Select None").size(), "Select Nothing");
    AtomicFile::write(xml, keyCommands, 0600);
    rig.complete(engine.regenerate(true));

    const auto after = *engine.installedScript()->hash;
    EXPECT_NE(after, before);
    EXPECT_TRUE(fs::exists(rig.services.home.paths().manifest(after)));
    EXPECT_EQ(InstalledScript::fromText(*InstalledScript::readText(rig.script())).hash, after);
}

// A part of a script write or a regeneration that fails while the script
// is written is answered in the user's words, each part once, and the
// palette's regenerate shows it instead of its success.
TEST(PaletteEngineScriptTest, PartsThatFailAreAnsweredWhileTheScriptIsWritten) {
    using Failed = PaletteEngine::FailedParts;
    // The exact user-facing texts expected in the failed-part lists below.
    const std::string cacheFolder =
        "Vexmoor could not save the catalog cache of Cubase 14: a folder stands where the file belongs.";
    const std::string manifestsFile =
        "Vexmoor could not save the record of a generated script: a file stands where a folder belongs.";
    const std::string stateFolder =
        "Vexmoor cannot change the record of the installed script: its file comes from a newer version of Vexmoor "
        "or cannot be read.";
    // spoil blocks one path before start. install and regenerate hold the failed parts expected
    // from each call, an empty list meaning success.
    struct Case {
        const char* name;
        std::function<void(const AppPaths&)> spoil;
        Failed install;
        Failed regenerate;
    };
    // Each case blocks one path; "nothing spoiled" expects empty lists and therefore a success
    // toast.
    const Case cases[] = {
        {"nothing spoiled", [](const AppPaths&) {}, {}, {}},
        // The install writes the script from the catalog in hand.
        {"a folder at the catalog cache's path",
         [](const AppPaths& paths) { fs::create_directories(paths.catalogCache("cubase", "14")); }, {}, {cacheFolder}},
        // The catalog's and the script's manifests fail alike: said once.
        {"a file at the manifests' folder",
         [](const AppPaths& paths) { test::writeFile(paths.manifestsDirectory(), ""); }, {manifestsFile},
         {manifestsFile}},
        // Said by the install that could not record itself.
        {"a folder at the engine state's path",
         [](const AppPaths& paths) { fs::create_directories(EngineStateDocument::url(paths)); }, {stateFolder}, {}},
    };
    // A fresh rig per case, so a path blocked in one case does not carry into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRig rig;
        // Spoiled before start, so the engine meets the blocked path from its very first write.
        c.spoil(rig.services.home.paths());
        auto& engine = rig.start();
        EXPECT_EQ(rig.complete(engine.installScript()), c.install);
        // The script file itself is written even when another part fails.
        EXPECT_TRUE(fs::is_regular_file(rig.script()));
        EXPECT_EQ(rig.complete(engine.regenerate(true)), c.regenerate);
        EXPECT_TRUE(engine.installedScript().has_value());

        // The app's regenerate action reports through a toast: a success text when nothing failed,
        // otherwise the first failed part as an error.
        engine.perform(AppAction::regenerate);
        rig.settle();
        ASSERT_FALSE(rig.presenter->toasts.empty());
        const Toast& toast = rig.presenter->toasts.back();
        EXPECT_EQ(toast.kind, c.regenerate.empty() ? Toast::Kind::success : Toast::Kind::error);
        EXPECT_EQ(toast.text, c.regenerate.empty() ? "✓ Script regenerated" : c.regenerate.front());
    }
}

}  // namespace
}  // namespace vexmoor
