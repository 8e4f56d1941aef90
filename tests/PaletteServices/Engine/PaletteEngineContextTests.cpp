/*
 * Tests how the engine reads Cubase's context: what captureContext consults, depending on whether
 * a Cubase is running and whether the process is trusted for Accessibility; when lang.cfg is read
 * and what it may hold; and how availability of mapped menu commands is asked of the Accessibility
 * reader. ContextRig installs a preferences folder and keeps its path, so tests can write lang.cfg
 * into it. Some tests swap in a reader over a fake that stalls attributes. Others hold the fake
 * reader's gate open and change the front-most application mid-read, then release the gate to see
 * whether the answer is kept. Every case builds its own rig and starts the engine before
 * capturing.
 */
#include "kit/EngineRig.hpp"

#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteServices/Engine/MenuMapFile.hpp"

#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace vexmoor {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Binary mode with truncation leaves exactly the given bytes in the file; the temporary stream is
// closed at the end of the statement, so the file is complete before the engine reads it.
void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

struct ContextRig : EngineRig {
    fs::path preferences;
    ContextRig() { preferences = services.home.installPreferences(); }
};

// Accessibility is read only when a Cubase is running and the process is trusted; otherwise the
// selection stays unknown and no snapshot is taken or timed.
TEST(PaletteEngineContextTest, WhatIsReadDependsOnCubaseInFrontAndTheTrust) {
    struct Case {
        const char* name;
        bool running;
        bool trusted;
        bool readsAccessibility;
    };
    for (const Case c : {Case{"no Cubase", false, true, false}, Case{"not trusted", true, false, false},
                         Case{"trusted", true, true, true}}) {
        SCOPED_TRACE(c.name);
        ContextRig rig;
        rig.services.accessibility->snapshotAnswer.selection = SelectionKind::midi;
        rig.services.system->trusted = c.trusted;
        if (c.running) rig.cubaseRunning();
        auto& engine = rig.start();
        // Cleared after start so only the capture below is counted.
        rig.services.accessibility->snapshotCalls.clear();

        const ContextSnapshot context = engine.captureContext();
        EXPECT_EQ(context.isCubaseFrontmost, c.running);
        EXPECT_EQ(context.selection, c.readsAccessibility ? SelectionKind::midi : SelectionKind::unknown);
        EXPECT_EQ(rig.services.accessibility->snapshotCalls.size(), c.readsAccessibility ? 1u : 0u);
        EXPECT_EQ(engine.stats().contextSnapshot.size(), c.readsAccessibility ? 1u : 0u);
        if (c.readsAccessibility) {
            const auto& call = rig.services.accessibility->snapshotCalls.front();
            // 42 is the pid that cubaseRunning gives by default, and the read gets a 15 ms budget.
            EXPECT_EQ(call.pid, 42);
            EXPECT_TRUE(call.hadTable);
            EXPECT_EQ(call.budget, std::chrono::milliseconds(15));
        }
    }
}

// readContext notifies without setting the palette's context; captureContext sets it to the
// snapshot and notifies again, which gives two notices in all.
TEST(PaletteEngineContextTest, OnlyCaptureReplacesThePalettesContextAndBothNotifyOnce) {
    ContextRig rig;
    rig.cubaseRunning();
    auto& engine = rig.start();
    rig.changes.clear();

    engine.readContext();
    EXPECT_FALSE(engine.paletteContext().has_value());
    EXPECT_EQ(rig.notices(EngineChange::context()), 1);
    const ContextSnapshot captured = engine.captureContext();
    ASSERT_TRUE(engine.paletteContext().has_value());
    EXPECT_EQ(*engine.paletteContext(), captured);
    EXPECT_EQ(rig.notices(EngineChange::context()), 2);
    EXPECT_EQ(rig.services.system->refreshedPIDs.back(), 42) << "capture refreshes the window bounds";
}

// Rewriting lang.cfg after the first capture changes nothing for the same process; a new Cubase
// process reads the file again, now holding "xx", and its snapshot gets no table.
TEST(PaletteEngineContextTest, LangCfgIsReadOncePerCubaseProcess) {
    ContextRig rig;
    rig.services.system->trusted = true;
    rig.cubaseRunning(42);
    auto& engine = rig.start();
    auto& calls = rig.services.accessibility->snapshotCalls;

    engine.captureContext();
    writeText(rig.preferences / "lang.cfg", "xx");
    engine.captureContext();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_TRUE(calls.back().hadTable) << "the same process keeps its language";

    rig.services.monitor->quit(42);
    rig.services.monitor->launch(cubaseApplication(43), true);
    rig.settle();
    engine.captureContext();
    EXPECT_FALSE(calls.back().hadTable) << "a new process reads the file again";
}

