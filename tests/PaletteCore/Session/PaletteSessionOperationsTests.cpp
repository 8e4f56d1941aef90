/*
 * Drives palette operations end to end through keys and clicks, then checks what reached the
 * preview engine (runs, performed app actions, the library, macros, recording steps, items edited
 * in settings) and what reached the presenter (dismissals, effects such as beeps and pasteboard
 * copies, toasts). The fixture wraps input in key and click helpers, and panel() chains the steps
 * that open a row's actions panel and run one of its entries. Table tests reopen and close the
 * palette for each case and compare counters with the values taken before the case, since the
 * engine and presenter keep their history across cases. The later tests call single session
 * operations through inspect() with rows or sections built by hand.
 */
#include "SessionTestSupport.hpp"

#include <gmock/gmock.h>

#include <stdexcept>

namespace vexmoor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PaletteSessionOperationsTest : public SessionTest {
protected:
    // Both overloads send a key press as session input; the kind-only one builds the key from its
    // kind.
    void key(PaletteKey k) { input(PaletteInput::key(k)); }
    void key(PaletteKey::Kind k) { key(PaletteKey::of(k)); }
    // A click sends a row-click input, which selects that row.
    void click(std::string id) { input(PaletteInput::rowClicked(std::move(id))); }
    // Counts the beeps in the presenter's whole effect history, so callers compare with a count
    // taken before the step.
    std::size_t beeps() const {
        return static_cast<std::size_t>(std::count(presenter->effects.begin(), presenter->effects.end(),
                                                   PaletteEffect::beep()));
    }
    // Opens the actions panel of a row and runs one of its entries.
    void panel(const std::string& rowID, const std::string& entry) {
        // The order matters: the actions key opens the panel of the selected row, so the row must
        // be clicked first, and enter runs the entry the second click selected.
        click(rowID);
        key(PaletteKey::Kind::actions);
        click("act:" + entry);
        key(PaletteKey::enter());
    }
    // The app actions performed after the first `before`.
    std::vector<AppAction> performedSince(std::size_t before) const {
        // Slices off the actions already performed, so a case sees only its own.
        const auto& all = engine->performedActions();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }
    // Every later save throws this error until setSaveError(nullptr) clears it.
    void failSaves() { engine->setSaveError(std::make_exception_ptr(std::runtime_error("disk full"))); }
};

// --- End to end through the session's input ---------------------------------------------------

TEST_F(PaletteSessionOperationsTest, RunningACommandClosesThePaletteAndRunsIt) {
    openWith();
    type("undo");
    // Down then up brings the selection back to Undo, the first row, before enter runs it.
    key(PaletteKey::Kind::down);
    key(PaletteKey::Kind::up);
    key(PaletteKey::enter());
    settle();
    EXPECT_FALSE(session->isOpen());
    // Closing after a run dismisses the presenter exactly once.
    EXPECT_EQ(presenter->dismissals, 1);
    ASSERT_EQ(engine->runs().size(), 1u);
    EXPECT_EQ(engine->runs()[0].ref, cmd("Edit", "Undo"));
    EXPECT_EQ(engine->runs()[0].times, 1);
}

