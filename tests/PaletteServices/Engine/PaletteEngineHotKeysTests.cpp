/*
 * These tests check how the palette engine registers, releases and reports its hot keys, using a
 * fake hot-key system. Each test builds an EngineRig and may write settings to disk before start
 * so the engine reads them. It then fakes the tracked application's process and front-most state,
 * starts the engine and compares two things: the engine's status list and the fake's registration
 * record. statusOf picks one purpose's status out of that list, and grabs counts registration
 * attempts for one combination in the fake's call log.
 */
#include "kit/EngineRig.hpp"

#include "PaletteServices/HotKeys/HotKeyError.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vexmoor {
namespace {

using namespace test;
using Purpose = HotkeyStatus::Purpose;

// The error status the engine reports for a combination the system refused; tests compare
// errorStatus against it.
constexpr std::int32_t taken = HotKeyError::combinationTakenStatus;

// Writes through its own store straight to the settings file, so it must run before rig.start()
// for the engine to load the edited values.
void writeSettings(const AppPaths& paths, const std::function<void(Settings&)>& edit) {
    DocumentStore<Settings> store(paths.settings());
    store.update(edit);
}

// Does a linear search for the first status whose purpose kind matches. It throws instead of
// dereferencing end(), so a missing purpose fails the test with a clear message.
const HotkeyStatus& statusOf(PaletteEngine& engine, Purpose::Kind kind) {
    const auto& hotkeys = engine.status().hotkeys;
    const auto found =
        std::find_if(hotkeys.begin(), hotkeys.end(), [&](const HotkeyStatus& s) { return s.purpose.kind == kind; });
    if (found == hotkeys.end()) throw std::logic_error("no such hot key");
    return *found;
}

// Counts exact "grab <combo name>" entries in the fake's call log. Refused attempts count too: a
// single refused registration gives 1.
std::size_t grabs(const EngineRig& rig, KeyCombo combo) {
    const std::string call = "grab " + FakeHotKeySystem::name(combo);
    return static_cast<std::size_t>(
        std::count(rig.services.hotKeys->record().calls.begin(), rig.services.hotKeys->record().calls.end(), call));
}

// When the palette hot key is in force: the scope against where Cubase is.
TEST(PaletteEngineHotKeysTest, ThePaletteHotKeyFollowsItsScope) {
    // Each row pairs a scope and a process state with whether the palette key should end up
    // registered.
    struct Row {
        const char* name;
        Settings::HotkeyScope scope;
        bool cubaseRuns;
        bool cubaseInFront;
        bool registered;
    };
    // Front-most scope registers only while the application is in front. Running scope registers
    // while it runs, even from behind. Neither scope registers with no process.
    const Row rows[] = {
        {"front-most scope, Cubase in front", Settings::HotkeyScope::frontmost, true, true, true},
        {"front-most scope, Cubase behind", Settings::HotkeyScope::frontmost, true, false, false},
        {"running scope, Cubase behind", Settings::HotkeyScope::running, true, false, true},
        {"running scope, no Cubase", Settings::HotkeyScope::running, false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh rig per row, so no registration carries over from the previous row.
        EngineRig rig;
        writeSettings(rig.services.home.paths(), [&](Settings& s) { s.hotkeyScope = row.scope; });
        // 42 is the process ID given to the fake. Without this call there is no tracked process at
        // all.
        if (row.cubaseRuns) rig.cubaseRunning(42, row.cubaseInFront);
        auto& engine = rig.start();
        const auto& palette = statusOf(engine, Purpose::Kind::palette);
        EXPECT_EQ(palette.isRegistered, row.registered);
        // A key left unregistered because of its scope is not an error, so errorStatus stays empty
        // in every row.
        EXPECT_EQ(palette.errorStatus, std::nullopt);
        // The engine's status and the fake's own registration table must agree.
        EXPECT_EQ(rig.services.hotKeys->isRegistered(PaletteEngine::paletteHotKeyID), row.registered);
    }
}

// With default settings the palette key follows the front application: activating process 7
// releases it, and activating 42 again registers it.
TEST(PaletteEngineHotKeysTest, AnotherApplicationInFrontReleasesThePaletteHotKey) {
    EngineRig rig;
    rig.cubaseRunning(42, true);
    auto& engine = rig.start();
    ASSERT_TRUE(statusOf(engine, Purpose::Kind::palette).isRegistered);
    rig.services.monitor->activate(7);
    // settle lets the engine handle the activation notice before the checks.
    rig.settle();
    EXPECT_FALSE(statusOf(engine, Purpose::Kind::palette).isRegistered);
    EXPECT_EQ(statusOf(engine, Purpose::Kind::palette).errorStatus, std::nullopt);
    EXPECT_FALSE(rig.services.hotKeys->isRegistered(PaletteEngine::paletteHotKeyID));
    rig.services.monitor->activate(42);
    rig.settle();
    EXPECT_TRUE(rig.services.hotKeys->isRegistered(PaletteEngine::paletteHotKeyID));
}

// Refusing the default stop combination's key code makes its registration fail. The engine tries
// it once at start even though the stop key is not in force.
TEST(PaletteEngineHotKeysTest, TheStopHotKeyIsProbedOncePerCombination) {
    LogCapture log;
    EngineRig rig;
    rig.cubaseRunning(42, true);
    const KeyCombo stop = Settings::defaultStopHotkey();
    rig.services.hotKeys->refuse(stop.keyCode);
    auto& engine = rig.start();

    const auto& status = statusOf(engine, Purpose::Kind::stop);
    EXPECT_FALSE(status.isRegistered);
    // The failure is already visible in the status before the key is ever needed.
    EXPECT_EQ(status.errorStatus, taken) << "shown before any sequence runs";
    EXPECT_EQ(grabs(rig, stop), 1u);
    // The failure is logged once under the "engine" category.
    EXPECT_EQ(logLines(log, "engine"), (std::vector<std::string>{"hot key 3 not registered: -9878"}));

    // Switching away and back triggers another hot-key update. The stop combination has not
    // changed, so the engine does not try it again and keeps the old error.
    rig.services.monitor->activate(7);
    rig.services.monitor->activate(42);
    rig.settle();
    EXPECT_EQ(grabs(rig, stop), 1u) << "an inactive hot key is not probed again";
    EXPECT_EQ(statusOf(engine, Purpose::Kind::stop).errorStatus, taken);
}

// make() builds the engine without starting it, so the test can read the configured palette
// combination and refuse it before the first registration.
TEST(PaletteEngineHotKeysTest, AnActiveHotKeyThatFailedIsTriedAgainAtEveryUpdate) {
    EngineRig rig;
    rig.cubaseRunning(42, true);
    auto& engine = rig.make();
    const KeyCombo palette = engine.settings().hotkey;
    rig.services.hotKeys->refuse(palette.keyCode);
    rig.start();
    EXPECT_EQ(statusOf(engine, Purpose::Kind::palette).errorStatus, taken);
    EXPECT_EQ(grabs(rig, palette), 1u);

    // Once the key is allowed, a direct update retries it. This is a second grab, unlike the
    // inactive stop key, which is never retried.
    rig.services.hotKeys->allow(palette.keyCode);
    engine.updateHotKeys();
    EXPECT_EQ(grabs(rig, palette), 2u);
    EXPECT_TRUE(statusOf(engine, Purpose::Kind::palette).isRegistered);
    EXPECT_EQ(statusOf(engine, Purpose::Kind::palette).errorStatus, std::nullopt);
}

TEST(PaletteEngineHotKeysTest, SuspendingReleasesEveryHotKeyAndResumingRegistersThemAgain) {
    EngineRig rig;
    rig.cubaseRunning(42, true);
    auto& engine = rig.start();
    // Clearing recorded changes makes the notice count below cover only the suspend calls.
    rig.changes.clear();

    engine.setHotkeysSuspended(true);
    EXPECT_FALSE(rig.services.hotKeys->isRegistered(PaletteEngine::paletteHotKeyID));
    EXPECT_FALSE(statusOf(engine, Purpose::Kind::palette).isRegistered);
    const auto calls = rig.services.hotKeys->record().calls.size();
    // A repeated suspend with the same value makes no fake calls and adds no second status notice,
    // so exactly 1 is counted.
    engine.setHotkeysSuspended(true);
    EXPECT_EQ(rig.services.hotKeys->record().calls.size(), calls) << "the same value again does nothing";
    EXPECT_EQ(rig.notices(EngineChange::status()), 1);

    // Resuming registers the palette key again.
    engine.setHotkeysSuspended(false);
    EXPECT_TRUE(rig.services.hotKeys->isRegistered(PaletteEngine::paletteHotKeyID));
}

// Status entries come in a fixed order: palette, run again, stop, then each quick action. The
// quick action's combination is expected under HotKeyID(100).
TEST(PaletteEngineHotKeysTest, WantedHotKeysAreListedInOrderWithTheirIDs) {
    EngineRig rig;
    const UUID quick = UUID::random();
    const KeyCombo runAgain{.keyCode = 15, .modifiers = KeyModifiers::command()};
    const KeyCombo quickCombo{.keyCode = 18, .modifiers = KeyModifiers::control()};
    writeSettings(rig.services.home.paths(), [&](Settings& s) {
        s.runAgainHotkey = runAgain;
        s.quickActions = {QuickAction{.id = quick, .hotkey = quickCombo, .action = QuickAction::OpenWithText{"eq"}}};
    });
    rig.cubaseRunning(42, true);
    auto& engine = rig.start();

    std::vector<Purpose> purposes;
    for (const auto& status : engine.status().hotkeys) purposes.push_back(status.purpose);
    EXPECT_EQ(purposes,
              (std::vector<Purpose>{Purpose::palette(), Purpose::runAgain(), Purpose::stop(),
                                    Purpose::quickAction(quick)}));
    EXPECT_EQ(rig.services.hotKeys->combo(PaletteEngine::runAgainHotKeyID), runAgain);
    EXPECT_EQ(rig.services.hotKeys->combo(HotKeyID(100)), quickCombo);

    std::vector<PaletteRequest> requests;
    // Pressing the palette combination yields a toggle request, and pressing the quick action's
    // combination opens the palette with that action's text.
    engine.setPaletteRequestHandler([&](const PaletteRequest& request) { requests.push_back(request); });
    rig.services.hotKeys->press(engine.settings().hotkey);
    rig.services.hotKeys->press(quickCombo);
    rig.settle();
    EXPECT_EQ(requests, (std::vector<PaletteRequest>{PaletteRequest::toggle(), PaletteRequest::open("eq")}));

    // stop releases every key, including the quick action's.
    engine.stop();
    EXPECT_TRUE(engine.registeredHotKeys().empty());
    EXPECT_FALSE(rig.services.hotKeys->isRegistered(HotKeyID(100)));
}

// checkHotkey rejects a combination with no modifier, option alone, or option with shift. Shift
// alone and control alone pass.
TEST(PaletteEngineHotKeysTest, CheckingACombinationJudgesItsModifiers) {
    struct Row {
        const char* name;
        KeyModifiers modifiers;
        std::optional<HotkeyRejection> rejection;
    };
    const Row rows[] = {
        {"no modifier", KeyModifiers{}, HotkeyRejection::noModifier},
        {"option alone", KeyModifiers::option(), HotkeyRejection::optionOnly},
        {"option and shift", KeyModifiers::option() | KeyModifiers::shift(), HotkeyRejection::optionShiftOnly},
        {"shift alone", KeyModifiers::shift(), std::nullopt},
        {"control alone", KeyModifiers::control(), std::nullopt},
    };
    EngineRig rig;
    // The installed preferences give the engine a key-command catalog for the conflict check
    // below.
    rig.services.home.installPreferences();
    rig.cubaseRunning();
    // The fake system reports "a" for key code 0.
    rig.services.system->setCharacter(0, "a");
    auto& engine = rig.start();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto check = engine.checkHotkey(KeyCombo{.keyCode = 0, .modifiers = row.modifiers});
        EXPECT_EQ(check.rejection, row.rejection);
    }
    // Key code 0 is A: Cubase binds Command+A to Select All.
    const auto calls = rig.services.hotKeys->record().calls.size();
    const auto check = engine.checkHotkey(KeyCombo{.keyCode = 0, .modifiers = KeyModifiers::command()});
    // Exactly one catalog command is bound to the checked combination.
    ASSERT_EQ(check.cubaseConflicts.size(), 1u);
    EXPECT_EQ(check.cubaseConflicts.front().key, (CommandKey{"Edit", "Select All"}));
    EXPECT_EQ(rig.services.hotKeys->record().calls.size(), calls) << "a check registers nothing";
}

}  // namespace
}  // namespace vexmoor
