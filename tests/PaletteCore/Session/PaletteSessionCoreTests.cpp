/*
 * Tests how PaletteSession opens, closes, re-renders and runs work against the fake engine and
 * presenter that SessionTest supplies. It covers toggling and reopening, typing and query
 * revisions, closing on lost key focus or when Cubase leaves the front, and which engine changes
 * drop the cached ranker. It also covers availability lookups, which go out in batches of at most
 * forty keys, ask each key once per opening and drop answers from earlier openings. The last tests
 * cover slot refreshes after plug-in rows or pinned runs, run-again, and engine work that finishes
 * after the session is destroyed. The engine can hold a kind of call, counting it in waitingCalls
 * until release, and settle() runs between each step and the checks.
 */
#include "SessionTestSupport.hpp"

#include <gmock/gmock.h>

namespace vexmoor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PaletteSessionCoreTest : public SessionTest {};

TEST_F(PaletteSessionCoreTest, ToggleOpensWithAnEmptyQueryAndClosesAgain) {
    // The frame set here is what the presentation must be anchored to.
    engine->setCubaseScreenFrame(ScreenRect{.x = 10, .y = 20, .width = 800, .height = 600});
    request(PaletteRequest::toggle());
    EXPECT_TRUE(session->isOpen());
    // One presentation with the empty query; the rows then arrive through updates.
    ASSERT_EQ(presenter->presented.size(), 1u);
    // First the query without rows, then the rows in an update.
    EXPECT_EQ(presenter->presented[0].state.query, "");
    EXPECT_THAT(presenter->presented[0].state.sections, IsEmpty());
    EXPECT_EQ(presenter->presented[0].anchor, engine->cubaseScreenFrame());
    ASSERT_FALSE(presenter->updates.empty());
    // The latest update must equal the current view, so no later render is missing.
    EXPECT_EQ(presenter->updates.back(), view());

    request(PaletteRequest::toggle());
    EXPECT_FALSE(session->isOpen());
    EXPECT_EQ(presenter->dismissals, 1);
}

TEST_F(PaletteSessionCoreTest, AnOpenRequestOnAnOpenPaletteReturnsToTheRootInTheSameOpening) {
    openWith("undo");
    // Push a mode so the reopen below has a stack to clear.
    inspect().push(SessionMode::slotManager(), "");
    const std::int64_t opening = inspect().openingID();
    const std::int64_t revision = inspect().queryRevision();

    // Reopening while open resets mode and stack but keeps the opening id. It raises the query
    // revision by one because the session, not the user, set the query.
    openWith("redo");
    EXPECT_EQ(inspect().mode(), SessionMode::search(QueryFlavor::plain()));
    EXPECT_THAT(inspect().stack(), IsEmpty());
    EXPECT_EQ(inspect().openingID(), opening);
    EXPECT_EQ(inspect().queryRevision(), revision + 1);
    ASSERT_EQ(presenter->presented.size(), 2u);
    EXPECT_EQ(presenter->presented[1].state.query, "redo");
    // The new query was ranked: Redo now heads the rows.
    EXPECT_EQ(view().rows().front().id, "cmd:Edit/Redo");
}

TEST_F(PaletteSessionCoreTest, TypingTheQueryAgainDoesNotRender) {
    openWith();
    type("undo");
    const std::size_t updates = presenter->updates.size();
    const std::int64_t revision = view().queryRevision;
    // The same text again renders nothing; shortening it to "und" renders exactly once.
    type("undo");
    EXPECT_EQ(presenter->updates.size(), updates);
    type("und");
    EXPECT_EQ(presenter->updates.size(), updates + 1);
    EXPECT_EQ(view().queryRevision, revision);  // the user's typing never raises it
}

TEST_F(PaletteSessionCoreTest, InputIsIgnoredWhileClosedAndAfterStop) {
    // Before any opening, typing produces no updates.
    type("undo");
    EXPECT_THAT(presenter->updates, IsEmpty());
    openWith();
    session->stop();
    EXPECT_FALSE(session->isOpen());
    request(PaletteRequest::toggle());
    EXPECT_FALSE(session->isOpen());
    // Still the one presentation from before stop: a toggle after stop opens nothing.
    EXPECT_EQ(presenter->presented.size(), 1u);
    // The observer is gone: engine changes reach nothing.
    const std::size_t updates = presenter->updates.size();
    engine->notify(EngineChange::all());
    EXPECT_EQ(presenter->updates.size(), updates);
}

TEST_F(PaletteSessionCoreTest, LosingKeyFocusClosesUnlessPinned) {
    openWith();
    input(PaletteInput::resignedKey());
    EXPECT_FALSE(session->isOpen());

    openWith();
    // A pinned run keeps the palette pinned, so losing key focus no longer closes it.
    inspect().runPinned({.ref = cmd("Edit", "Undo")});
    input(PaletteInput::resignedKey());
    EXPECT_TRUE(session->isOpen());
    EXPECT_TRUE(view().isPinned);
}