TEST_F(PaletteSessionOperationsTest, RunningACommandFiveTimesGoesThroughTheRunCountInput) {
    openWith();
    type("undo");
    panel("cmd:Edit/Undo", "runTimes");
    // The runTimes entry opens a numeric input with an empty query instead of running.
    EXPECT_EQ(inspect().mode().kind(), SessionMode::Kind::input);
    EXPECT_EQ(view().query, "");
    // Surrounding spaces are trimmed and a leading plus sign is accepted.
    type(" +5 ");
    key(PaletteKey::enter());
    settle();
    EXPECT_FALSE(session->isOpen());
    ASSERT_EQ(engine->runs().size(), 1u);
    EXPECT_EQ(engine->runs()[0].ref, cmd("Edit", "Undo"));
    EXPECT_EQ(engine->runs()[0].times, 5);
    // A repeated run does not process audio.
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
        // Each case starts on a fresh palette with "undo" ranked, so panel() finds the Undo row.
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
            // A refused count beeps exactly once, stays in the input mode, and the palette is
            // closed by hand.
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
    // Enter with the option modifier on a plug-in opens the slot picker instead of inserting at
    // once.
    key(PaletteKey::enter({KeyModifiers::option()}));
    ASSERT_EQ(inspect().mode().kind(), SessionMode::Kind::slotPicker);
    // Typing the digit 3 selects slot 3, and enter places the plug-in there only if that slot is
    // empty.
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
    openWith();
    type("record macro");
    click("app:startRecording");
    key(PaletteKey::enter());
    EXPECT_FALSE(session->isOpen());
    // Starting a recording leaves the engine with a steps value, empty but present.
    ASSERT_TRUE(engine->recordingSteps().has_value());
    // Cubase records a step while the palette is closed.
    engine->setRecordingSteps(std::vector<MacroStep>{{MacroStep::Item{.ref = cmd("Edit", "Undo")}}});

    openWith();
    type("stop recording");
    click("app:stopRecording");
    key(PaletteKey::enter());
    // Stopping asks for a name in the naming mode, starting from an empty query.
    ASSERT_EQ(inspect().mode().kind(), SessionMode::Kind::naming);
    EXPECT_EQ(view().query, "");
    // The macro name is trimmed before it is saved.
    type("  Clean up  ");
    key(PaletteKey::enter());
    EXPECT_FALSE(session->isOpen());
    EXPECT_FALSE(engine->recordingSteps().has_value());
    ASSERT_EQ(engine->macros().size(), 1u);
    EXPECT_EQ(engine->macros()[0].name, "Clean up");
    EXPECT_THAT(engine->macros()[0].steps, ElementsAre(MacroStep{MacroStep::Item{.ref = cmd("Edit", "Undo")}}));
    EXPECT_THAT(presenter->toasts,
                ElementsAre(Toast{.id = "session.macro", .kind = Toast::Kind::success, .text = "Saved the macro “Clean up”"}));
    // Starting and stopping a recording go through the engine's recording state, not through
    // performed app actions.
    EXPECT_THAT(engine->performedActions(), IsEmpty());
}

TEST_F(PaletteSessionOperationsTest, MacroSavingReportsNothingRecordedFailuresAndQuietSuccess) {
    // Nothing recorded: the palette closes with an error.
    openWith();
    // The naming mode is pushed directly, with no recording in progress.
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
    // A failed save keeps the typed name in the naming mode so that it can be tried again.
    EXPECT_TRUE(session->isOpen());
    EXPECT_EQ(inspect().mode().kind(), SessionMode::Kind::naming);
    EXPECT_EQ(presenter->toasts.back().text, "Could not save the macro");
    // The engine has already ended the recording, so a second try finds nothing recorded and
    // closes.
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
    // Success toasts switched off means a good save adds no toast at all.
    EXPECT_EQ(presenter->toasts.size(), toasts);
}

TEST_F(PaletteSessionOperationsTest, AddingAnAliasTwiceKeepsOneAndReturnsBelowThePanel) {
    for (int i = 0; i < 2; ++i) {
        openWith();
        type("undo");
        panel("cmd:Edit/Undo", "addAlias");
        EXPECT_EQ(inspect().mode().kind(), SessionMode::Kind::input);
        // The alias is trimmed to "oops" before it is stored.
        type(" oops ");
        key(PaletteKey::enter());
        EXPECT_TRUE(session->isOpen());
        // Submitting the alias pops both the input and the panel and returns to the search with
        // its query, so the palette stays open.
        EXPECT_EQ(inspect().mode(), SessionMode::search(QueryFlavor::plain()));
        EXPECT_EQ(view().query, "undo");
        request(PaletteRequest::close());
    }
    // The second identical alias is not stored again.
    EXPECT_THAT(engine->library().aliases.at(cmd("Edit", "Undo")), ElementsAre("oops"));
}

TEST_F(PaletteSessionOperationsTest, FavoritingAndHidingARow) {
    openWith();
    type("undo");
    click("cmd:Edit/Undo");
    // The favorite key toggles the selected row straight from the list.
    key(PaletteKey::Kind::toggleFavorite);
    EXPECT_THAT(engine->library().favorites, ElementsAre(cmd("Edit", "Undo")));
    // The panel's favorite entry toggles it back and returns to the search.
    panel("cmd:Edit/Undo", "favorite");
    EXPECT_THAT(engine->library().favorites, IsEmpty());
    EXPECT_EQ(inspect().mode().kind(), SessionMode::Kind::search);

    type("e");
    ASSERT_NE(row("cmd:Edit/Redo"), nullptr);
    panel("cmd:Edit/Redo", "hide");
    // Hiding removes the row from the list at once, and the selection moves to the first row left.
    EXPECT_EQ(row("cmd:Edit/Redo"), nullptr);
    EXPECT_THAT(engine->library().hidden, ElementsAre(Library::HiddenEntry::item(cmd("Edit", "Redo"))));
    EXPECT_EQ(view().selectedRowID, rowIDs().front());
    EXPECT_EQ(beeps(), 0u);
}

