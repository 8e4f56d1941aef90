/*
 * Checks the behaviors of rows that are not items: connection warnings, slash-command suggestions,
 * categories, entries inside an actions panel, the input entry row, free strokes and messages. It
 * also checks which panel actions each row offers and which mode a panel lists under. Every case
 * goes through Place: its mode, query, library and stack top form the context that RowBehaviors
 * reads. Place::behave flattens the result to a string, where an empty string means the row does
 * nothing.
 */
#include "BehaviorTestSupport.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using namespace testing;

// Each connection state maps to one fix operation, or to an "unavailable" reason when the user has
// to act outside the palette. A connected state leaves the warning row with no behavior.
TEST(RowBehaviors, WarningsOfferTheFixOfTheirState) {
    const struct {
        ConnectionState state;
        const char* expected;
    } rows[] = {
        {ConnectionState::scriptNotInstalled, "↩ \"Open setup\" = fix openSetup"},
        {ConnectionState::waitingForScript, "↩ \"Check again\" = fix ping"},
        {ConnectionState::notResponding, "↩ \"Check again\" = fix ping"},
        {ConnectionState::scriptOutdated, "↩ \"Regenerate and install the script\" = fix regenerate"},
        {ConnectionState::cubaseNotRunning, "unavailable: Start Cubase to run commands"},
        {ConnectionState::multipleInstances, "unavailable: Quit the other instances of Cubase or Nuendo"},
        {ConnectionState::connected, ""},
    };
    const Place place;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(place.behave(rowOf(RowKind::warning(row.state)), scene()), row.expected);
    }
}

TEST(RowBehaviors, SlashCommandsCompleteOrPerform) {
    // A spec with no bound command is a token still waiting for its argument, so takesArgument is
    // set exactly when command is empty.
    const auto spec = [](std::string token, std::optional<SlashCommand> command) {
        return RowKind::slashCommand({.token = std::move(token), .command = command, .takesArgument = !command});
    };
    const struct {
        const char* name;
        RowKind row;
        SessionFacts facts;
        std::string expected;
    } rows[] = {
        {"still needs its number", spec("/p<N>", std::nullopt), scene(), "disabled: Type a number after /p"},
        {"the prefix is one character", spec("\u00e9p<N>", std::nullopt), scene(),
         "disabled: Type a number after \u00e9p"},
        {"a letter with a combining mark", spec("/e\u0301<N>", std::nullopt), scene(),
         "disabled: Type a number after /e\u0301"},
        {"a list command", spec("/p", SlashCommand::plugins()), scene(), "↩ \"Complete\" = setQuery(/p )"},
        {"a slot command", spec("/b3", SlashCommand::bypassSlot(3)), scene(), "↩ \"Complete\" = setQuery(/b3 )"},
        {"an app command", spec("/quit", SlashCommand::app(AppAction::quit)), scene(), "↩ \"Run\" = perform quit"},
        {"recording as a command", spec("/rec", SlashCommand::app(AppAction::startRecording)), recording(scene()),
         "disabled: A macro is already being recorded"},
    };
    const Place place;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(place.behave(rowOf(row.row), row.facts), row.expected);
    }
}

TEST(RowBehaviors, ACategoryCompletesWithTheTypedPrefix) {
    const struct {
        const char* query;
        const char* completion;
    } rows[] = {
        {"", "/c Drums "},
        {"   ", "/c Drums "},
        {";c dr", ";c Drums "},
        {" \t/c d", "/c Drums "},
        {"\u00a0;c", ";c Drums "},  // a no-break space is white space too
        {"e\u0301c", "e\u0301c Drums "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.query);
        EXPECT_EQ(RowBehaviors::categoryCompletion("Drums", row.query), row.completion);
    }
    // behave passes Place's query through, so the category row completes against ";c d".
    Place place;
    place.query = ";c d";
    EXPECT_EQ(place.behave(rowOf(RowKind::category("Drums")), scene()), "↩ \"Complete\" = setQuery(;c Drums )");
}