TEST_F(PaletteSessionCoreTest, CubaseLeavingTheFrontClosesWhileOtherContextChangesRerender) {
    openWith();
    ContextSnapshot moved = frontmost();
    // A context change that keeps Cubase in front only re-renders, here with the new track name.
    moved.track->name = "Lead";
    engine->setContext(moved);
    engine->notify(EngineChange::context());
    EXPECT_TRUE(session->isOpen());
    EXPECT_EQ(view().contextBar.trackName, "Lead");

    ContextSnapshot away = moved;
    away.isCubaseFrontmost = false;
    engine->setContext(away);
    engine->notify(EngineChange::context());
    EXPECT_FALSE(session->isOpen());
}

TEST_F(PaletteSessionCoreTest, EngineChangesThatFeedTheRankingDropTheRanker) {
    openWith("undo");
    ASSERT_TRUE(inspect().hasRanker());
    // Status and execution changes do not feed the ranking, so the ranker survives them.
    engine->notify(EngineChange{EngineChange::status(), EngineChange::execution()});
    EXPECT_TRUE(inspect().hasRanker());
    for (EngineChange change : {EngineChange::catalog(), EngineChange::settings(), EngineChange::library(),
                                EngineChange::content(), EngineChange::learning()}) {
        // Typing a different query and back rebuilds the ranker that the previous change dropped,
        // so each change is checked from a ranker that exists.
        type("undo ");
        type("undo");
        ASSERT_TRUE(inspect().hasRanker());
        engine->notify(change);
        // rawValue names the change that failed.
        EXPECT_FALSE(inspect().hasRanker()) << change.rawValue;
    }
}

TEST_F(PaletteSessionCoreTest, ANewCatalogIsReadThroughAFreshLookup) {
    openWith("undo");
    EXPECT_EQ(row("cmd:Edit/Undo")->shortcut, "⌘Z");
    Catalog changed = smallCatalog();
    // The first command of smallCatalog is Undo, shown above as ⌘Z; its new keys should show as
    // ⌘U.
    changed.commands[0].keys = {"Command+U"};
    changed.commands.push_back(command(50, "Edit", "Unmute All"));
    engine->setCatalog(changed);
    engine->notify(EngineChange::catalog());
    EXPECT_EQ(row("cmd:Edit/Undo")->shortcut, "⌘U");
    // The next ranking runs over the new index.
    type("unmute");
    EXPECT_NE(row("cmd:Edit/Unmute All"), nullptr);
}

// --- Availability ---------------------------------------------------------------------------

class AvailabilityTest : public SessionTest {
protected:
    // 50 commands "Many/Command 1" ... that all have menu paths.
    AvailabilityTest() {
        Catalog catalog = smallCatalog();
        for (int i = 1; i <= 50; ++i) {
            const std::string name = "Command " + std::to_string(i);
            catalog.commands.push_back(command(100 + i, "Many", name));
            keys.push_back({"Many", name});
            paths[keys.back()] = {"Edit", name};
        }
        paths[{"Edit", "Undo"}] = {"Edit", "Undo"};
        engine->setCatalog(catalog);
        engine->setMenuPaths(paths);
    }

    std::vector<CommandKey> keys;
    PreviewEngine::MenuPaths paths;
};

TEST_F(AvailabilityTest, AtMostFortyKeysPerRequestEachOncePerOpening) {
    // Empty paths at opening leave nothing to ask for; the paths come back before the explicit
    // requests.
    engine->setMenuPaths({});  // nothing asked for at opening
    openWith();
    engine->setMenuPaths(paths);
    engine->hold(PreviewEngine::Call::availability);
    // The first request takes forty of the fifty keys, so keys[40] is left out. The second adds
    // the other ten. The third adds nothing, because each key is asked once per opening, which
    // leaves two held calls.
    inspect().requestAvailability(keys);
    EXPECT_EQ(inspect().availabilityRequested().size(), 40u);
    EXPECT_FALSE(inspect().availabilityRequested().contains(keys[40]));
    inspect().requestAvailability(keys);
    EXPECT_EQ(inspect().availabilityRequested().size(), 50u);
    inspect().requestAvailability(keys);
    settle();
    EXPECT_EQ(engine->waitingCalls(PreviewEngine::Call::availability), 2u);  // 40, then the other 10
}

TEST_F(AvailabilityTest, NoRequestWhileCubaseIsNotInFront) {
    // With Cubase behind, even explicit requests send no call.
    ContextSnapshot away = frontmost();
    away.isCubaseFrontmost = false;
    engine->setContext(away);
    engine->hold(PreviewEngine::Call::availability);
    openWith("command");
    inspect().requestAvailability(keys);
    settle();
    EXPECT_EQ(engine->waitingCalls(PreviewEngine::Call::availability), 0u);
}