TEST_F(PaletteSessionOperationsTest, AppRowsPerformTheirActionOrDriveTheMacroRecording) {
    const std::vector<MacroStep> nothingYet;
    const struct {
        const char* query;
        std::string rowID;
        std::int64_t modifiers;
        bool recording;  // before the key
        std::vector<AppAction> performed;
        bool recordingAfter;
        bool staysOpen;
        std::optional<SessionMode::Kind> mode;
        bool beeps;
    } cases[] = {
        {"data folder", "app:openDataFolder", 0, false, {AppAction::openDataFolder}, false, false, std::nullopt, false},
        {"data folder", "app:openDataFolder", 8, false, {AppAction::openDataFolder}, false, true,
         SessionMode::Kind::search, false},
        {"record macro", "app:startRecording", 0, false, {}, true, false, std::nullopt, false},
        {"record macro", "app:startRecording", 8, false, {}, true, true, SessionMode::Kind::search, false},
        {"record macro", "app:startRecording", 0, true, {}, true, true, SessionMode::Kind::search, true},
        {"stop recording", "app:stopRecording", 0, true, {}, true, true, SessionMode::Kind::naming, false},
        {"stop recording", "app:stopRecording", 8, true, {}, true, true, SessionMode::Kind::naming, false},
        {"stop recording", "app:stopRecording", 0, false, {}, false, true, SessionMode::Kind::search, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " " + std::to_string(c.modifiers));
        // A present but empty steps list stands for a recording in progress.
        engine->setRecordingSteps(c.recording ? std::optional(nothingYet) : std::nullopt);
        const std::size_t performedBefore = engine->performedActions().size();
        const std::size_t beepsBefore = beeps();
        openWith();
        type(c.query);
        click(c.rowID);
        ASSERT_EQ(view().selectedRowID, c.rowID);
        key(PaletteKey::enter({c.modifiers}));
        settle();
        EXPECT_EQ(performedSince(performedBefore), c.performed);
        EXPECT_EQ(engine->recordingSteps().has_value(), c.recordingAfter);
        EXPECT_EQ(session->isOpen(), c.staysOpen);
        if (c.mode) {
            EXPECT_EQ(inspect().mode().kind(), *c.mode);
            if (*c.mode == SessionMode::Kind::naming) {
                EXPECT_EQ(view().query, "");
            }
        }
        EXPECT_EQ(beeps(), beepsBefore + (c.beeps ? 1 : 0));
        // No app row runs an item or shows a toast, whatever the case.
        EXPECT_THAT(engine->runs(), IsEmpty());
        EXPECT_THAT(presenter->toasts, IsEmpty());
        request(PaletteRequest::close());
    }
}

TEST_F(PaletteSessionOperationsTest, TheWarningRowRunsTheFixOfTheConnectionState) {
    const struct {
        ConnectionState state;
        std::vector<AppAction> performed;
        bool staysOpen;
        bool beeps;
    } cases[] = {
        {ConnectionState::scriptNotInstalled, {AppAction::showHelp}, false, false},
        {ConnectionState::scriptOutdated, {AppAction::regenerate}, false, false},
        {ConnectionState::waitingForScript, {}, true, false},  // pings
        {ConnectionState::cubaseNotRunning, {}, true, true},   // nothing to fix from here
    };
    for (const auto& c : cases) {
        // The warning row's id is "warn:" followed by the state's string form.
        const std::string id = "warn:" + std::string(toString(c.state));
        SCOPED_TRACE(id);
        EngineStatus status;
        status.connection = c.state;
        engine->setStatus(status);
        const std::size_t performedBefore = engine->performedActions().size();
        const std::size_t beepsBefore = beeps();
        openWith("undo");
        // The warning row is clicked directly, even though "undo" ranks other rows below it.
        click(id);
        ASSERT_EQ(view().selectedRowID, id);
        key(PaletteKey::enter());
        settle();
        EXPECT_EQ(performedSince(performedBefore), c.performed);
        EXPECT_EQ(session->isOpen(), c.staysOpen);
        EXPECT_EQ(beeps(), beepsBefore + (c.beeps ? 1 : 0));
        if (c.staysOpen) {
            // The states that stay open leave the plain search in place.
            EXPECT_EQ(inspect().mode(), SessionMode::search(QueryFlavor::plain()));
        }
        EXPECT_THAT(engine->runs(), IsEmpty());
        EXPECT_THAT(presenter->toasts, IsEmpty());
        request(PaletteRequest::close());
    }
}

