/*
 * Checks what Enter and its modified variants do for item rows: commands, macros, effects,
 * instruments, chains and app actions. The outcome depends on the search flavor and on the facts
 * about the selected track, its slots, chains and macro recording. Each case builds a row with
 * rowOf and facts with the scene helpers. Place::behave flattens the resulting behavior into one
 * string. Each key's action appears as `key "label" = operation`, joined by " | ", or the string
 * is a single "disabled:" reason; an "unavailable:" reason is appended when Enter has no action.
 * Slot strings give one character per insert slot: 'O' occupied, '-' empty, '.' unknown. An
 * optional second character describes the instrument slot.
 */
#include "BehaviorTestSupport.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using namespace testing;

// One table row: a trace name, the item row under test, the session facts, and the flattened
// behavior expected.
struct Case {
    const char* name;
    ItemRow item;
    SessionFacts facts;
    std::string expected;
};

// One default Place serves every case, since only the item and the facts vary between them.
void expectBehaviours(const std::vector<Case>& cases) {
    const Place place;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(place.behave(rowOf(c.item), c.facts), c.expected);
    }
}

// The times flavor carries a repeat count. A count of 1 is labelled plainly "Run" but still
// executes without a suffix. Gating by a missing track does not block commands.
TEST(RowBehaviors, CommandsAndMacrosRunOnceOrTheSearchedNumberOfTimes) {
    const auto times = QueryFlavor::times;
    expectBehaviours({
        {"once", commandItem(), scene(), "↩ \"Run\" = execute cmd:Edit/Undo"},
        {"three times", commandItem(times(3)), scene(), "↩ \"Run 3 times\" = execute cmd:Edit/Undo x3"},
        {"one time says Run", commandItem(times(1)), scene(), "↩ \"Run\" = execute cmd:Edit/Undo"},
        {"a macro twice", macroItem(times(2)), scene(),
         "↩ \"Run 2 times\" = execute mac:0A0A0A0A-0000-4000-8000-000000000002 x2"},
        {"no track is no obstacle", commandItem(), gated(scene()), "↩ \"Run\" = execute cmd:Edit/Undo"},
        {"a plug-in cannot repeat", effectItem(times(3)), scene(), "disabled: Only commands and macros can repeat"},
        {"a chain cannot repeat", chainItem(times(2)), withChain(scene(), {"A"}),
         "disabled: Only commands and macros can repeat"},
        {"an app action cannot repeat", appItem(AppAction::quit, times(2)), scene(),
         "disabled: Only commands and macros can repeat"},
        {"an instrument cannot repeat", instrumentItem(times(2)), instrumentTrack(scene()),
         "disabled: Only commands and macros can repeat"},
    });
}

// The execute request's origin records the row's query ("und") together with the usage context
// from the facts, not a default context.
TEST(RowBehaviors, ARunCarriesTheRowsQueryAndTheOpeningContext) {
    SessionFacts facts = scene();
    facts.usageContext = {.selection = SelectionKind::midi, .window = WindowKind::keyEditor, .track = TrackKind::drum};
    const RowBehavior behavior = RowBehaviors::behavior(rowOf(commandItem()), facts, Place().context());
    ASSERT_TRUE(behavior.enter);
    const auto* run = behavior.enter->operation.as<RowOperation::ExecuteCase>();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->request.origin, ExecutionRequest::Origin::palette("und", facts.usageContext));
}

