#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Async/RunUntilComplete.hpp"
#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Engine/PreviewEngine.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using Call = PreviewEngine::Call;

// Every change the observers see, as raw bits, in order.
struct ChangeLog {
    std::vector<std::int64_t> changes;
    void watch(PreviewEngine& engine) {
        engine.addObserver([this](EngineChange change) { changes.push_back(change.rawValue); });
    }
};

template <class T>
Task<T> awaitShared(SharedTask<T> task) {
    co_return co_await task;
}

ExecutionRequest requestFor(ItemRef ref) { return {.ref = std::move(ref), .origin = ExecutionRequest::Origin::cli()}; }

class PreviewEngineTest : public ::testing::Test {
protected:
    template <class T>
    T complete(Task<T> task) {
        return runUntilComplete(executor, std::move(task));
    }

    ManualExecutor executor;
    PreviewEngine engine;
    ChangeLog log;
};

TEST_F(PreviewEngineTest, ANewEngineReportsNothingRunningAndRunsSucceed) {
    EXPECT_EQ(engine.status(), EngineStatus{});
    EXPECT_EQ(engine.status().connection, ConnectionState::cubaseNotRunning);
    EXPECT_EQ(engine.insertSlotCount(), 16);
    EXPECT_EQ(engine.lastRun(), std::nullopt);
    EXPECT_EQ(engine.context(), ContextSnapshot::empty());
    EXPECT_EQ(engine.availabilityResult(), Availability::unknown());
    EXPECT_EQ(engine.searchIndex().count(), 9);  // the app's own actions

    const ExecutionRequest request = requestFor(ItemRef::command("Edit", "Undo"));
    EXPECT_EQ(complete(engine.run(request)), ExecutionOutcome::done());
    EXPECT_EQ(engine.runs(), std::vector{request});
}

TEST_F(PreviewEngineTest, TokensComeFromOneCounterForBothKinds) {
    int messages = 0;
    EXPECT_EQ(engine.addObserver([](EngineChange) {}).rawValue, 1);
    const ObserverToken script = engine.addScriptMessageObserver([&](const ScriptMessage&) { ++messages; });
    EXPECT_EQ(script.rawValue, 2);
    engine.emit(ScriptMessage::bye());
    engine.removeObserver(script);
    engine.emit(ScriptMessage::bye());
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(engine.addObserver([](EngineChange) {}).rawValue, 3);
}

TEST_F(PreviewEngineTest, NotifyDeliversEvenAnEmptySetInTokenOrderToThosePresent) {
    std::vector<std::string> calls;
    engine.addObserver([&](EngineChange c) {
        calls.push_back("1:" + std::to_string(c.rawValue));
        // Added during a delivery: called from the next one on.
        engine.addObserver([&](EngineChange d) { calls.push_back("late:" + std::to_string(d.rawValue)); });
    });
    engine.addObserver([&](EngineChange c) { calls.push_back("2:" + std::to_string(c.rawValue)); });
    engine.notify(EngineChange{});
    EXPECT_EQ(calls, (std::vector<std::string>{"1:0", "2:0"}));
    calls.clear();
    engine.notify(EngineChange::catalog());
    EXPECT_EQ(calls, (std::vector<std::string>{"1:4", "2:4", "late:4"}));
}

TEST_F(PreviewEngineTest, PresetsNotifyNobody) {
    log.watch(engine);
    engine.setStatus(EngineStatus{.connection = ConnectionState::connected});
    engine.setContext(ContextSnapshot{.epoch = 3});
    engine.setCatalog(Catalog::empty());
    engine.setLibrary(Library{.favorites = {ItemRef::app(AppAction::quit)}});
    engine.setRecordingSteps(std::vector<MacroStep>{});
    engine.setInsertSlotCount(1000);
    EXPECT_TRUE(log.changes.empty());
    EXPECT_EQ(engine.status().connection, ConnectionState::connected);
    EXPECT_EQ(engine.insertSlotCount(), 1000);  // not capped: a preset is taken as given
}

TEST_F(PreviewEngineTest, RunAgainRepeatsOnlyAnExistingLastRun) {
    EXPECT_EQ(complete(engine.runAgain()), std::nullopt);
    EXPECT_TRUE(engine.runs().empty());

    const ExecutionRequest request = requestFor(ItemRef::plugin("ABC"));
    engine.setLastRun(LastRun{.request = request, .title = "ABC"});
    engine.setRunOutcome(ExecutionOutcome::failed(PaletteErrorCode::noFreeSlot));
    EXPECT_EQ(complete(engine.runAgain()), ExecutionOutcome::failed(PaletteErrorCode::noFreeSlot));
    EXPECT_EQ(engine.runs(), std::vector{request});
}

UserMacro macro(UUID id, std::string name) {
    return {.id = id, .name = std::move(name), .steps = {MacroStep::wait(10)}};
}