TEST_F(PaletteSessionOperationsTest, PanelEntriesActOnThePanelsRow) {
    // Slot 1 holds the delay; audio is selected and the delay is a process plug-in.
    ContextSnapshot context = frontmost();
    // Slot 1 holds the delay, which the slot entries below act on.
    context.slots = {SlotState{.index = 1, .pluginName = "Delay Pro"}};
    engine->setContext(context);
    // The macro has a random id, so its row id is taken from the ref's storage key instead of
    // being written out.
    const UserMacro macro{.id = UUID::random(), .name = "Clean up", .steps = {}};
    engine->setMacros({macro});
    const ItemRef macroRef = ItemRef::macro(macro.id);
    const UsageContext bucket{SelectionKind::audio, WindowKind::project, TrackKind::audio};
    // The expected run of a slot entry on slot 1, whose origin carries no query but does carry the
    // usage bucket.
    const auto slotRun = [&](SlotAction action) {
        return ExecutionRequest{.ref = ItemRef::slot(action, 1),
                                .origin = ExecutionRequest::Origin::palette(std::nullopt, bucket)};
    };
    const struct {
        const char* entry;
        const char* query;
        std::string rowID;
        std::optional<ExecutionRequest> run;
        std::optional<ItemRef> edited;
        std::optional<std::string> copied;
        bool staysOpen;
        std::optional<SessionMode::Kind> mode;
        std::size_t stackDepth;  // frames beneath the mode after
    } cases[] = {
        {"copy", "undo", "cmd:Edit/Undo", std::nullopt, std::nullopt, "Edit/Undo", true, SessionMode::Kind::search, 0},
        {"copy", "delay", "plg:UIDDELAY", std::nullopt, std::nullopt, "Delay Pro", true, SessionMode::Kind::search, 0},
        {"insertIntoSlot", "delay", "plg:UIDDELAY", std::nullopt, std::nullopt, std::nullopt, true,
         SessionMode::Kind::slotPicker, 1},
        {"processAudio", "delay", "plg:UIDDELAY",
         ExecutionRequest{.ref = ItemRef::plugin("UIDDELAY"),
                          .processAudio = true,
                          .origin = ExecutionRequest::Origin::palette("delay", bucket)},
         std::nullopt, std::nullopt, false, std::nullopt, 0},
        {"edit", "clean up", macroRef.storageKey(), std::nullopt, macroRef, std::nullopt, false, std::nullopt, 0},
        {"slotEditor", "/s ", "slot:1", slotRun(SlotAction::toggleEditor), std::nullopt, std::nullopt, true,
         SessionMode::Kind::slotManager, 1},
        {"slotBypass", "/s ", "slot:1", slotRun(SlotAction::toggleBypass), std::nullopt, std::nullopt, true,
         SessionMode::Kind::slotManager, 1},
        {"slotOn", "/s ", "slot:1", slotRun(SlotAction::toggleOn), std::nullopt, std::nullopt, true,
         SessionMode::Kind::slotManager, 1},
        {"slotClear", "/s ", "slot:1", slotRun(SlotAction::clear), std::nullopt, std::nullopt, true,
         SessionMode::Kind::slotManager, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " on " + c.rowID);
        const std::size_t runsBefore = engine->runs().size();
        const std::size_t editedBefore = engine->editedInSettings().size();
        // Clears the effects so that the exact-match checks see only this case.
        presenter->effects.clear();
        openWith();
        type(c.query);
        settle();
        panel(c.rowID, c.entry);
        settle();
        ASSERT_EQ(engine->runs().size(), runsBefore + (c.run ? 1 : 0));
        if (c.run) {
            EXPECT_EQ(engine->runs().back(), *c.run);
        }
        ASSERT_EQ(engine->editedInSettings().size(), editedBefore + (c.edited ? 1 : 0));
        if (c.edited) {
            EXPECT_EQ(engine->editedInSettings().back(), *c.edited);
        }
        if (c.copied) {
            EXPECT_THAT(presenter->effects, ElementsAre(PaletteEffect::copyToPasteboard(*c.copied)));
        } else {
            // An entry that copies nothing leaves no effect at all.
            EXPECT_THAT(presenter->effects, IsEmpty());  // not even a beep
        }
        EXPECT_EQ(session->isOpen(), c.staysOpen);
        if (c.mode) {
            EXPECT_EQ(inspect().mode().kind(), *c.mode);
            EXPECT_EQ(inspect().stack().size(), c.stackDepth);
        }
        EXPECT_THAT(presenter->toasts, IsEmpty());
        request(PaletteRequest::close());
    }
}