// Each case opens an actions panel over panelOf. The entry's label comes from that row: the
// favorite label flips on library membership. A slot run-again row is never treated as a favorite,
// even though its ref is in the favorites.
TEST(RowBehaviors, PanelEntriesActOnlyInsideTheirPanel) {
    const RowModel command = rowOf(commandItem());
    const RowModel chain = rowOf(chainItem());
    const RowModel effect = rowOf(effectItem());
    const RowModel slotAgain = rowOf(again(ItemRef::slot(SlotAction::toggleBypass, 2)));
    Place place;
    place.library.favorites = {ItemRef::command("Edit", "Undo"), ItemRef::slot(SlotAction::toggleBypass, 2)};
    const auto entry = [](PanelAction action) { return rowOf(RowKind::panelAction(action)); };
    const struct {
        const char* name;
        RowModel panelOf;
        PanelAction action;
        SessionFacts facts;
        std::string expected;
    } rows[] = {
        {"a favorite", command, PanelAction::favorite, scene(), "↩ \"Remove from favorites\" = panel favorite"},
        {"not a favorite", effect, PanelAction::favorite, scene(), "↩ \"Add to favorites\" = panel favorite"},
        {"a slot action is never a favorite", slotAgain, PanelAction::favorite, scene(),
         "↩ \"Add to favorites\" = panel favorite"},
        {"a chain picks its first slot", chain, PanelAction::insertIntoSlot, scene(),
         "↩ \"Choose first slot…\" = panel insertIntoSlot"},
        {"a plug-in picks its slot", effect, PanelAction::insertIntoSlot, scene(),
         "↩ \"Insert into slot…\" = panel insertIntoSlot"},
        {"inserting needs the track", effect, PanelAction::insertIntoSlot, gated(scene()),
         "disabled: No track selected"},
        {"copying does not", effect, PanelAction::copy, gated(scene()), "↩ \"Copy\" = panel copy"},
        {"removing a plug-in", rowOf(RowKind::slot(2)), PanelAction::slotClear, scene(),
         "↩ \"Remove\"! = panel slotClear"},
        {"running several times", command, PanelAction::runTimes, scene(), "↩ \"Run N times…\" = panel runTimes"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        place.mode = SessionMode::actions(row.panelOf);
        EXPECT_EQ(place.behave(entry(row.action), row.facts), row.expected);
    }
    // Outside an actions panel, a panel entry has no behavior.
    place.mode = SessionMode::slotManager();
    EXPECT_EQ(place.behave(entry(PanelAction::copy), scene()), "");
}

// An alias needs non-blank text. A count must be ASCII digits between 1 and 99 after trimming,
// with at most one leading plus. Overflowing input is rejected the same as other bad input. A
// macro name is trimmed before saving. In search or the slot manager, the entry row does nothing.
TEST(RowBehaviors, TheEntryRowSubmitsValidInputOnly) {
    const InputPurpose alias = InputPurpose::alias(commandItem()), times = InputPurpose::times(commandItem());
    const struct {
        const char* name;
        SessionMode mode;
        const char* query;
        std::string expected;
    } rows[] = {
        {"no alias", SessionMode::input(alias), "", "disabled: Type an alias"},
        {"a blank alias", SessionMode::input(alias), " \t", "disabled: Type an alias"},
        {"an alias", SessionMode::input(alias), " drums ", "↩ \"Add the alias\" = submitInput alias"},
        {"no count", SessionMode::input(times), "", "disabled: Type a number from 1 to 99"},
        {"zero", SessionMode::input(times), "0", "disabled: Type a number from 1 to 99"},
        {"a hundred", SessionMode::input(times), "100", "disabled: Type a number from 1 to 99"},
        {"letters", SessionMode::input(times), "abc", "disabled: Type a number from 1 to 99"},
        {"a number and a letter", SessionMode::input(times), "5x", "disabled: Type a number from 1 to 99"},
        {"negative", SessionMode::input(times), "-5", "disabled: Type a number from 1 to 99"},
        {"a sign alone", SessionMode::input(times), "+", "disabled: Type a number from 1 to 99"},
        {"two signs", SessionMode::input(times), "+-5", "disabled: Type a number from 1 to 99"},
        {"a digit of another script", SessionMode::input(times), "\u0665", "disabled: Type a number from 1 to 99"},
        {"too long for any integer", SessionMode::input(times), "99999999999999999999999",
         "disabled: Type a number from 1 to 99"},
        {"a plus sign", SessionMode::input(times), "+7", "↩ \"Run 7 times\" = submitInput times"},
        {"spaces around", SessionMode::input(times), " 12 ", "↩ \"Run 12 times\" = submitInput times"},
        {"leading zeros", SessionMode::input(times), "007", "↩ \"Run 7 times\" = submitInput times"},
        {"the most", SessionMode::input(times), "99", "↩ \"Run 99 times\" = submitInput times"},
        {"the least", SessionMode::input(times), "1", "↩ \"Run 1 time\" = submitInput times"},
        {"no name", SessionMode::naming(), "  ", "disabled: Type a name for the macro"},
        {"a name, trimmed", SessionMode::naming(), "  Tidy up ", "↩ \"Save the macro\" = saveMacro(Tidy up)"},
        {"in a search", SessionMode(), "12", ""},
        {"in the slot manager", SessionMode::slotManager(), "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Place place{.mode = row.mode, .query = row.query};
        EXPECT_EQ(place.behave(rowOf(RowKind::entry()), scene()), row.expected);
    }
}

// Free strokes and message rows are display-only.
TEST(RowBehaviors, FreeStrokesAndMessagesDoNothing) {
    const Place place;
    EXPECT_EQ(place.behave(rowOf(RowKind::freeStroke(KeyStroke(KeyModifiers::command(), "F5"))), scene()), "");
    EXPECT_EQ(place.behave(rowOf(RowKind::message()), scene()), "");
}

// Panel actions come in a fixed order per kind. Chains offer no alias or hide. processAudio is
// added only when audio is selected. App actions, run-again rows and warnings offer none.
TEST(RowBehaviors, PanelEntriesPerRowKind) {
    using enum PanelAction;
    const struct {
        const char* name;
        RowModel row;
        SessionFacts facts;
        std::vector<PanelAction> entries;
    } rows[] = {
        {"a command", rowOf(commandItem()), scene(), {runTimes, addAlias, copy, hide, favorite}},
        {"an instrument", rowOf(instrumentItem()), scene(), {favorite, addAlias, copy, hide}},
        {"an effect", rowOf(effectItem()), scene(), {insertIntoSlot, favorite, addAlias, copy, hide}},
        {"a process plug-in over audio",
         rowOf(effectItem(QueryFlavor::plain(), "fx")),
         processing(scene(), true, {"FX"}),
         {insertIntoSlot, processAudio, favorite, addAlias, copy, hide}},
        {"a process plug-in without audio",
         rowOf(effectItem()),
         processing(scene(), false, {"FX"}),
         {insertIntoSlot, favorite, addAlias, copy, hide}},
        {"a macro", rowOf(macroItem()), scene(), {edit, runTimes, favorite, addAlias, copy, hide}},
        {"a chain", rowOf(chainItem()), scene(), {insertIntoSlot, edit, favorite, copy}},
        {"an app action", rowOf(appItem(AppAction::quit)), scene(), {}},
        {"a run-again row", rowOf(again(ItemRef::command("Edit", "Undo"))), scene(), {}},
        {"a warning", rowOf(RowKind::warning(ConnectionState::notResponding)), scene(), {}},
    };
    const Place place;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RowBehaviors::panelActions(row.row, row.facts, place.context()), row.entries);
    }
}