TEST_F(PreviewEngineTest, SavingAnExistingMacroMovesItToTheEnd) {
    const UUID first = UUID::random(), second = UUID::random();
    engine.setMacros({macro(first, "One"), macro(second, "Two")});
    log.watch(engine);
    engine.saveMacro(macro(first, "One again"));
    ASSERT_EQ(engine.macros().size(), 2u);
    EXPECT_EQ(engine.macros()[0].id, second);
    EXPECT_EQ(engine.macros()[1], macro(first, "One again"));
    EXPECT_EQ(log.changes, std::vector{EngineChange::content().rawValue});
    EXPECT_NE(engine.searchIndex().item(ItemRef::macro(first)), nullptr);
    EXPECT_EQ(engine.searchIndex().item(ItemRef::macro(first))->title, "One again");
}

TEST_F(PreviewEngineTest, DeletingAnUnknownIdIsNoErrorAndStillNotifies) {
    const UUID kept = UUID::random();
    engine.setMacros({macro(kept, "Kept")});
    log.watch(engine);
    EXPECT_NO_THROW(engine.deleteMacro(UUID::random()));
    EXPECT_NO_THROW(engine.deleteChain(UUID::random()));
    EXPECT_EQ(engine.macros().size(), 1u);
    EXPECT_EQ(log.changes, (std::vector{EngineChange::content().rawValue, EngineChange::content().rawValue}));
    engine.deleteMacro(kept);
    EXPECT_TRUE(engine.macros().empty());
    EXPECT_EQ(engine.searchIndex().item(ItemRef::macro(kept)), nullptr);
}

TEST_F(PreviewEngineTest, FinishingARecordingWithoutStepsGivesNothing) {
    log.watch(engine);
    EXPECT_EQ(engine.finishMacroRecording("Never started"), std::nullopt);
    engine.startMacroRecording();
    EXPECT_EQ(engine.recordingSteps(), std::vector<MacroStep>{});
    EXPECT_EQ(engine.finishMacroRecording("No steps"), std::nullopt);
    EXPECT_EQ(engine.recordingSteps(), std::nullopt);
    EXPECT_TRUE(engine.macros().empty());
    const auto recording = EngineChange::recording().rawValue;
    EXPECT_EQ(log.changes, (std::vector{recording, recording, recording}));
}

TEST_F(PreviewEngineTest, FinishingARecordingSavesTheStepsUnderTheNameAsGiven) {
    const std::vector<MacroStep> steps = {MacroStep::item(ItemRef::command("Edit", "Undo"), 2),
                                          MacroStep::slot(SlotAction::toggleBypass, 3)};
    engine.setRecordingSteps(steps);
    log.watch(engine);
    const auto saved = engine.finishMacroRecording("  ");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "  ");
    EXPECT_EQ(saved->steps, steps);
    EXPECT_EQ(engine.macros(), std::vector{*saved});
    EXPECT_EQ(engine.recordingSteps(), std::nullopt);
    EXPECT_EQ(log.changes, (std::vector{EngineChange::content().rawValue, EngineChange::recording().rawValue}));
}

TEST_F(PreviewEngineTest, InsertsBecomeAChainOfNamedPluginsWithUids) {
    engine.setContext(ContextSnapshot{.slots = {
                                          {.index = 0, .pluginName = "Synth", .uid = "S0"},
                                          {.index = 1, .pluginName = "", .uid = "EMPTY"},
                                          {.index = 2, .pluginName = "No uid"},
                                          {.index = 3, .pluginName = "Reverb", .uid = "R3"},
                                      }});
    log.watch(engine);
    const PluginChain chain = complete(engine.saveInsertsAsChain(" My chain "));
    EXPECT_EQ(chain.name, " My chain ");
    EXPECT_EQ(chain.uids, std::vector<std::string>{"R3"});
    EXPECT_EQ(engine.chains(), std::vector{chain});
    EXPECT_NE(engine.searchIndex().item(ItemRef::chain(chain.id)), nullptr);
    EXPECT_EQ(log.changes, std::vector{EngineChange::content().rawValue});
}

TEST_F(PreviewEngineTest, HotKeysAreJudgedAgainstTheCatalogsBindings) {
    // No typed character: only keys whose Cubase name needs no layout, such as F5.
    constexpr std::uint16_t keyF5 = 96;
    const KeyModifiers option = KeyModifiers::option(), shift = KeyModifiers::shift();
    EXPECT_EQ(engine.checkHotkey({keyF5, {}}).rejection, HotkeyRejection::noModifier);
    EXPECT_EQ(engine.checkHotkey({keyF5, option}).rejection, HotkeyRejection::optionOnly);
    EXPECT_EQ(engine.checkHotkey({keyF5, option | shift}).rejection, HotkeyRejection::optionShiftOnly);
    EXPECT_EQ(engine.checkHotkey({keyF5, shift}).rejection, std::nullopt);

    engine.setCatalog(Catalog{.commands = {Command::make(1, {"File", "Save"}, "Save", {"Command+F5"})}});
    const HotkeyCheck check = engine.checkHotkey({keyF5, KeyModifiers::command()});
    ASSERT_EQ(check.cubaseConflicts.size(), 1u);
    EXPECT_EQ(check.cubaseConflicts[0].key.name, "Save");
}

