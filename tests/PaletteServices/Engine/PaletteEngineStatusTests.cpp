/*
 * Tests how the engine derives and announces its status. The checks cover the connection state,
 * the description of a single running Cubase, whether Cubase must reload an older script, the
 * plug-in state from the hello's features, and notices sent only on change. They also cover
 * accessibility polling at most once a second, observer tokens drawn from one shared counter,
 * bounded timing statistics and the screen frame of the placement Cubase. Each test arranges fake
 * Cubase processes, stored manifests or script messages on an EngineRig, then reads
 * engine.status() or the rig's recorded notices.
 */
#include "kit/EngineRig.hpp"

#include "PaletteServices/HotKeys/HotKeyError.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vexmoor {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Every connection state from its inputs: how many Cubases run, whether the
// script is known to be installed, the hello, its manifest, the answers.
TEST(PaletteEngineStatusTest, TheConnectionStateFollowsItsInputsInOrder) {
    // One row per state; the later fields are applied in order after start: the hello, then a bye,
    // then a ping left to go unanswered.
    struct Row {
        const char* name;
        int cubases;
        std::optional<Json> hello;
        bool byeAfterHello = false;
        bool manifestStored = true;
        bool pingLost = false;
        ConnectionState expected;
    };
    // Builds a hello with a chosen protocol and script revision and the fixed hash "1234abcd", the
    // hash whose manifest the rows store.
    const auto helloWith = [](std::int64_t proto, std::int64_t rev) {
        ScriptHello h{.proto = proto, .scriptRev = rev, .hash = "1234abcd"};
        return FakeScript::helloMessage(h, "hello");
    };
    // Never started; it only supplies the default hello message used by most rows.
    EngineRig reference;
    const Json good = reference.hello();
    // The older protocol (1, 3) and the older template (2, 2) are both expected to read as
    // outdated next to the default hello.
    const Row rows[] = {
        {"no Cubase", 0, good, false, true, false, ConnectionState::cubaseNotRunning},
        {"two Cubases", 2, good, false, true, false, ConnectionState::multipleInstances},
        {"never heard of the script", 1, std::nullopt, false, true, false, ConnectionState::scriptNotInstalled},
        {"heard of it before, waiting", 1, good, true, true, false, ConnectionState::waitingForScript},
        {"old protocol", 1, helloWith(1, 3), false, true, false, ConnectionState::scriptOutdated},
        {"old template", 1, helloWith(2, 2), false, true, false, ConnectionState::scriptOutdated},
        {"hash without a manifest", 1, good, false, false, false, ConnectionState::scriptOutdated},
        {"ping lost", 1, good, false, true, true, ConnectionState::notResponding},
        {"connected", 1, good, false, true, false, ConnectionState::connected},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineRig rig;
        // The fake script answers no pings, so any ping the test sends goes unanswered.
        rig.services.script.answersPings = false;
        // Pids start at 40, and only the first Cubase is frontmost.
        for (int i = 0; i < row.cubases; ++i) rig.cubaseRunning(40 + i, i == 0);
        // Stored before start, so the engine can find the manifest for the hello's hash.
        if (row.manifestStored) storeManifest(rig.services.home.paths(), "1234abcd");
        rig.start();
        rig.advance(1s);  // the start's unanswered ping is lost before any hello
        if (row.hello) rig.scriptSends(*row.hello);
        if (row.byeAfterHello) rig.scriptSends(Json{{"t", "bye"}});
        if (row.pingLost) {
            // A fresh ping after the hello, left unanswered for a second, turns a connection that
            // was otherwise good into notResponding.
            rig.engine->link().ping();
            rig.advance(1s);
        }
        EXPECT_EQ(rig.connection(), row.expected);
    }
}

// With two Cubases running, no single one is described, and the state is multipleInstances.
TEST(PaletteEngineStatusTest, TwoCubasesGiveNoCubaseStatus) {
    EngineRig rig;
    rig.cubaseRunning(41);
    rig.cubaseRunning(42, false);
    auto& engine = rig.start();
    EXPECT_FALSE(engine.status().cubase.has_value());
    EXPECT_EQ(engine.status().connection, ConnectionState::multipleInstances);
}

// The single Cubase is described by its pid, its frontmost flag, its language, its preferences
// folder and its script folder.
TEST(PaletteEngineStatusTest, TheOneCubaseIsDescribedWithItsLanguage) {
    EngineRig rig;
    const auto preferences = rig.services.home.installPreferences();
    rig.cubaseRunning(42, true);
    auto& engine = rig.start();
    const auto& cubase = engine.status().cubase;
    ASSERT_TRUE(cubase.has_value());
    EXPECT_EQ(cubase->pid, 42);
    EXPECT_TRUE(cubase->isFrontmost);
    EXPECT_EQ(cubase->language, "us");
    EXPECT_TRUE(cubase->isLanguageSupported);
    EXPECT_EQ(cubase->preferencesDirectory, preferences);
    EXPECT_EQ(cubase->scriptDirectory, rig.services.home.scriptDirectory());

    // Read once per process: a changed file shows with the next process.
    {
        // Scoped so the stream is flushed and closed before the status is updated.
        std::ofstream(preferences / "lang.cfg") << "de";
    }
    rig.engine->updateStatus();
    EXPECT_EQ(engine.status().cubase->language, "us");
}