TEST_F(PaletteSessionOperationsTest, APanelEntryWhoseRowDoesNotFitBeepsAndKeepsThePanel) {
    ContextSnapshot context = frontmost();
    context.slots = {SlotState{.index = 1, .pluginName = "Delay Pro"}};
    // Rows are built by hand and pushed as panels, so each refusal depends on the row and the
    // context alone.
    const RowModel undo{.id = "cmd:Edit/Undo",
                        .kind = RowKind::item({.ref = cmd("Edit", "Undo"),
                                               .kind = SearchItem::Kind::command(CommandKind::command),
                                               .title = "Undo"}),
                        .title = "Undo"};
    const auto pluginRow = [](const std::string& uid, const std::string& title, bool instrument) {
        return RowModel{.id = "plg:" + uid,
                        .kind = RowKind::item({.ref = ItemRef::plugin(uid),
                                               .kind = SearchItem::Kind::plugin(instrument),
                                               .title = title}),
                        .title = title};
    };
    const RowModel reverb = pluginRow("UIDREVERB", "Reverb Hall", false);
    const RowModel synth = pluginRow("UIDSYNTH", "Synth One", true);
    const RowModel delay = pluginRow("UIDDELAY", "Delay Pro", false);
    const RowModel slot{.id = "slot:1", .kind = RowKind::slot(1), .title = "Slot 1"};
    // The synth counts as a process plug-in here, so only its being an
    // instrument refuses it.
    Catalog catalog = smallCatalog();
    catalog.commands.push_back(command(11, "Process Plug-in", "UIDSYNTH"));
    engine->setCatalog(catalog);
    ContextSnapshot noAudio = context;
    // The same context with nothing selected, which takes away the audio that processing needs.
    noAudio.selection = SelectionKind::nothing;
    const struct {
        const char* name;
        RowModel row;
        PanelAction action;
        ContextSnapshot context;
    } cases[] = {
        {"process audio with a command", undo, PanelAction::processAudio, context},
        {"process audio without a process command", reverb, PanelAction::processAudio, context},
        {"process audio with an instrument", synth, PanelAction::processAudio, context},
        {"process audio without selected audio", delay, PanelAction::processAudio, noAudio},
        {"edit a slot", slot, PanelAction::edit, context},
        {"insert a slot", slot, PanelAction::insertIntoSlot, context},
        {"slot editor on an item", undo, PanelAction::slotEditor, context},
        {"slot bypass on an item", delay, PanelAction::slotBypass, context},
        {"slot on on an item", delay, PanelAction::slotOn, context},
        {"slot clear on an item", undo, PanelAction::slotClear, context},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine->setContext(c.context);
        openWith("undo");
        inspect().push(SessionMode::actions(c.row), "");
        const std::size_t beepsBefore = beeps();
        inspect().performPanelAction(c.action);
        settle();
        // Each refusal beeps once and leaves the same panel open, with no run and no settings
        // edit.
        EXPECT_EQ(beeps(), beepsBefore + 1);
        EXPECT_TRUE(session->isOpen());
        EXPECT_EQ(inspect().mode(), SessionMode::actions(c.row));
        EXPECT_THAT(engine->runs(), IsEmpty());
        EXPECT_THAT(engine->editedInSettings(), IsEmpty());
        request(PaletteRequest::close());
    }
    // Outside the panel an entry does nothing, not even beep.
    openWith("undo");
    const std::size_t beepsBefore = beeps();
    // Outside the actions panel there is no panel row, so the entry is ignored.
    inspect().performPanelAction(PanelAction::copy);
    EXPECT_EQ(beeps(), beepsBefore);
    EXPECT_EQ(inspect().mode(), SessionMode::search(QueryFlavor::plain()));
}

// --- Single operations --------------------------------------------------------------------------