TEST_F(PreviewEngineTest, ANewCatalogIsFoundThroughBothIndexes) {
    engine.setCatalog(Catalog{.commands = {Command::make(7, {"Edit", "Undo"}, "Undo", {"Command+Z"})}});
    const SearchItem* item = engine.searchIndex().item(ItemRef::command("Edit", "Undo"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->title, "Undo");
    const auto& bound = engine.shortcutIndex().commandsBoundTo(KeyStroke(KeyModifiers::command(), "Z"));
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0].id, 7);

    engine.updateLibrary([](Library& library) { library.hidden.push_back(Library::HiddenEntry::category("Edit")); });
    EXPECT_EQ(engine.searchIndex().item(ItemRef::command("Edit", "Undo")), nullptr);
}

TEST_F(PreviewEngineTest, BuildingAMenuMapCountsButChangesNothing) {
    engine.setCatalog(Catalog{
        .commands = {Command::make(1, {"Edit", "Undo"}, "Undo", {}), Command::make(2, {"Edit", "Redo"}, "Redo", {})}});
    engine.setMenuPaths({{CommandKey{"Edit", "Undo"}, {"Edit", "Undo"}}});
    log.watch(engine);
    const auto before = std::chrono::system_clock::now();
    const MenuMapStatus map = complete(engine.buildMenuMap());
    EXPECT_EQ(map.mappedCommands, 1);
    EXPECT_EQ(map.totalCommands, 2);
    EXPECT_GE(map.builtAt, std::chrono::time_point_cast<DateTicks>(before));
    EXPECT_EQ(engine.status().menuMap, std::nullopt);
    EXPECT_TRUE(log.changes.empty());
}

TEST_F(PreviewEngineTest, ActionsAreRecordedInOrder) {
    engine.quit();
    engine.perform(AppAction::showHelp);
    engine.quit();
    EXPECT_EQ(engine.performedActions(), (std::vector{AppAction::quit, AppAction::showHelp, AppAction::quit}));
    engine.openSettings(ItemRef::plugin("P"));
    engine.perform(EngineFix::installScript());
    engine.cancelSequence();
    engine.cancelSequence();
    engine.setHotkeysSuspended(true);
    EXPECT_EQ(engine.editedInSettings(), std::vector{ItemRef::plugin("P")});
    EXPECT_EQ(engine.performedFixes(), std::vector{EngineFix::installScript()});
    EXPECT_EQ(engine.cancelledSequences(), 2);
    EXPECT_TRUE(engine.hotkeysSuspended());
}

TEST_F(PreviewEngineTest, OnlyTheScriptLinkFails) {
    try {
        complete(engine.scriptRequest(ScriptRequest::context(), std::chrono::seconds(1)));
        FAIL() << "a script request succeeded";
    } catch (const PaletteError& error) {
        EXPECT_EQ(error.code(), PaletteErrorCode::notConnected);
    }
    const std::uint8_t ping[] = {0xF0, 0x7D, 0x03, 0xF7};
    EXPECT_THROW(engine.sendRawSysEx(ping, true), PaletteError);

    EXPECT_NO_THROW(complete(engine.installScript()));
    EXPECT_NO_THROW(complete(engine.regenerate(true)));
    EXPECT_EQ(complete(engine.ping()), std::nullopt);
    engine.setStatus(EngineStatus{.script = {.loaded = ScriptHello{.insertSlots = 8}}});
    EXPECT_EQ(complete(engine.ping()), ScriptHello{.insertSlots = 8});
    EXPECT_EQ(complete(engine.refreshSlots()), std::vector<SlotState>{});  // present, even when empty
}

TEST_F(PreviewEngineTest, LaunchAtLoginIsStoredInTheStatusAndNotified) {
    log.watch(engine);
    engine.setLaunchAtLogin(true);
    EXPECT_EQ(engine.status().launchAtLogin, LaunchAtLoginStatus::enabled);
    engine.setLaunchAtLogin(false);
    EXPECT_EQ(engine.status().launchAtLogin, LaunchAtLoginStatus::disabled);
    EXPECT_EQ(log.changes, (std::vector{EngineChange::status().rawValue, EngineChange::status().rawValue}));
}

