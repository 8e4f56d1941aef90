#include "PaletteServices/Accessibility/AXReader.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Async/RunUntilComplete.hpp"
#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteServices/Accessibility/AXReaderError.hpp"
#include "support/FakeAccessibility.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using test::FakeAccessibility;
using test::FakeCubase;
using ElementID = FakeAccessibility::ElementID;

constexpr std::int32_t pid = 501;
constexpr std::int32_t otherPid = 502;

// How a task started in the background ended.
template <class T>
struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template <class T>
Task<void> record(Task<T> work, Outcome<T>& outcome) {
    try {
        outcome.value = co_await std::move(work);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    outcome.done = true;
}

template <class T>
Task<void> discard(Task<T> work) {
    co_await std::move(work);
}

std::optional<AXReaderError> readerError(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AXReaderError& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// The reader's queue and the callers share one manual executor: every read
// runs when the test turns it, on virtual time.
class AXReaderTest : public ::testing::Test {
protected:
    template <class T>
    T run(Task<T> task) {
        return runUntilComplete(loop, std::move(task));
    }

    std::size_t messagesTo(ElementID element) const {
        const auto messages = fake.messages();
        return static_cast<std::size_t>(
            std::count_if(messages.begin(), messages.end(), [&](const auto& m) { return m.element == element; }));
    }
    std::size_t messagesFor(const std::string& attribute) const {
        const auto messages = fake.messages();
        return static_cast<std::size_t>(
            std::count_if(messages.begin(), messages.end(), [&](const auto& m) { return m.attribute == attribute; }));
    }

    ManualExecutor loop;
    FakeAccessibility fake;
    FakeCubase cubase = test::addCubase(fake, pid);
    AXReader reader{fake.client(AXReader::messagingTimeout), loop, loop.clock()};
    const CubaseUITable* us = &CubaseUITable::us();
};

const AccessibilitySnapshot expectedMIDIProject{
    .isCubaseFrontmost = true,
    .selection = SelectionKind::midi,
    .window = WindowKind::project,
    .windowTitle = "Cubase Pro Project - Song 1",
    .lastUndo = "Undo Delete",
    .isComplete = true,
};

TEST_F(AXReaderTest, NothingIsReadWhenCubaseIsBehindOrHasNoTable) {
    EXPECT_EQ(reader.snapshot(pid, false, us, 0ns), AccessibilitySnapshot::unknown(false));
    EXPECT_EQ(reader.snapshot(pid, true, nullptr, 0ns), AccessibilitySnapshot::unknown(true));
    EXPECT_EQ(loop.runUntilIdle(), 0u);
    EXPECT_TRUE(fake.messages().empty());
}

TEST_F(AXReaderTest, AJobInFlightIsNeverJoinedByAnother) {
    // Nothing finished yet: unknown for every process, and no wait.
    const auto first = reader.snapshot(pid, true, us, 0ns);
    EXPECT_FALSE(first.isComplete);
    EXPECT_EQ(reader.snapshot(pid, true, us, 1h), AccessibilitySnapshot::unknown(true));
    EXPECT_EQ(loop.runUntilIdle(), 1u);

    // The finished job is the last snapshot; the next job starts afresh.
    const auto partial = reader.snapshot(pid, true, us, 0ns);
    EXPECT_EQ(partial, AccessibilitySnapshot::unknown(true));

    auto stale = expectedMIDIProject;
    stale.isStale = true;
    EXPECT_EQ(reader.snapshot(pid, true, us, 1h), stale);
    EXPECT_EQ(reader.snapshot(otherPid, true, us, 1h), AccessibilitySnapshot::unknown(true));
    EXPECT_EQ(loop.runUntilIdle(), 1u) << "a second job was queued";
}

TEST_F(AXReaderTest, AFinishedJobReadsIndicatorsWindowAndUndo) {
    (void)reader.snapshot(pid, true, us, 0ns);
    loop.runUntilIdle();
    fake.set(cubase.openSampleEditor, "AXEnabled", {true});
    fake.set(cubase.mainWindow, "AXTitle", {std::string("Key Editor - MIDI 01")});
    (void)reader.snapshot(pid, true, us, 0ns);
    loop.runUntilIdle();
    // The last snapshot shows through the stale copy of an in-flight read.
    (void)reader.snapshot(pid, true, us, 0ns);
    const auto last = reader.snapshot(pid, true, us, 0ns);
    EXPECT_EQ(last.selection, SelectionKind::mixed);
    EXPECT_EQ(last.window, WindowKind::keyEditor);
    EXPECT_EQ(last.windowTitle, "Key Editor - MIDI 01");
    EXPECT_TRUE(last.isComplete);
    EXPECT_TRUE(last.isStale);
}

TEST_F(AXReaderTest, AWarmCacheCostsOneMessagePerItem) {
    (void)reader.snapshot(pid, true, us, 0ns);
    loop.runUntilIdle();
    fake.clearMessages();
    (void)reader.snapshot(pid, true, us, 0ns);
    loop.runUntilIdle();

    const std::vector<FakeAccessibility::Message> expected{
        {cubase.selectNone, "AXEnabled", AXReader::messagingTimeout},
        {cubase.openSampleEditor, "AXEnabled", AXReader::messagingTimeout},
        {cubase.legato, "AXEnabled", AXReader::messagingTimeout},
        {cubase.application, "AXMainWindow", AXReader::messagingTimeout},
        {cubase.mainWindow, "AXSize", AXReader::messagingTimeout},
        {cubase.mainWindow, "AXTitle", AXReader::messagingTimeout},
        {cubase.undo, "AXTitle", AXReader::messagingTimeout},
    };
    EXPECT_EQ(fake.messages(), expected);
}

TEST_F(AXReaderTest, AnIndicatorWithoutAPathIsNeitherReadNorRecorded) {
    CubaseUITable table = *us;
    table.indicatorPaths.erase(SelectionIndicator::audioSelected);
    (void)reader.snapshot(pid, true, &table, 0ns);
    loop.runUntilIdle();
    (void)reader.snapshot(pid, true, &table, 0ns);
    EXPECT_EQ(reader.snapshot(pid, true, &table, 0ns).selection, SelectionKind::unknown);
    EXPECT_EQ(messagesTo(fake.container(cubase.audioMenu)), 0u);
    EXPECT_EQ(messagesTo(cubase.openSampleEditor), 0u);
}

TEST_F(AXReaderTest, PrepareFillsTheCacheForTheTablesPaths) {
    run(reader.prepare(pid, *us));
    EXPECT_EQ(messagesFor("AXEnabled"), 0u);
    fake.clearMessages();
    const auto states = run(reader.enabledStates(
        pid, {{"Edit", "Select", "None"}, {"Audio", "Open Sample Editor"}, {"MIDI", "Functions", "Legato"}}));
    EXPECT_EQ(states, (std::vector<std::optional<bool>>{true, false, true}));
    EXPECT_EQ(fake.messages().size(), 3u);
}

TEST_F(AXReaderTest, APathResolvesFromItsLongestCachedPrefix) {
    run(reader.prepare(pid, *us));
    fake.clearMessages();
    EXPECT_EQ(run(reader.enabledStates(pid, {{"Edit", "Select", "All"}})), (std::vector<std::optional<bool>>{true}));
    EXPECT_EQ(messagesTo(cubase.menuBar), 0u);
    EXPECT_EQ(messagesTo(cubase.editMenu), 0u);
    EXPECT_EQ(fake.messages().front(), (FakeAccessibility::Message{cubase.selectMenu, "AXChildren", 0.05f}));
}

TEST_F(AXReaderTest, ADeadElementIsResolvedAfreshOnce) {
    run(reader.prepare(pid, *us));
    const ElementID newSelect = fake.rebuild(cubase.selectMenu);
    fake.clearMessages();
    EXPECT_EQ(run(reader.enabledStates(pid, {{"Edit", "Select", "None"}})), (std::vector<std::optional<bool>>{true}));
    EXPECT_EQ(messagesFor("AXMenuBar"), 1u);
    EXPECT_GT(messagesTo(newSelect), 0u);
}

TEST_F(AXReaderTest, AnElementThatStaysDeadAnswersAbsentAndTheRestGoOn) {
    run(reader.prepare(pid, *us));
    fake.kill(cubase.selectNone);
    EXPECT_EQ(run(reader.enabledStates(pid, {{"Edit", "Select", "None"}, {"Edit", "Select", "All"}})),
              (std::vector<std::optional<bool>>{std::nullopt, true}));
}

TEST_F(AXReaderTest, EnabledStatesStopAtTheFirstUnansweredMessage) {
    EXPECT_TRUE(run(reader.enabledStates(pid, {})).empty());

    fake.fail(cubase.selectNone, "AXEnabled", AXError::cannotComplete);
    const auto states = run(reader.enabledStates(
        pid, {{"Edit", "Select", "None"}, {"Edit", "Select", "All"}, {"Audio", "Open Sample Editor"}}));
    EXPECT_EQ(states, (std::vector<std::optional<bool>>(3)));
    EXPECT_EQ(fake.messages().back(), (FakeAccessibility::Message{cubase.selectNone, "AXEnabled", 0.05f}));
    EXPECT_EQ(messagesTo(cubase.audioMenu), 0u);
}

TEST_F(AXReaderTest, OtherFailuresAnswerAbsentAndGoOn) {
    fake.fail(cubase.selectNone, "AXEnabled", AXError::attributeUnsupported);
    fake.set(cubase.legato, "AXEnabled", {std::string("yes")});
    const auto states = run(reader.enabledStates(
        pid, {{"Edit", "Select", "None"}, {"MIDI", "Functions", "Legato"}, {"Window", "Nothing"}, {"Audio", "Open*"}}));
    EXPECT_EQ(states, (std::vector<std::optional<bool>>{std::nullopt, std::nullopt, std::nullopt, false}));
}

TEST_F(AXReaderTest, TheCacheFollowsOneProcess) {
    const FakeCubase second = test::addCubase(fake, otherPid);
    fake.set(second.selectNone, "AXEnabled", {false});
    const MenuPath none{"Edit", "Select", "None"};
    EXPECT_EQ(run(reader.enabledStates(pid, {none})), (std::vector<std::optional<bool>>{true}));
    EXPECT_EQ(run(reader.enabledStates(otherPid, {none})), (std::vector<std::optional<bool>>{false}));
    EXPECT_EQ(run(reader.enabledStates(pid, {none})), (std::vector<std::optional<bool>>{true}));
}

TEST_F(AXReaderTest, ResetForgetsTheElements) {
    run(reader.prepare(pid, *us));
    run(reader.reset());
    fake.clearMessages();
    run(reader.enabledStates(pid, {{"Edit", "Select", "None"}}));
    EXPECT_EQ(messagesFor("AXMenuBar"), 1u);
    EXPECT_EQ(messagesTo(cubase.menuBar), 1u);  // its children, from the top
}

TEST_F(AXReaderTest, AStaleUndoItemIsFoundAgain) {
    (void)reader.snapshot(pid, true, us, 0ns);
    loop.runUntilIdle();
    // Cubase renames the undo item by rebuilding it.
    const ElementID undo = fake.rebuild(cubase.undo);
    fake.set(undo, "AXTitle", {std::string("Undo Quantize")});
    (void)reader.snapshot(pid, true, us, 0ns);
    loop.runUntilIdle();
    (void)reader.snapshot(pid, true, us, 0ns);
    EXPECT_EQ(reader.snapshot(pid, true, us, 0ns).lastUndo, "Undo Quantize");
}

class AXReaderWalkTest : public AXReaderTest {
protected:
    AXReaderWalkTest() {
        // Built before Cubase's own menus would be; reorder so "Apple" leads.
        apple = fake.addMenu(cubase.menuBar, "Apple");
        fake.addItem(apple, "About This Mac");
        fake.setChildren(cubase.menuBar,
                         {apple, cubase.cubaseMenu, cubase.editMenu, cubase.audioMenu, cubase.midiMenu});
    }

    std::vector<std::string> topTitles(const std::vector<MenuEntry>& entries) {
        std::vector<std::string> titles;
        for (const auto& entry : entries)
            if (titles.empty() || titles.back() != entry.path.front()) titles.push_back(entry.path.front());
        return titles;
    }

    ElementID apple = 0;
};

TEST_F(AXReaderWalkTest, WalksMenuAfterMenuPausingBetween) {
    const auto start = loop.clock().monotonicNow();
    const auto entries = run(reader.walkMenuBar(pid, 150ms, false));
    EXPECT_EQ(loop.clock().monotonicNow() - start, 3 * 150ms);
    EXPECT_EQ(topTitles(entries), (std::vector<std::string>{"Cubase", "Edit", "Audio", "MIDI"}));
    const std::vector<MenuEntry> edit(entries.begin() + 2, entries.begin() + 6);
    const std::vector<MenuEntry> expected{
        {.path = {"Edit", "Undo Delete"}, .isEnabled = true},
        {.path = {"Edit", "Redo"}, .isEnabled = false},
        {.path = {"Edit", "Select", "All"}, .isEnabled = true},
        {.path = {"Edit", "Select", "None"}, .isEnabled = true},
    };
    EXPECT_EQ(edit, expected);
}

TEST_F(AXReaderWalkTest, OnlyAFirstMenuTitledAppleIsLeftOut) {
    EXPECT_EQ(topTitles(run(reader.walkMenuBar(pid, 0ns, true))).front(), "Apple");
    // Anywhere else it is one of Cubase's menus.
    fake.setChildren(cubase.menuBar, {cubase.editMenu, apple});
    EXPECT_EQ(topTitles(run(reader.walkMenuBar(pid, 0ns, false))), (std::vector<std::string>{"Edit", "Apple"}));
}

TEST_F(AXReaderWalkTest, StopsDescendingAtDepthFive) {
    ElementID level = fake.addMenu(cubase.menuBar, "Deep");
    for (int i = 1; i <= 7; ++i) level = fake.addItem(level, "L" + std::to_string(i));
    const auto entries = run(reader.walkMenuBar(pid, 0ns, false));
    const MenuEntry deepest{.path = {"Deep", "L1", "L2", "L3", "L4", "L5"}, .isEnabled = true};
    EXPECT_EQ(entries.back(), deepest);
}

TEST_F(AXReaderWalkTest, ARetargetBetweenMenusEndsTheWalk) {
    const std::pair<const char*, std::function<Task<void>()>> interjections[] = {
        {"reset", [&] { return reader.reset(); }},
        {"a read for another process", [&] { return discard(reader.enabledStates(otherPid, {{"Edit"}})); }},
    };
    for (const auto& [name, interject] : interjections) {
        SCOPED_TRACE(name);
        Outcome<std::vector<MenuEntry>> walk;
        spawn(loop, record(reader.walkMenuBar(pid, 150ms, false), walk));
        loop.runUntilIdle();  // the first menu, then the pause
        ASSERT_FALSE(walk.done);
        spawn(loop, interject());
        loop.runUntilIdle();
        loop.advance(150ms);
        loop.runUntilIdle();
        ASSERT_TRUE(walk.done);
        EXPECT_EQ(readerError(walk.error), AXReaderError::targetChanged());
        EXPECT_FALSE(walk.value);
    }
}

TEST_F(AXReaderWalkTest, ReadsBetweenMenusForTheSameProcessLeaveTheWalkAlone) {
    Outcome<std::vector<MenuEntry>> walk;
    spawn(loop, record(reader.walkMenuBar(pid, 150ms, false), walk));
    loop.runUntilIdle();
    (void)reader.snapshot(pid, true, us, 0ns);
    loop.runUntilIdle();
    loop.advance(1s);
    ASSERT_TRUE(walk.done);
    EXPECT_FALSE(walk.error);
    EXPECT_EQ(topTitles(*walk.value).size(), 4u);
}

TEST_F(AXReaderWalkTest, CancellingDuringAPauseStopsTheWalk) {
    Outcome<std::vector<MenuEntry>> walk;
    std::stop_source stop;
    spawn(loop, record(reader.walkMenuBar(pid, 150ms, false), walk), stop.get_token());
    loop.runUntilIdle();
    fake.clearMessages();
    stop.request_stop();
    loop.runUntilIdle();
    ASSERT_TRUE(walk.done);
    EXPECT_THROW(std::rethrow_exception(walk.error), TaskCancelled);
    loop.advance(10s);
    EXPECT_TRUE(fake.messages().empty()) << "the walk read on after it was cancelled";
}

TEST(AXReaderFailureTest, FailuresBecomeMenuBarUnavailable) {
    struct Row {
        const char* name;
        std::function<void(FakeAccessibility&, const FakeCubase&)> breakIt;
        AXReaderError expected;
    };
    const Row rows[] = {
        {"no permission",
         [](FakeAccessibility& fake, const FakeCubase& cubase) {
             fake.fail(cubase.application, "AXMenuBar", AXError::apiDisabled);
         },
         AXReaderError::menuBarUnavailable(AXFailureKind::notTrusted)},
        {"a menu bar that stays dead",
         [](FakeAccessibility& fake, const FakeCubase& cubase) { fake.kill(cubase.menuBar); },
         AXReaderError::menuBarUnavailable(AXFailureKind::invalidElement)},
        {"Cubase stops answering mid-walk",
         [](FakeAccessibility& fake, const FakeCubase& cubase) {
             fake.fail(cubase.undo, "AXTitle", AXError::cannotComplete);
         },
         AXReaderError::menuBarUnavailable(AXFailureKind::unknown)},
        {"an item dies mid-walk",
         [](FakeAccessibility& fake, const FakeCubase& cubase) { fake.kill(cubase.selectMenu); },
         AXReaderError::menuBarUnavailable(AXFailureKind::invalidElement)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ManualExecutor loop;
        FakeAccessibility fake;
        const FakeCubase cubase = test::addCubase(fake, pid);
        AXReader reader(fake.client(AXReader::messagingTimeout), loop, loop.clock());
        row.breakIt(fake, cubase);
        try {
            runUntilComplete(loop, reader.walkMenuBar(pid, 0ns, false));
            ADD_FAILURE() << "the walk succeeded";
        } catch (const AXReaderError& error) {
            EXPECT_EQ(error, row.expected);
        }
    }
}

TEST_F(AXReaderWalkTest, AMenuBarRebuiltSinceTheLastReadIsFetchedAgain) {
    run(reader.prepare(pid, *us));
    fake.rebuild(cubase.menuBar);
    EXPECT_EQ(topTitles(run(reader.walkMenuBar(pid, 0ns, false))).size(), 4u);
}

TEST_F(AXReaderWalkTest, ADeadMenuMidWalkMakesTheNextReadStartFromTheTop) {
    fake.kill(cubase.selectMenu);
    EXPECT_THROW(run(reader.walkMenuBar(pid, 0ns, false)), AXReaderError);
    fake.clearMessages();
    run(reader.enabledStates(pid, {{"MIDI", "Functions", "Legato"}}));
    EXPECT_EQ(messagesFor("AXMenuBar"), 1u);
}

}  // namespace
}  // namespace vexmoor