TEST_F(PaletteSessionOperationsTest, HidingRemovesTheItemFromEverySectionAndDropsEmptySections) {
    // The sections are set by hand so that Undo sits in two of them.
    openWith("undo");
    const ItemRow undo{.ref = cmd("Edit", "Undo"), .kind = SearchItem::Kind::command(CommandKind::command), .title = "Undo"};
    const RowModel undoRow{.id = "cmd:Edit/Undo", .kind = RowKind::item(undo), .title = "Undo"};
    const RowModel redoRow{.id = "cmd:Edit/Redo", .kind = RowKind::item({.ref = cmd("Edit", "Redo")}), .title = "Redo"};
    inspect().setSections({{.id = "favorites", .rows = {undoRow}}, {.id = "results", .rows = {redoRow, undoRow}}});
    inspect().setSelection("cmd:Edit/Undo");
    inspect().push(SessionMode::actions(undoRow), "");
    // Hiding from the panel removes Undo from both sections; favorites, left empty, is dropped.
    inspect().performPanelAction(PanelAction::hide);
    ASSERT_EQ(inspect().sections().size(), 1u);
    EXPECT_EQ(inspect().sections()[0].id, "results");
    EXPECT_THAT(inspect().sections()[0].rows, ElementsAre(redoRow));
    // The selection moves off the hidden row onto the next one still shown.
    EXPECT_EQ(inspect().selectedRowID(), "cmd:Edit/Redo");
}

// A library the engine cannot save: each edit of the palette toasts, keeps
// the palette open and leaves the rows and the library as they were; a
// refused hide leaves its row in the list, a refused alias stays typed.
TEST_F(PaletteSessionOperationsTest, ALibrarySaveFailureShowsAToastAndChangesNoRow) {
    const struct {
        const char* name;
        std::function<void()> edit;
        const char* stillTyped = nullptr;
    } cases[] = {
        {"favorite key",
         [&] {
             click("cmd:Edit/Redo");
             key(PaletteKey::Kind::toggleFavorite);
         }},
        {"favorite entry", [&] { panel("cmd:Edit/Redo", "favorite"); }},
        {"hide entry", [&] { panel("cmd:Edit/Redo", "hide"); }},
        {"alias",
         [&] {
             panel("cmd:Edit/Redo", "addAlias");
             type("again");
             key(PaletteKey::enter());
         },
         "again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Saves are allowed again while the list is opened, and made to fail only just before the
        // edit.
        engine->setSaveError(nullptr);
        openWith("e");
        const std::vector<std::string> shown = rowIDs();
        ASSERT_NE(row("cmd:Edit/Redo"), nullptr);
        presenter->toasts.clear();
        failSaves();
        c.edit();
        EXPECT_TRUE(session->isOpen());
        EXPECT_THAT(presenter->toasts,
                    ElementsAre(Toast{
                        .id = "session.library", .kind = Toast::Kind::error, .text = "Could not save the library"}));
        // The library still equals a default one, so the failed edit left nothing behind.
        EXPECT_EQ(engine->library(), Library());
        if (c.stillTyped) {
            EXPECT_EQ(inspect().mode().kind(), SessionMode::Kind::input);
            EXPECT_EQ(view().query, c.stillTyped);
        } else {
            EXPECT_EQ(inspect().mode(), SessionMode::search(QueryFlavor::plain()));
            EXPECT_EQ(rowIDs(), shown);
        }
        request(PaletteRequest::close());
    }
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

    // The copyRow key copies the selected row with the same text as copyText.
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
    // The slot manager is pushed directly with slot 1 filled, and settling completes its refresh
    // on entry.
    inspect().push(SessionMode::slotManager(), "");
    settle();
    click("slot:1");
    // Held from here on, so the refresh that follows the slot action stays waiting and can be
    // counted.
    engine->hold(PreviewEngine::Call::refreshSlots);
    // Command-backspace clears the selected slot and keeps the palette open.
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
    // Completing the run after close starts no second refresh, so the count stays one.
    EXPECT_EQ(engine->waitingCalls(PreviewEngine::Call::refreshSlots), 1u);
}

TEST_F(PaletteSessionOperationsTest, ThePingFixKeepsThePaletteOpenAndDropsTheWarningOnceConnected) {
    EngineStatus status;
    status.connection = ConnectionState::notResponding;
    engine->setStatus(status);
    openWith("undo");
    ASSERT_EQ(rowIDs().front(), "warn:notResponding");
    // The status turns connected before the ping, so the list rebuilt after it has no warning.
    status.connection = ConnectionState::connected;
    engine->setStatus(status);
    // The ping action of the warning keeps the palette open instead of closing it.
    inspect().runFix(WarningFix::ping);
    settle();
    EXPECT_TRUE(session->isOpen());
    EXPECT_NE(rowIDs().front(), "warn:notResponding");
}

}  // namespace
}  // namespace vexmoor::testing