// As the engine: a refused save leaves the documents as they were and
// notifies nothing; a finished recording still ends.
TEST_F(PreviewEngineTest, AFailingSaveChangesAndNotifiesNothingThenThrows) {
    engine.setSaveError(std::make_exception_ptr(std::runtime_error("disk full")));
    log.watch(engine);
    const ItemRef undo = ItemRef::command("Edit", "Undo");
    EXPECT_THROW(engine.updateLibrary([&](Library& l) { l.favorites.push_back(undo); }), std::runtime_error);
    EXPECT_EQ(engine.library().favorites, std::vector<ItemRef>{});
    EXPECT_THROW(engine.updateSettings([](Settings& s) { s.palette.rows = 5; }), std::runtime_error);
    EXPECT_EQ(engine.settings(), Settings());
    EXPECT_THROW(engine.saveChain(PluginChain{.id = UUID::random(), .name = "c"}), std::runtime_error);
    EXPECT_TRUE(engine.chains().empty());

    engine.setRecordingSteps(std::vector{MacroStep::wait(5)});
    EXPECT_THROW(engine.finishMacroRecording("Macro"), std::runtime_error);
    EXPECT_TRUE(engine.macros().empty());
    EXPECT_EQ(engine.recordingSteps(), std::nullopt);
    EXPECT_EQ(log.changes, (std::vector{EngineChange::recording().rawValue}));

    // Nothing recorded, nothing saved: no save to fail.
    EXPECT_EQ(engine.finishMacroRecording("Empty"), std::nullopt);
    engine.setSaveError(nullptr);
    EXPECT_NO_THROW(engine.updateSettings([](Settings& s) { s.palette.rows = 5; }));
    EXPECT_EQ(engine.settings().palette.rows, 5);
}

TEST_F(PreviewEngineTest, AHeldRunIsRecordedAtOnceAndAnswersWhenReleased) {
    engine.hold(Call::run);
    const ExecutionRequest request = requestFor(ItemRef::command("Edit", "Undo"));
    const SharedTask<ExecutionOutcome> first = spawnShared(executor, engine.run(request));
    const SharedTask<ExecutionOutcome> second = spawnShared(executor, engine.run(request));
    executor.runUntilIdle();
    EXPECT_EQ(engine.runs().size(), 2u);
    EXPECT_EQ(engine.waitingCalls(Call::run), 2u);
    EXPECT_FALSE(first.isDone());

    // The answer is the preset of the moment of release.
    engine.setRunOutcome(ExecutionOutcome::cancelled());
    EXPECT_TRUE(engine.release(Call::run));
    executor.runUntilIdle();
    ASSERT_TRUE(first.isDone());
    EXPECT_FALSE(second.isDone());
    EXPECT_EQ(complete(awaitShared(first)), ExecutionOutcome::cancelled());

    engine.stopHolding(Call::run);
    EXPECT_EQ(complete(engine.run(request)), ExecutionOutcome::cancelled());  // not held any more
    EXPECT_EQ(engine.waitingCalls(Call::run), 1u);                            // still waiting
    EXPECT_TRUE(engine.release(Call::run));
    EXPECT_FALSE(engine.release(Call::run));
    EXPECT_EQ(complete(awaitShared(second)), ExecutionOutcome::cancelled());
}

TEST_F(PreviewEngineTest, AHeldAnswerReadsThePresetsOfItsRelease) {
    engine.hold(Call::refreshSlots);
    engine.hold(Call::availability);
    const auto slots = spawnShared(executor, engine.refreshSlots());
    const auto availability = spawnShared(executor, engine.availability({CommandKey{"Edit", "Undo"}}));
    executor.runUntilIdle();
    EXPECT_EQ(engine.waitingCalls(Call::availability), 1u);
    EXPECT_EQ(engine.waitingCalls(Call::ping), 0u);

    const Availability disabled{.disabled = {ItemRef::command("Edit", "Undo")}, .isReliable = true};
    engine.setAvailabilityResult(disabled);
    engine.setContext(ContextSnapshot{.slots = {{.index = 1, .pluginName = "EQ"}}});
    engine.release(Call::availability);
    engine.release(Call::refreshSlots);
    EXPECT_EQ(complete(awaitShared(availability)), disabled);
    const auto refreshed = complete(awaitShared(slots));
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->at(0).pluginName, "EQ");
}

TEST(PreviewEngine, ACallStillHeldWhenTheEngineGoesFailsWithoutTouchingIt) {
    ManualExecutor executor;
    auto engine = std::make_unique<PreviewEngine>();
    engine->hold(Call::ping);
    const auto answer = spawnShared(executor, engine->ping());
    executor.runUntilIdle();
    ASSERT_EQ(engine->waitingCalls(Call::ping), 1u);
    engine.reset();
    EXPECT_THROW(runUntilComplete(executor, awaitShared(answer)), BrokenPromise);
}

}  // namespace
}  // namespace vexmoor