// By default an effect goes after the last plug-in, or to the first gap when firstGap is set. For
// "OO------" that is slot 3. For "O-O-----" it is slot 4 after the last, or slot 2 as the first
// gap. When slots are unknown the label names the rule instead of a number. The ⌥ slot picker
// stays available even when Enter is not.
TEST(RowBehaviors, EffectsInsertWhereTheDefaultTargetPoints) {
    const std::string pick = " | ⌥ \"Choose slot\" = openSlotPicker plg:FX";
    expectBehaviours({
        {"after the last", effectItem(), scene("OO------"), "↩ \"Insert into Bass · slot 3\" = execute plg:FX" + pick},
        {"after the last, over a gap", effectItem(), scene("O-O-----"),
         "↩ \"Insert into Bass · slot 4\" = execute plg:FX" + pick},
        {"first gap", effectItem(), firstGap(scene("O-O-----")),
         "↩ \"Insert into Bass · slot 2\" = execute plg:FX" + pick},
        {"nothing after the last", effectItem(), scene("-------O"),
         "⌥ \"Choose slot\" = openSlotPicker plg:FX | unavailable: No free slot after the last plug-in"},
        {"no gap", effectItem(), firstGap(scene("OOOOOOOO")),
         "⌥ \"Choose slot\" = openSlotPicker plg:FX | unavailable: No free slot on Bass"},
        {"unknown, after the last", effectItem(), scene("........"),
         "↩ \"Insert into Bass · after the last plug-in\" = execute plg:FX" + pick},
        {"unknown, first gap", effectItem(), firstGap(scene("........")),
         "↩ \"Insert into Bass · first free slot\" = execute plg:FX" + pick},
        {"no track", effectItem(), gated(scene()), "disabled: No track selected"},
        {"a process plug-in over selected audio", effectItem(QueryFlavor::plain(), "fx"),
         processing(scene("OO------"), true, {"FX"}),
         "↩ \"Insert into Bass · slot 3\" = execute plg:fx | ⌥ \"Choose slot\" = openSlotPicker plg:fx | "
         "⌥⇧ \"Process selected audio\" = execute plg:fx audio"},
        {"not a process plug-in", effectItem(), processing(scene("OO------"), true, {"OTHER"}),
         "↩ \"Insert into Bass · slot 3\" = execute plg:FX" + pick},
        {"no audio selected", effectItem(), processing(scene("OO------"), false, {"FX"}),
         "↩ \"Insert into Bass · slot 3\" = execute plg:FX" + pick},
    });
}

// A searched slot is only inserted into if it is empty, via ifEmpty. An unknown slot adds ⇧
// replace as a fallback. An occupied slot offers only ⇧ replace, naming its occupant "P2". The
// replacing flavor moves replace onto Enter.
TEST(RowBehaviors, EffectsSearchedForASlotInsertOrReplaceThere) {
    const auto slot = QueryFlavor::slot, replacing = QueryFlavor::replacing;
    expectBehaviours({
        {"an empty slot", effectItem(slot(3)), scene("OO------"),
         "↩ \"Insert into Bass · slot 3\" = execute plg:FX ifEmpty(3)"},
        {"an unknown slot", effectItem(slot(3)), scene("........"),
         "↩ \"Insert into Bass · slot 3\" = execute plg:FX ifEmpty(3) | "
         "⇧ \"Replace slot 3\"! = execute plg:FX replace(3)"},
        {"an occupied slot", effectItem(slot(2)), scene("OO------"), "⇧ \"Replace P2\"! = execute plg:FX replace(2)"},
        {"replacing its occupant", effectItem(replacing(2)), scene("OO------"),
         "↩ \"Replace P2\"! = execute plg:FX replace(2)"},
        {"replacing an unknown slot", effectItem(replacing(3)), scene("........"),
         "↩ \"Replace slot 3\"! = execute plg:FX replace(3)"},
        {"the instrument slot", effectItem(slot(0)), scene(), "disabled: Slots go from 1 to 8"},
        {"replacing the instrument", effectItem(replacing(0)), scene(), "disabled: Slots go from 1 to 8"},
        {"past the last slot", effectItem(slot(9)), scene(), "disabled: Slots go from 1 to 8"},
        {"replacing past the last slot", effectItem(replacing(9)), scene(), "disabled: Slots go from 1 to 8"},
        {"a negative slot", effectItem(slot(-1)), scene(), "disabled: Slots go from 1 to 8"},
        {"no track comes first", effectItem(slot(9)), gated(scene()), "disabled: No track selected"},
    });
}

