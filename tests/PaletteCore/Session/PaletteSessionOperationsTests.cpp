#include "SessionTestSupport.hpp"

#include <gmock/gmock.h>

#include <stdexcept>

namespace vexmoor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PaletteSessionOperationsTest : public SessionTest {
protected:
    void key(PaletteKey k) { input(PaletteInput::key(k)); }
    void key(PaletteKey::Kind k) { key(PaletteKey::of(k)); }
    void click(std::string id) { input(PaletteInput::rowClicked(std::move(id))); }
    std::size_t beeps() const {
        return static_cast<std::size_t>(std::count(presenter->effects.begin(), presenter->effects.end(),
                                                   PaletteEffect::beep()));
    }
    // Opens the actions panel of a row and runs one of its entries.
    void panel(const std::string& rowID, const std::string& entry) {
        click(rowID);
        key(PaletteKey::Kind::actions);
        click("act:" + entry);
        key(PaletteKey::enter());
    }
    void failSaves() { engine->setSaveError(std::make_exception_ptr(std::runtime_error("disk full"))); }
};

// --- End to end through the session's input ---------------------------------------------------

TEST_F(PaletteSessionOperationsTest, RunningACommandClosesThePaletteAndRunsIt) {
    openWith();
    type("undo");
    key(PaletteKey::Kind::down);
    key(PaletteKey::Kind::up);
    key(PaletteKey::enter());
    settle();
    EXPECT_FALSE(session->isOpen());
    EXPECT_EQ(presenter->dismissals, 1);
    ASSERT_EQ(engine->runs().size(), 1u);
    EXPECT_EQ(engine->runs()[0].ref, cmd("Edit", "Undo"));
    EXPECT_EQ(engine->runs()[0].times, 1);
}

TEST_F(PaletteSessionOperationsTest, RunningACommandFiveTimesGoesThroughTheRunCountInput) {
    openWith();
    type("undo");
    panel("cmd:Edit/Undo", "runTimes");
    EXPECT_EQ(inspect().mode().kind(), SessionMode::Kind::input);
    EXPECT_EQ(view().query, "");
    type(" +5 ");
    key(PaletteKey::enter());
    settle();
    EXPECT_FALSE(session->isOpen());
    ASSERT_EQ(engine->runs().size(), 1u);
    EXPECT_EQ(engine->runs()[0].ref, cmd("Edit", "Undo"));
    EXPECT_EQ(engine->runs()[0].times, 5);
    EXPECT_FALSE(engine->runs()[0].processAudio);
}