// Does Cubase run an older script than the one installed?
TEST(PaletteEngineStatusTest, TheReloadRule) {
    // The rows establish the reload rule. A missing installed hash never asks for a reload, and
    // script hashes that differ only in letter case count as equal. A missing installed hot hash
    // never asks for a reload either. A hello naming no hot hash does ask for one, and hot hashes
    // are compared case-sensitively.
    struct Row {
        const char* name;
        std::optional<std::string> installedHash;
        std::optional<std::string> installedHot;
        std::optional<std::string> helloHash;
        std::optional<std::string> helloHot;
        bool expected;
    };
    const Row rows[] = {
        {"no installed hash", std::nullopt, "aa", "1234abcd", "aa", false},
        {"hashes differ in letter case only", "1234ABCD", std::nullopt, "1234abcd", std::nullopt, false},
        {"another hash", "9999abcd", std::nullopt, "1234abcd", std::nullopt, true},
        {"no installed hot hash", "1234abcd", std::nullopt, "1234abcd", "aa", false},
        {"the hello names no hot hash", "1234abcd", "aa", "1234abcd", std::nullopt, true},
        {"hot hashes differ in letter case", "1234abcd", "aa", "1234abcd", "AA", true},
        {"the same script", "1234abcd", "aa", "1234abcd", "aa", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineRig rig;
        rig.services.home.installPreferences();
        rig.cubaseRunning();
        storeManifest(rig.services.home.paths(), "1234abcd");
        {
            // Scoped so the store is gone before the engine reads the state file.
            DocumentStore<EngineStateDocument> state(EngineStateDocument::url(rig.services.home.paths()));
            state.update([](EngineStateDocument& document) { document.scriptInstalled = true; });
        }
        // A minimal script text whose optional hash and hotHash lines are the installed values the
        // engine reads back.
        std::string script = "var SCRIPT_REV = 3\n";
        if (row.installedHash) script += "\"hash\": \"" + *row.installedHash + "\",\n";
        if (row.installedHot) script += "\"hotHash\": \"" + *row.installedHot + "\",\n";
        const auto folder = rig.services.home.scriptDirectory();
        fs::create_directories(folder);
        AtomicFile::write(script, folder / std::string(scriptFileName(AppVariant::development)), 0644);
        // The fake hello reports the row's running hashes.
        rig.services.script.hello.hash = row.helloHash;
        rig.services.script.hello.hot = row.helloHot;
        // The hand-made script is outdated for the catalog: the background
        // rewrite is kept from replacing it.
        rig.services.writer.refuse(folder);
        auto& engine = rig.start();
        ASSERT_TRUE(engine.status().script.loaded.has_value());
        EXPECT_TRUE(engine.status().script.isInstalled);
        EXPECT_EQ(engine.status().script.installedHash, row.installedHash);
        EXPECT_EQ(engine.status().script.needsReload, row.expected);
    }
}

// Plug-ins show noAPI until a hello lists "pluginManager"; they then show noCache, because no
// plug-in cache exists.
TEST(PaletteEngineStatusTest, AScriptWithoutPluginManagementShowsNoAPIForPlugins) {
    EngineRig rig;
    rig.cubaseRunning();
    rig.services.script.hello.features = {"slotViewers"};
    auto& engine = rig.start();
    EXPECT_EQ(engine.status().catalog.plugins, CatalogStatus::PluginsState::noAPI);
    rig.services.script.hello.features = {"pluginManager"};
    rig.scriptSends(rig.hello());
    EXPECT_EQ(engine.status().catalog.plugins, CatalogStatus::PluginsState::noCache) << "and no plug-in cache";
}

// Two updates with nothing changed send no notice. Making the port open fail as busy and reopening
// the ports sends exactly one.
TEST(PaletteEngineStatusTest, AnUnchangedStatusIsAnnouncedOnce) {
    EngineRig rig;
    auto& engine = rig.start();
    rig.changes.clear();
    engine.updateStatus();
    engine.updateStatus();
    EXPECT_EQ(rig.notices(EngineChange::status()), 0);
    // The next attempt to open the ports fails with portsBusy.
    rig.services.transport->openError = MIDITransportError::portsBusy();
    engine.link().close();
    engine.openPorts();
    engine.updateStatus();
    EXPECT_EQ(rig.notices(EngineChange::status()), 1);
    EXPECT_EQ(engine.status().ports, PortsStatus::busy());
}

// A change of trust shows in the status at once but is announced only on a later turn. After a
// check, the next one waits a full second, and trust lost after a grant reads as revoked.
TEST(PaletteEngineStatusTest, AccessibilityIsCheckedAtMostOnceASecondAndAnnouncedLater) {
    EngineRig rig;
    auto& engine = rig.start();
    rig.changes.clear();

    rig.services.system->trusted = true;
    rig.advance(1s);
    EXPECT_EQ(engine.status().accessibility, AccessibilityStatus::granted) << "shows at once";
    EXPECT_EQ(rig.notices(EngineChange::status()), 0) << "announced on a later turn";
    rig.settle();
    EXPECT_EQ(rig.notices(EngineChange::status()), 1);

    rig.services.system->trusted = false;
    // Half a second after the last check, the change is not seen yet.
    rig.advance(500ms);
    EXPECT_EQ(engine.status().accessibility, AccessibilityStatus::granted) << "within a second: not checked";
    rig.advance(500ms);
    EXPECT_EQ(engine.status().accessibility, AccessibilityStatus::revoked) << "granted once: revoked, not notGranted";
}

// When the desktop offers no accessibility, the state is unsupported from start and stays so at
// the next check.
TEST(PaletteEngineStatusTest, ADesktopWithoutAccessibilityIsUnsupportedNeverNotGranted) {
    EngineRig rig;
    rig.services.system->offered = false;
    auto& engine = rig.start();
    EXPECT_EQ(engine.status().accessibility, AccessibilityStatus::unsupported);
    rig.advance(1s);
    EXPECT_EQ(engine.status().accessibility, AccessibilityStatus::unsupported) << "also at the next check";
}

// The rig's observer holds token 1, so the test's first observer gets 2. The script-message
// observer takes 3 from the same counter, and the third observer gets 4.
TEST(PaletteEngineStatusTest, ObserversShareOneCounterAndMayRemoveEachOtherDuringADelivery) {
    EngineRig rig;
    auto& engine = rig.make();  // the rig's own observer holds token 1
    std::vector<std::string> calls;
    ObserverToken third;
    const auto first = engine.addObserver([&](EngineChange) {
        calls.push_back("first");
        engine.removeObserver(third);
        engine.addObserver([&](EngineChange) { calls.push_back("added"); });
    });
    const auto messages = engine.addScriptMessageObserver([](const ScriptMessage&) {});
    third = engine.addObserver([&](EngineChange) { calls.push_back("third"); });
    EXPECT_EQ(first.rawValue, 2);
    EXPECT_EQ(messages.rawValue, 3);
    EXPECT_EQ(third.rawValue, 4);

    // An EngineChange with no kinds set is delivered to no observer.
    engine.notify(EngineChange{});
    EXPECT_TRUE(calls.empty()) << "an empty change goes to nobody";
    engine.notify(EngineChange::catalog());
    // "third" is missing because first removed it during the delivery, and "added" because an
    // observer added during a delivery waits for the next one.
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    engine.removeObserver(first);
    // first is gone, and third was removed, so only the observer added during the earlier delivery
    // runs.
    engine.notify(EngineChange::catalog());
    EXPECT_EQ(calls, (std::vector<std::string>{"added"}));
}

// The footprint is passed through unchanged, and each timing series keeps its last 200 values.
// Recording 0 to 249 leaves 50 to 249, so the front is 50.
TEST(PaletteEngineStatusTest, StatisticsKeepTheLastTwoHundredOfEachTiming) {
    EngineRig rig;
    rig.services.system->footprint = 4096;
    auto& engine = rig.make();
    EngineStats stats = engine.stats();
    EXPECT_TRUE(stats.hotkeyToKeyWindow.empty() && stats.hotkeyToResults.empty() && stats.keystrokeToResults.empty());
    EXPECT_EQ(stats.physicalFootprintBytes, 4096u);

    for (int i = 0; i < 250; ++i) engine.recordTiming(EngineTiming::hotkeyToResults, i);
    stats = engine.stats();
    ASSERT_EQ(stats.hotkeyToResults.size(), 200u);
    EXPECT_EQ(stats.hotkeyToResults.front(), 50);
    EXPECT_TRUE(stats.hotkeyToKeyWindow.empty());
}

// Of two Cubases, the frontmost, pid 42, is the placement instance, and its screen frame comes
// back as a ScreenRect.
TEST(PaletteEngineStatusTest, TheScreenFrameIsThatOfTheCubaseThePaletteIsPlacedFor) {
    EngineRig rig;
    rig.cubaseRunning(41, false);
    rig.cubaseRunning(42, true);
    rig.services.system->screens[42] = Rect{.x = 0, .y = 0, .width = 1920, .height = 1080};
    auto& engine = rig.start();
    EXPECT_EQ(engine.placementInstance()->pid, 42);
    EXPECT_EQ(engine.cubaseScreenFrame(), (ScreenRect{.x = 0, .y = 0, .width = 1920, .height = 1080}));
}

}  // namespace
}  // namespace vexmoor