// Instruments ignore the default target and any searched slot number and always use slot 0.
TEST(RowBehaviors, InstrumentsAlwaysGoToTheInstrumentSlot) {
    const std::string insert = "↩ \"Insert into Bass · instrument slot\" = execute plg:SYN ifEmpty(0)";
    expectBehaviours({
        {"not an instrument track", instrumentItem(), scene("--------", '-'), "disabled: Select an instrument track"},
        {"the track check comes first", instrumentItem(), gated(scene()), "disabled: Select an instrument track"},
        {"an unconfirmed instrument track", instrumentItem(),
         gated(instrumentTrack(scene()), "Waiting for Cubase to confirm the track"),
         "disabled: Waiting for Cubase to confirm the track"},
        {"an empty instrument slot", instrumentItem(), instrumentTrack(scene("OOOOOOOO", '-')), insert},
        {"an occupied instrument slot", instrumentItem(), instrumentTrack(scene("--------", 'O')),
         "⇧ \"Replace Synth\"! = execute plg:SYN replace(0)"},
        {"an unknown instrument slot", instrumentItem(), instrumentTrack(scene()),
         insert + " | ⇧ \"Replace the instrument\"! = execute plg:SYN replace(0)"},
        {"a slot search still means slot 0", instrumentItem(QueryFlavor::slot(5)),
         instrumentTrack(scene("--------", '-')), insert},
        {"replacing an unknown instrument", instrumentItem(QueryFlavor::replacing(0)), instrumentTrack(scene()),
         "↩ \"Replace the instrument\"! = execute plg:SYN replace(0)"},
        {"replacing the instrument in place", instrumentItem(QueryFlavor::replacing(0)),
         instrumentTrack(scene("--------", 'O')), "↩ \"Replace Synth\"! = execute plg:SYN replace(0)"},
    });
}

// A chain needs as many free slots after the last plug-in as it has entries. "OOOOO---" has 3 free
// slots for 3 entries, so it fits at slot 6. "OOOOOO--" has 2 free for 3, so it reports 1 more
// needed. "OOOOOOOO" has 0 free for 1, also 1 more.
TEST(RowBehaviors, ChainsGoAfterTheLastPluginWhenTheyFit) {
    const std::string ref = "chn:0C0C0C0C-0000-4000-8000-000000000001";
    const std::string pick = " | ⌥ \"Choose first slot\" = openSlotPicker " + ref;
    expectBehaviours({
        {"room above the last", chainItem(), withChain(scene("OO------"), {"A", "B", "C"}),
         "↩ \"Insert into Bass · slot 3\" = execute " + ref + " afterLast" + pick},
        {"exactly enough room", chainItem(), withChain(scene("OOOOO---"), {"A", "B", "C"}),
         "↩ \"Insert into Bass · slot 6\" = execute " + ref + " afterLast" + pick},
        {"all known empty", chainItem(), withChain(scene(), {"A", "B"}),
         "↩ \"Insert into Bass · slot 1\" = execute " + ref + " afterLast" + pick},
        {"unknown slots", chainItem(), withChain(scene("........"), {"A", "B", "C"}),
         "↩ \"Insert into Bass · after the last plug-in\" = execute " + ref + " afterLast" + pick},
        {"one slot short", chainItem(), withChain(scene("OOOOOO--"), {"A", "B", "C"}),
         "disabled: 1 more free slot needed"},
        {"no room at all", chainItem(), withChain(scene("OOOOOOOO"), {"A"}), "disabled: 1 more free slot needed"},
        {"a deleted chain", chainItem(), scene(), "disabled: This chain no longer exists"},
        {"an empty chain", chainItem(), withChain(scene(), {}), "disabled: This chain is empty"},
        {"no track comes first", chainItem(), gated(scene()), "disabled: No track selected"},
    });
}

// Stop and start recording are enabled only in the matching recording state. Other app actions
// ignore recording.
TEST(RowBehaviors, RecordingActionsFollowTheRecordingState) {
    expectBehaviours({
        {"stop without a recording", appItem(AppAction::stopRecording), scene(),
         "disabled: No macro is being recorded"},
        {"stop a recording", appItem(AppAction::stopRecording), recording(scene()), "↩ \"Name the macro\" = nameMacro"},
        {"start while recording", appItem(AppAction::startRecording), recording(scene()),
         "disabled: A macro is already being recorded"},
        {"start", appItem(AppAction::startRecording), scene(), "↩ \"Start recording\" = startRecording"},
        {"any other action", appItem(AppAction::openSettings), recording(scene()), "↩ \"Run\" = perform openSettings"},
    });
}

}  // namespace
}  // namespace vexmoor