TEST_F(PaletteSessionOperationsTest, TheRunCountInputRefusesAnythingButOneToNinetyNine) {
    const struct {
        const char* text;
        std::optional<std::int64_t> times;
    } cases[] = {{"1", 1},       {"99", 99},      {"+5", 5},           {"0", std::nullopt},
                 {"100", std::nullopt}, {"-3", std::nullopt}, {"5a", std::nullopt}, {"", std::nullopt},
                 {"99999999999999999999999", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        openWith("undo");
        panel("cmd:Edit/Undo", "runTimes");
        type(c.text);
        const std::size_t beepsBefore = beeps();
        key(PaletteKey::enter());
        settle();
        if (c.times) {
            ASSERT_FALSE(engine->runs().empty());
            EXPECT_EQ(engine->runs().back().times, *c.times);
            EXPECT_FALSE(session->isOpen());
        } else {
            EXPECT_EQ(beeps(), beepsBefore + 1);
            EXPECT_EQ(inspect().mode().kind(), SessionMode::Kind::input);
            request(PaletteRequest::close());
        }
    }
}

TEST_F(PaletteSessionOperationsTest, InsertingAPlugInIntoATypedSlot) {
    openWith();
    type("delay");
    click("plg:UIDDELAY");
    key(PaletteKey::enter({KeyModifiers::option()}));
    ASSERT_EQ(inspect().mode().kind(), SessionMode::Kind::slotPicker);
    key(PaletteKey::digit(3));
    key(PaletteKey::enter());
    settle();
    EXPECT_FALSE(session->isOpen());
    ASSERT_EQ(engine->runs().size(), 1u);
    EXPECT_EQ(engine->runs()[0].ref, ItemRef::plugin("UIDDELAY"));
    ASSERT_TRUE(engine->runs()[0].placement.has_value());
    EXPECT_EQ(engine->runs()[0].placement, PluginPlacement::ifEmpty(3));
}

TEST_F(PaletteSessionOperationsTest, SavingARecordedMacro) {
    engine->setRecordingSteps(std::vector<MacroStep>{{MacroStep::Item{.ref = cmd("Edit", "Undo")}}});
    openWith();
    inspect().push(SessionMode::naming(), "");
    type("  Clean up  ");
    key(PaletteKey::enter());
    EXPECT_FALSE(session->isOpen());
    ASSERT_EQ(engine->macros().size(), 1u);
    EXPECT_EQ(engine->macros()[0].name, "Clean up");
    EXPECT_THAT(presenter->toasts,
                ElementsAre(Toast{.id = "session.macro", .kind = Toast::Kind::success, .text = "Saved the macro “Clean up”"}));
}

TEST_F(PaletteSessionOperationsTest, MacroSavingReportsNothingRecordedFailuresAndQuietSuccess) {
    // Nothing recorded: the palette closes with an error.
    openWith();
    inspect().push(SessionMode::naming(), "");
    type("A");
    key(PaletteKey::enter());
    EXPECT_FALSE(session->isOpen());
    ASSERT_EQ(presenter->toasts.size(), 1u);
    EXPECT_EQ(presenter->toasts[0], (Toast{.id = "session.macro", .kind = Toast::Kind::error, .text = "Nothing was recorded"}));

    // A failed save keeps the naming mode; the engine has already ended the recording.
    failSaves();
    engine->setRecordingSteps(std::vector<MacroStep>{{MacroStep::Item{.ref = cmd("Edit", "Undo")}}});
    openWith();
    inspect().push(SessionMode::naming(), "");
    type("B");
    key(PaletteKey::enter());
    EXPECT_TRUE(session->isOpen());
    EXPECT_EQ(inspect().mode().kind(), SessionMode::Kind::naming);
    EXPECT_EQ(presenter->toasts.back().text, "Could not save the macro");
    key(PaletteKey::enter());
    EXPECT_FALSE(session->isOpen());
    EXPECT_EQ(presenter->toasts.back().text, "Nothing was recorded");

    // Success toasts off: no toast.
    engine->setSaveError(nullptr);
    Settings settings;
    settings.toasts.success = false;
    engine->setSettings(settings);
    engine->setRecordingSteps(std::vector<MacroStep>{{MacroStep::Item{.ref = cmd("Edit", "Undo")}}});
    const std::size_t toasts = presenter->toasts.size();
    openWith();
    inspect().push(SessionMode::naming(), "");
    type("C");
    key(PaletteKey::enter());
    EXPECT_FALSE(session->isOpen());
    EXPECT_EQ(presenter->toasts.size(), toasts);
}

TEST_F(PaletteSessionOperationsTest, AddingAnAliasTwiceKeepsOneAndReturnsBelowThePanel) {
    for (int i = 0; i < 2; ++i) {
        openWith();
        type("undo");
        panel("cmd:Edit/Undo", "addAlias");
        EXPECT_EQ(inspect().mode().kind(), SessionMode::Kind::input);
        type(" oops ");
        key(PaletteKey::enter());
        EXPECT_TRUE(session->isOpen());
        EXPECT_EQ(inspect().mode(), SessionMode::search(QueryFlavor::plain()));
        EXPECT_EQ(view().query, "undo");
        request(PaletteRequest::close());
    }
    EXPECT_THAT(engine->library().aliases.at(cmd("Edit", "Undo")), ElementsAre("oops"));
}

TEST_F(PaletteSessionOperationsTest, FavoritingAndHidingARow) {
    openWith();
    type("undo");
    click("cmd:Edit/Undo");
    key(PaletteKey::Kind::toggleFavorite);
    EXPECT_THAT(engine->library().favorites, ElementsAre(cmd("Edit", "Undo")));
    panel("cmd:Edit/Undo", "favorite");
    EXPECT_THAT(engine->library().favorites, IsEmpty());
    EXPECT_EQ(inspect().mode().kind(), SessionMode::Kind::search);

    type("e");
    ASSERT_NE(row("cmd:Edit/Redo"), nullptr);
    panel("cmd:Edit/Redo", "hide");
    EXPECT_EQ(row("cmd:Edit/Redo"), nullptr);
    EXPECT_THAT(engine->library().hidden, ElementsAre(Library::HiddenEntry::item(cmd("Edit", "Redo"))));
    EXPECT_EQ(view().selectedRowID, rowIDs().front());
    EXPECT_EQ(beeps(), 0u);
}

// --- Single operations --------------------------------------------------------------------------

TEST_F(PaletteSessionOperationsTest, HidingRemovesTheItemFromEverySectionAndDropsEmptySections) {
    openWith("undo");
    const ItemRow undo{.ref = cmd("Edit", "Undo"), .kind = SearchItem::Kind::command(CommandKind::command), .title = "Undo"};
    const RowModel undoRow{.id = "cmd:Edit/Undo", .kind = RowKind::item(undo), .title = "Undo"};
    const RowModel redoRow{.id = "cmd:Edit/Redo", .kind = RowKind::item({.ref = cmd("Edit", "Redo")}), .title = "Redo"};
    inspect().setSections({{.id = "favorites", .rows = {undoRow}}, {.id = "results", .rows = {redoRow, undoRow}}});
    inspect().setSelection("cmd:Edit/Undo");
    inspect().push(SessionMode::actions(undoRow), "");
    inspect().performPanelAction(PanelAction::hide);
    ASSERT_EQ(inspect().sections().size(), 1u);
    EXPECT_EQ(inspect().sections()[0].id, "results");
    EXPECT_THAT(inspect().sections()[0].rows, ElementsAre(redoRow));
    EXPECT_EQ(inspect().selectedRowID(), "cmd:Edit/Redo");
}

TEST_F(PaletteSessionOperationsTest, ALibrarySaveFailureShowsAToastAndKeepsThePaletteOpen) {
    failSaves();
    openWith("undo");
    click("cmd:Edit/Undo");
    key(PaletteKey::Kind::toggleFavorite);
    EXPECT_TRUE(session->isOpen());
    EXPECT_THAT(presenter->toasts, ElementsAre(Toast{.id = "session.library",
                                                     .kind = Toast::Kind::error,
                                                     .text = "Could not save the library"}));
}

TEST_F(PaletteSessionOperationsTest, CopyTextDependsOnTheRow) {
    ContextSnapshot context = frontmost();
    context.slots = {SlotState{.index = 2, .pluginName = "Delay Pro"}};
    engine->setContext(context);
    openWith();
    const struct {
        RowModel row;
        std::string text;
    } cases[] = {
        {{.kind = RowKind::item({.ref = cmd("Edit", "Undo"), .title = "Undo it"}), .title = "Undo it"}, "Edit/Undo"},
        {{.kind = RowKind::item({.ref = ItemRef::plugin("UIDDELAY"), .title = "Delay Pro"}), .title = "x"}, "Delay Pro"},
        {{.kind = RowKind::slot(2), .title = "Slot 2"}, "Delay Pro"},
        {{.kind = RowKind::slot(3), .title = "Slot 3"}, "Slot 3"},
        {{.kind = RowKind::message(), .title = "Nothing"}, "Nothing"},
    };
    for (const auto& c : cases) EXPECT_EQ(inspect().copyText(c.row), c.text) << c.text;

    type("undo");
    click("cmd:Edit/Undo");
    key(PaletteKey::Kind::copyRow);
    EXPECT_THAT(presenter->effects, ElementsAre(PaletteEffect::copyToPasteboard("Edit/Undo")));
}

TEST_F(PaletteSessionOperationsTest, ASlotActionKeepsThePaletteOpenAndRefreshesTheSlots) {
    ContextSnapshot context = frontmost();
    context.slots = {SlotState{.index = 1, .pluginName = "Delay Pro"}};
    engine->setContext(context);
    openWith();
    inspect().push(SessionMode::slotManager(), "");
    settle();
    click("slot:1");
    engine->hold(PreviewEngine::Call::refreshSlots);
    key(PaletteKey::Kind::commandBackspace);
    settle();
    EXPECT_TRUE(session->isOpen());
    ASSERT_FALSE(engine->runs().empty());
    EXPECT_EQ(engine->runs().back().ref, ItemRef::slot(SlotAction::clear, 1));
    EXPECT_EQ(engine->waitingCalls(PreviewEngine::Call::refreshSlots), 1u);

    // Closed before the action completes: no refresh.
    engine->hold(PreviewEngine::Call::run);
    key(PaletteKey::Kind::commandBackspace);
    request(PaletteRequest::close());
    engine->release(PreviewEngine::Call::run);
    settle();
    EXPECT_EQ(engine->waitingCalls(PreviewEngine::Call::refreshSlots), 1u);
}

TEST_F(PaletteSessionOperationsTest, ThePingFixKeepsThePaletteOpenAndDropsTheWarningOnceConnected) {
    EngineStatus status;
    status.connection = ConnectionState::notResponding;
    engine->setStatus(status);
    openWith("undo");
    ASSERT_EQ(rowIDs().front(), "warn:notResponding");
    status.connection = ConnectionState::connected;
    engine->setStatus(status);
    inspect().runFix(WarningFix::ping);
    settle();
    EXPECT_TRUE(session->isOpen());
    EXPECT_NE(rowIDs().front(), "warn:notResponding");
}

}  // namespace
}  // namespace vexmoor::testing