TEST_F(AvailabilityTest, AReliableAnswerSetsAndClearsUnavailableCommandsAndAnUnreliableOneKeepsThem) {
    engine->setMenuPaths({});  // nothing asked for at opening
    openWith("command 1");
    engine->setMenuPaths(paths);
    // A reliable answer that lists keys[0] as disabled gives that row the unavailable reason.
    engine->setAvailabilityResult({.disabled = {ItemRef::command(keys[0])}, .isReliable = true});
    inspect().requestAvailability({keys[0]});
    settle();
    EXPECT_EQ(inspect().availabilityDisabled(), std::unordered_set<ItemRef>{ItemRef::command(keys[0])});
    ASSERT_NE(row("cmd:Many/Command 1"), nullptr);
    EXPECT_EQ(row("cmd:Many/Command 1")->unavailableReason, "Not available now · Enter sends anyway");

    // An unknown answer keeps the disabled set of one but marks it unreliable, so no row shows a
    // reason.
    engine->setAvailabilityResult(Availability::unknown());
    inspect().requestAvailability({keys[1]});
    settle();
    EXPECT_FALSE(inspect().availabilityReliable());
    EXPECT_EQ(inspect().availabilityDisabled().size(), 1u);
    EXPECT_EQ(row("cmd:Many/Command 1")->unavailableReason, std::nullopt);  // unreliable: nothing counts

    // After a pinned run the rows shown are asked for again.
    engine->setAvailabilityResult({.disabled = {}, .isReliable = true});
    // The pinned run re-asks the shown rows, and the reliable empty answer clears the set.
    inspect().runPinned({.ref = cmd("Edit", "Undo")});
    settle();
    EXPECT_TRUE(inspect().availabilityReliable());
    EXPECT_THAT(inspect().availabilityDisabled(), IsEmpty());
}

TEST_F(AvailabilityTest, AnswersForAnEarlierOpeningOrAClosedPaletteAreDropped) {
    // The call is held through a close and released afterwards; its answer must not land.
    engine->setAvailabilityResult({.disabled = {ItemRef::command(keys[0])}, .isReliable = true});
    engine->hold(PreviewEngine::Call::availability);
    openWith("command 1");
    settle();
    ASSERT_EQ(engine->waitingCalls(PreviewEngine::Call::availability), 1u);
    request(PaletteRequest::close());
    engine->release(PreviewEngine::Call::availability);
    settle();
    EXPECT_THAT(inspect().availabilityDisabled(), IsEmpty());

    // Two openings leave two held calls, and the first release answers the earlier opening.
    openWith("command 1");
    settle();
    request(PaletteRequest::close());
    openWith("command 1");
    settle();
    ASSERT_EQ(engine->waitingCalls(PreviewEngine::Call::availability), 2u);
    engine->release(PreviewEngine::Call::availability);  // the earlier opening's
    settle();
    EXPECT_THAT(inspect().availabilityDisabled(), IsEmpty());
    engine->release(PreviewEngine::Call::availability);
    settle();
    // The current opening's answer lands: keys[0] is disabled again.
    EXPECT_FALSE(inspect().availabilityDisabled().empty());
}

TEST_F(AvailabilityTest, CandidatesAtOpeningFollowTheVisibleRowsThenTheBestScoredCommands) {
    // The visible command first; then the 50 others, scored alike, by
    // category and name in plain text order: Command 1, 10...19, 2, 20...
    openWith("undo");
    const auto& asked = inspect().availabilityRequested();
    // Forty means Undo plus thirty-nine of the fifty. In text order these are 1, 10 to 19, 2, 20
    // to 29, 3, 30 to 39, 4 and 40 to 44. That makes 44 the last one asked, with 45 next in line
    // and 9 far behind.
    EXPECT_EQ(asked.size(), 40u);
    EXPECT_TRUE(asked.contains({"Edit", "Undo"}));
    EXPECT_TRUE(asked.contains({"Many", "Command 44"}));
    EXPECT_FALSE(asked.contains({"Many", "Command 45"}));
    EXPECT_FALSE(asked.contains({"Many", "Command 9"}));
}

// --- Slots and runs ---------------------------------------------------------------------------