// In the slot manager, a slot not known to be empty gets all four actions. Without slot viewers,
// only clearing remains. Inside an actions panel, the mode beneath decides: the manager gives all,
// while the picker or no mode gives none.
TEST(RowBehaviors, SlotPanelsBelongToTheSlotManagerAndSlotsNotKnownEmpty) {
    using enum PanelAction;
    const std::vector<PanelAction> all = {slotEditor, slotBypass, slotOn, slotClear};
    const RowModel slot2 = rowOf(RowKind::slot(2)), slot3 = rowOf(RowKind::slot(3));
    const SessionMode manager = SessionMode::slotManager();
    const SessionMode picker = SessionMode::slotPicker({effectItem()});
    const SessionMode panel = SessionMode::actions(slot2);
    const struct {
        const char* name;
        RowModel row;
        SessionMode mode;
        std::optional<SessionMode> stackTop;
        SessionFacts facts;
        std::vector<PanelAction> entries;
    } rows[] = {
        {"an occupied slot", slot2, manager, std::nullopt, scene("OO------"), all},
        {"an unknown slot", slot3, manager, std::nullopt, scene("........"), all},
        {"an empty slot", slot3, manager, std::nullopt, scene("OO------"), {}},
        {"no slot viewers: clearing only", slot2, manager, std::nullopt, noSlotViewers(scene("OO------")), {slotClear}},
        {"inside the panel, the manager's", slot2, panel, manager, scene("OO------"), all},
        {"inside the panel, the picker's", slot2, panel, picker, scene("OO------"), {}},
        {"the picker", slot2, picker, std::nullopt, scene("OO------"), {}},
        {"a panel over nothing", slot2, panel, std::nullopt, scene("OO------"), {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Place place{.mode = row.mode, .stackTop = row.stackTop};
        EXPECT_EQ(RowBehaviors::panelActions(row.row, row.facts, place.context()), row.entries);
    }
}

// listingMode returns the mode beneath only when an actions panel is open over one. Otherwise it
// returns the current mode.
TEST(RowBehaviors, TheListingModeLooksUnderAnOpenPanel) {
    const SessionMode manager = SessionMode::slotManager();
    const SessionMode panel = SessionMode::actions(rowOf(RowKind::slot(2)));
    EXPECT_EQ(RowBehaviors::listingMode(panel, &manager), manager);
    EXPECT_EQ(RowBehaviors::listingMode(panel, nullptr), panel);
    const SessionMode search;
    EXPECT_EQ(RowBehaviors::listingMode(manager, &search), manager);
}

}  // namespace
}  // namespace vexmoor