// The language names a file in the data folder, and the file is read on
// the main thread.
TEST(PaletteEngineContextTest, OnlyASmallRegularLangCfgWithAPlainCodeGivesALanguage) {
    // Each case builds lang.cfg its own way; only the plain one yields a code, which is trimmed
    // and lowered, so " US\n" gives "us".
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::optional<std::string> code;
    };
    const std::vector<Case> cases = {
        {"plain", [](const fs::path& f) { writeText(f, " US\n"); }, "us"},
        {"path", [](const fs::path& f) { writeText(f, "../../Library/evil"); }, std::nullopt},
        {"too long", [](const fs::path& f) { writeText(f, "abcdefghijklmnopq"); }, std::nullopt},
        {"large", [](const fs::path& f) { writeText(f, std::string(8192, ' ') + "us"); }, std::nullopt},
        {"fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, std::nullopt},
        {"folder", [](const fs::path& f) { fs::create_directory(f); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh temporary folder per case, so the FIFO or folder of one case does not stand in
        // the next.
        const TempDir folder;
        c.make(folder.path() / "lang.cfg");
        EXPECT_EQ(PaletteEngine::languageCode(folder.path()), c.code);
    }
}

// With a FIFO in place of lang.cfg, the capture still returns, its snapshot has no table, and no
// menu map URL can be formed.
TEST(PaletteEngineContextTest, AFifoNamedLangCfgLeavesTheCaptureWithoutALanguage) {
    ContextRig rig;
    fs::remove(rig.preferences / "lang.cfg");
    ASSERT_EQ(::mkfifo((rig.preferences / "lang.cfg").c_str(), 0600), 0);
    rig.services.system->trusted = true;
    rig.cubaseRunning();
    auto& engine = rig.start();

    engine.captureContext();
    ASSERT_FALSE(rig.services.accessibility->snapshotCalls.empty());
    EXPECT_FALSE(rig.services.accessibility->snapshotCalls.back().hadTable);
    EXPECT_FALSE(engine.menuMapURL(std::nullopt).has_value());
}

// A Cubase whose main thread holds Accessibility messages costs the
// capture no more than the reader's budget: it comes back, unknown.
TEST(PaletteEngineContextTest, AStalledCubaseDoesNotHoldTheCapture) {
    // Stalls five attributes on the application, its main window and its menu bar; the capture
    // must still return within the reader's budget, reporting Cubase in front but an unknown
    // window.
    FakeAccessibility fake;
    const FakeCubase cubase = addCubase(fake, 42);
    auto stalls = std::vector<FakeStall>{};
    for (const char* attribute : {"AXMainWindow", "AXFocusedWindow", "AXTitle", "AXChildren", "AXWindows"}) {
        stalls.push_back(fake.stall(cubase.application, attribute));
        stalls.push_back(fake.stall(cubase.mainWindow, attribute));
        stalls.push_back(fake.stall(cubase.menuBar, attribute));
    }
    ContextRig rig;
    auto reader = readerOver(fake);
    rig.services.system->trusted = true;
    rig.cubaseRunning();
    // The engine is built from the rig's dependencies with the accessibility reader replaced by
    // one over the stalling fake, and is assigned to rig.engine so the rig owns it.
    auto dependencies = rig.services.dependencies();
    dependencies.accessibility = reader;
    rig.engine = PaletteEngine::make(dependencies);
    rig.engine->start();

    const ContextSnapshot context = rig.engine->captureContext();
    EXPECT_TRUE(context.isCubaseFrontmost);
    EXPECT_EQ(context.window, WindowKind::unknown);
    EXPECT_EQ(rig.engine->stats().contextSnapshot.size(), 1u);
    // Released before stop so calls the fake still holds can return.
    for (auto& stall : stalls) stall.release();
    rig.engine->stop();
}

// A menu map of the fixture's Cubase 14 in "us", with `count` commands.
void storeMenuMap(const AppPaths& paths, int count) {
    MenuMapFile file;
    file.commandCount = count;
    // Key "Cat/Item i" maps to menu path {"Menu", "Item i"}, which is the key that item(i) builds.
    for (int i = 0; i < count; ++i) file.entries["Cat/Item " + std::to_string(i)] = {"Menu", "Item " + std::to_string(i)};
    AtomicFile::write(file.encoded(), paths.menuMap("cubase", "14", "us"), 0600);
}

CommandKey item(int i) { return CommandKey{"Cat", "Item " + std::to_string(i)}; }

// The keys are item 1 twice, one unmapped key, then items 2 to 44; without duplicates and the
// unmapped key that leaves items 1 to 44 in order, and only the first 40 of them are asked.
TEST(PaletteEngineContextTest, AvailabilityAsksAboutAtMostFortyDistinctMappedKeys) {
    ContextRig rig;
    storeMenuMap(rig.services.home.paths(), 45);
    rig.services.system->trusted = true;
    rig.cubaseRunning();
    auto& engine = rig.start();
    ASSERT_EQ(engine.menuPaths().size(), 45u);
    rig.services.accessibility->enabled[{"Menu", "Item 1"}] = false;
    rig.services.accessibility->enabled[{"Menu", "Item 2"}] = true;
    rig.services.accessibility->enabled[{"Menu", "Item 41"}] = false;

    std::vector<CommandKey> keys{item(1), item(1), CommandKey{"Not", "Mapped"}};
    for (int i = 2; i < 45; ++i) keys.push_back(item(i));
    const Availability answer = rig.complete(engine.availability(keys));

    ASSERT_EQ(rig.services.accessibility->enabledStateRequests.size(), 1u);
    const auto& asked = rig.services.accessibility->enabledStateRequests.front();
    ASSERT_EQ(asked.size(), 40u);
    EXPECT_EQ(asked.front(), (MenuPath{"Menu", "Item 1"}));
    EXPECT_EQ(asked.back(), (MenuPath{"Menu", "Item 40"}));
    EXPECT_TRUE(answer.isReliable);
    // Item 41 is disabled in the fake but lies past the 40th key; item 2 reads enabled, and keys
    // whose state was not read count as enabled, so only item 1 is disabled.
    EXPECT_EQ(answer.disabled, (std::unordered_set<ItemRef>{ItemRef::command(item(1))}))
        << "unread states are not disabled, and the 41st key is never asked";
}

// Without trust, or with two Cubase processes running, availability is unknown and no
// enabled-state request is made.
TEST(PaletteEngineContextTest, AvailabilityIsUnknownWithoutOneTrustedCubaseInFront) {
    struct Case {
        const char* name;
        bool trusted;
        int instances;
    };
    for (const Case c : {Case{"not trusted", false, 1}, Case{"two instances", true, 2}}) {
        SCOPED_TRACE(c.name);
        ContextRig rig;
        storeMenuMap(rig.services.home.paths(), 3);
        rig.services.system->trusted = c.trusted;
        rig.cubaseRunning(42);
        if (c.instances == 2) rig.cubaseRunning(43, false);
        auto& engine = rig.start();
        const Availability answer = rig.complete(engine.availability({item(0), item(1)}));
        EXPECT_EQ(answer, Availability::unknown());
        EXPECT_TRUE(rig.services.accessibility->enabledStateRequests.empty());
    }
}

// The read is held open while the front-most application changes; only an
// answer about the Cubase still in front is kept.
TEST(PaletteEngineContextTest, AvailabilityIsUnknownWhenAnotherProcessComesToTheFrontDuringTheRead) {
    // The answer is kept only when the same Cubase is in front when the read ends, even after
    // another application came forward in between.
    struct Case {
        const char* name;
        std::function<void(FakeMonitor&)> meanwhile;
        bool reliable;
    };
    const Case cases[] = {
        {"another application in front", [](FakeMonitor& monitor) { monitor.activate(77); }, false},
        {"nothing in front", [](FakeMonitor& monitor) { monitor.activate(std::nullopt); }, false},
        {"a second Cubase in front", [](FakeMonitor& monitor) { monitor.launch(cubaseApplication(43), true); },
         false},
        {"the same Cubase back in front",
         [](FakeMonitor& monitor) {
             monitor.activate(77);
             monitor.activate(42);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContextRig rig;
        storeMenuMap(rig.services.home.paths(), 3);
        rig.services.system->trusted = true;
        rig.cubaseRunning(42);
        auto& engine = rig.start();
        auto& reader = *rig.services.accessibility;
        reader.enabled[{"Menu", "Item 1"}] = false;
        // An empty gate holds the enabled-state read open until setValue is called, so the
        // front-most application can change while it waits.
        reader.enabledGate.emplace();

        // Spawned on the rig's executor so the read runs ahead while the test changes the
        // front-most application.
        auto reading = spawnShared(rig.services.time.executor, engine.availability({item(0), item(1)}));
        rig.settle();
        ASSERT_EQ(reader.enabledStateRequests.size(), 1u);
        c.meanwhile(*rig.services.monitor);
        rig.settle();
        reader.enabledGate->setValue();
        // Wraps the shared task in a Task so rig.complete can drive it to its result.
        auto awaitReading = [](SharedTask<Availability> shared) -> Task<Availability> { co_return co_await shared; };
        const Availability answer = rig.complete(awaitReading(reading));

        if (c.reliable) {
            EXPECT_TRUE(answer.isReliable);
            EXPECT_EQ(answer.disabled, (std::unordered_set<ItemRef>{ItemRef::command(item(1))}));
        } else {
            EXPECT_EQ(answer, Availability::unknown());
        }
    }
}

// Without a hello from the script, refreshSlots gives no slots and sends nothing over the MIDI
// transport.
TEST(PaletteEngineContextTest, SlotsAreAbsentWithoutAConnectionAndNothingIsSent) {
    ContextRig rig;
    rig.cubaseRunning();
    auto& engine = rig.start();
    const auto sentBefore = rig.services.transport->sent.size();
    EXPECT_FALSE(rig.complete(engine.refreshSlots()).has_value());
    EXPECT_EQ(rig.services.transport->sent.size(), sentBefore);
}

}  // namespace
}  // namespace vexmoor