TEST_F(PaletteSessionCoreTest, SlotsAreAskedForOnceWhenPlugInRowsShow) {
    // Command rows ask for no slots. The two plug-in queries together ask only once while the call
    // is held.
    engine->hold(PreviewEngine::Call::refreshSlots);
    openWith("undo");
    settle();
    EXPECT_EQ(engine->waitingCalls(PreviewEngine::Call::refreshSlots), 0u);
    type("delay");
    type("reverb");
    settle();
    EXPECT_EQ(engine->waitingCalls(PreviewEngine::Call::refreshSlots), 1u);

    ContextSnapshot withSlots = frontmost();
    withSlots.slots = {{.index = 1, .pluginName = "Delay Pro", .vendor = "V", .uid = "UIDDELAY"}};
    engine->setContext(withSlots);
    engine->release(PreviewEngine::Call::refreshSlots);
    settle();
    // After release the live context takes the new slots and no task is left running.
    EXPECT_EQ(inspect().liveContext().slots, withSlots.slots);
    EXPECT_EQ(inspect().runningTasks(), 0u);
}

TEST_F(PaletteSessionCoreTest, APinnedRunCapturesTheContextAgainAndRefreshesSlotsOnlyWhenItChangesThem) {
    // Insertions and slot actions change the slots and refresh them. Commands and audio processing
    // do not.
    const struct {
        const char* name;
        ExecutionRequest request;
        bool refreshesSlots;
    } rows[] = {
        {"a command", {.ref = cmd("Edit", "Undo")}, false},
        {"a plug-in insertion", {.ref = ItemRef::plugin("UIDDELAY")}, true},
        {"a plug-in processing audio", {.ref = ItemRef::plugin("UIDDELAY"), .processAudio = true}, false},
        {"a slot action", {.ref = ItemRef::slot(SlotAction::toggleBypass, 2)}, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        openWith("undo");
        settle();
        engine->hold(PreviewEngine::Call::refreshSlots);
        inspect().runPinned(r.request);
        settle();
        // The run reaches the engine exactly as requested, and the palette stays open because the
        // run is pinned.
        EXPECT_EQ(engine->runs().back(), r.request);
        EXPECT_TRUE(session->isOpen());
        EXPECT_EQ(engine->waitingCalls(PreviewEngine::Call::refreshSlots), r.refreshesSlots ? 1u : 0u);
        EXPECT_FALSE(inspect().hasRanker());  // the next ranking sees the new context
        // Stop holding, then release until release reports nothing left, so the next case starts
        // with no held refresh.
        engine->stopHolding(PreviewEngine::Call::refreshSlots);
        while (engine->release(PreviewEngine::Call::refreshSlots)) settle();
        request(PaletteRequest::close());
    }
}

TEST_F(PaletteSessionCoreTest, RunningAgainRepeatsTheEnginesLastRunOrRunsACopyMarkedAsARepeat) {
    // times 3 is part of the request and must reach the engine unchanged.
    const LastRun last{.request = {.ref = cmd("Edit", "Undo"), .times = 3}, .title = "Undo", .date = now};
    engine->setLastRun(last);
    openWith();
    // When the given run is the engine's own last run, the engine repeats it as is.
    inspect().runAgainPinned(last);
    settle();
    EXPECT_THAT(engine->runs(), ElementsAre(last.request));  // the engine's own repeat

    LastRun other = last;
    other.request.ref = cmd("Edit", "Redo");
    // A different last run is sent as a copy whose origin marks it as a repeat.
    inspect().runAgainPinned(other);
    settle();
    ASSERT_EQ(engine->runs().size(), 2u);
    EXPECT_EQ(engine->runs()[1].ref, cmd("Edit", "Redo"));
    EXPECT_EQ(engine->runs()[1].origin, ExecutionRequest::Origin::runAgain());
}

TEST_F(PaletteSessionCoreTest, WorkOutlivesTheSessionHarmlessly) {
    engine->hold(PreviewEngine::Call::availability);
    engine->hold(PreviewEngine::Call::run);
    engine->setMenuPaths({{{"Edit", "Undo"}, {"Edit", "Undo"}}});
    openWith("undo");
    // A detached run plus the opening's availability lookup give two running tasks, both held.
    inspect().runDetached({.ref = cmd("Edit", "Undo")});
    settle();
    EXPECT_EQ(inspect().runningTasks(), 2u);
    ASSERT_EQ(engine->waitingCalls(PreviewEngine::Call::availability), 1u);
    std::weak_ptr<PaletteSession> weak = session;
    // Destroying the session while its tasks wait must free it: the tasks do not keep it alive.
    session.reset();
    EXPECT_TRUE(weak.expired());
    // Releasing the held calls afterwards must reach no destroyed session.
    engine->release(PreviewEngine::Call::availability);
    engine->release(PreviewEngine::Call::run);
    settle();
    // The destroyed session's observer is gone as well.
    const std::size_t updates = presenter->updates.size();
    engine->notify(EngineChange::all());
    EXPECT_EQ(presenter->updates.size(), updates);
}

}  // namespace
}  // namespace vexmoor::testing
