/*
 * Checks the behaviour a Place gives each slot-related row: the keys with their titles and
 * operations, or a disabled or unavailable reason, all rendered as one string per case. Each test
 * builds a Place in some mode: a slot picker for a plugin or a chain, the slot manager, or the
 * default. It pairs row kinds with SessionFacts from the support helpers and compares place.behave
 * against the expected text through expectBehaviours. As the expectations read, a scene string
 * lists slots from 1 upward, with O occupied, - empty and . unknown, and its optional second
 * character sets instrument slot 0. The tests also pin the order in which the gates are checked
 * and when a title names a slot's occupant.
 */
#include "BehaviorTestSupport.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using namespace testing;

// Chain reference that the expected strings use for both chainItem() and ItemRef::chain(chainID);
// the chain cases pass only while it matches how those refs render.
const std::string chainRef = "chn:0C0C0C0C-0000-4000-8000-000000000001";

// One table row; expected is the whole rendered behaviour, so a change in any key, title, trailing
// mark or reason fails the case.
struct Case {
    const char* name;
    RowKind row;
    SessionFacts facts;
    std::string expected;
};

// Runs every case against the same Place. SCOPED_TRACE tags a failure with the case name, and
// since EXPECT_EQ does not abort, the later cases still run.
void expectBehaviours(const Place& place, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(place.behave(rowOf(c.row), c.facts), c.expected);
    }
}

// Slot picker mode holding a single item, the one a picked slot would receive.
Place pickerFor(ItemRow item) { return {.mode = SessionMode::slotPicker({std::move(item)})}; }

// An empty slot offers only an ifEmpty insert and an occupied one only a replace. An unknown slot
// offers both, since neither state can be ruled out. Slot 0 and slot 9 fail their range checks,
// and the gated case shows that the missing track is reported even ahead of the slot 0 check.
TEST(RowBehaviors, ThePickerPutsAPluginIntoThePickedSlot) {
    expectBehaviours(
        pickerFor(effectItem()),
        {
            {"an empty slot", RowKind::slot(3), scene("OO------"),
             "↩ \"Insert into Bass · slot 3\" = execute plg:FX ifEmpty(3)"},
            {"an occupied slot", RowKind::slot(2), scene("OO------"), "⇧ \"Replace P2\"! = execute plg:FX replace(2)"},
            {"an unknown slot", RowKind::slot(4), scene("OO..----"),
             "↩ \"Insert into Bass · slot 4\" = execute plg:FX ifEmpty(4) | "
             "⇧ \"Replace slot 4\"! = execute plg:FX replace(4)"},
            {"the instrument slot", RowKind::slot(0), scene(),
             "disabled: Only instruments go into the instrument slot"},
            {"past the last slot", RowKind::slot(9), scene(), "disabled: Slots go from 1 to 8"},
            {"no track comes first", RowKind::slot(0), gated(scene()), "disabled: No track selected"},
        });
}

// Unknown slots count as room. A chain with no uids and a chain absent from the facts both read as
// empty in the picker. A taken picked slot gives its own reason rather than a count.
TEST(RowBehaviors, ThePickerPutsAChainWhereItsPluginsFit) {
    // Three uids, so the chain needs three free slots from the picked one. At slot 3 in OO------,
    // slots 3, 4 and 5 are free. At slot 7 only slots 7 and 8 remain, so the reason is 1 more free
    // slot needed.
    const std::vector<std::string> three = {"A", "B", "C"};
    expectBehaviours(pickerFor(chainItem()),
                     {
                         {"room from the slot on", RowKind::slot(3), withChain(scene("OO------"), three),
                          "↩ \"Insert into Bass · slot 3\" = execute " + chainRef + " ifEmpty(3)"},
                         {"the end cuts it short", RowKind::slot(7), withChain(scene("OO------"), three),
                          "disabled: 1 more free slot needed"},
                         {"an occupied slot within", RowKind::slot(3), withChain(scene("OO-O----"), three),
                          "disabled: 1 more free slot needed"},
                         {"the picked slot is taken", RowKind::slot(2), withChain(scene("OO------"), three),
                          "disabled: Slot 2 is occupied"},
                         {"unknown slots let it go", RowKind::slot(3), withChain(scene("........"), three),
                          "↩ \"Insert into Bass · slot 3\" = execute " + chainRef + " ifEmpty(3)"},
                         {"an empty chain", RowKind::slot(3), withChain(scene(), {}), "disabled: This chain is empty"},
                         {"a deleted chain", RowKind::slot(3), scene(), "disabled: This chain is empty"},
                     });
}

// An empty slot opens a plugin search for that slot. Occupied or unknown slots toggle the editor
// on enter and open a replacing search on shift. Slot 0 gets its own titles, keyed to an
// instrument.
TEST(RowBehaviors, TheSlotManagerSearchesOpensOrReplaces) {
    const Place manager{.mode = SessionMode::slotManager()};
    // Without slot viewers, the editor key gives way to an unavailable reason but the replace key
    // stays. A missing track disables the row outright.
    expectBehaviours(
        manager,
        {
            {"an empty slot", RowKind::slot(3), scene("OO------"),
             "↩ \"Choose a plug-in for slot 3\" = openPluginSearch slot(3)"},
            {"an empty instrument slot", RowKind::slot(0), scene("--", '-'),
             "↩ \"Choose an instrument\" = openPluginSearch slot(0)"},
            {"an occupied slot", RowKind::slot(2), scene("OO------"),
             "↩ \"Open or close the editor\" = execute slt:toggleEditor:2 | "
             "⇧ \"Replace P2\"! = openPluginSearch replacing(2)"},
            {"an unknown slot", RowKind::slot(3), scene("........"),
             "↩ \"Open or close the editor\" = execute slt:toggleEditor:3 | "
             "⇧ \"Replace slot 3\"! = openPluginSearch replacing(3)"},
            {"an unknown instrument slot", RowKind::slot(0), scene(),
             "↩ \"Open or close the editor\" = execute slt:toggleEditor:0 | "
             "⇧ \"Replace the instrument\"! = openPluginSearch replacing(0)"},
            {"no slot viewers", RowKind::slot(2), noSlotViewers(scene("OO------")),
             "⇧ \"Replace P2\"! = openPluginSearch replacing(2) | unavailable: Needs a script with slot viewers"},
            {"no track", RowKind::slot(2), gated(scene("OO------")), "disabled: No track selected"},
        });
}

// The gates run in order: range 1 to 8, then slot viewers, then track, then emptiness. So
// bypass(9) under gated facts without viewers still reports the range. Clearing skips the viewer
// gate but keeps the track and emptiness gates.
TEST(RowBehaviors, SlotCommandsCheckRangeViewersTrackAndEmptinessInThatOrder) {
    // Builds toggleBypass command rows for a given slot.
    const auto bypass = [](std::int64_t slot) { return RowKind::slotCommand(SlotAction::toggleBypass, slot); };
    expectBehaviours(
        Place{},
        {
            {"bypass", bypass(2), scene("OO------"), "↩ \"Bypass slot 2 (P2)\" = execute slt:toggleBypass:2"},
            {"activate an unknown slot", RowKind::slotCommand(SlotAction::toggleOn, 3), scene("........"),
             "↩ \"Activate slot 3\" = execute slt:toggleOn:3"},
            {"the editor", RowKind::slotCommand(SlotAction::toggleEditor, 1), scene("OO------"),
             "↩ \"Open the editor of slot 1 (P1)\" = execute slt:toggleEditor:1"},
            {"clear", RowKind::clearSlot(2), scene("OO------"), "↩ \"Clear slot 2 (P2)\"! = execute slt:clear:2"},
            {"clear as a command", RowKind::slotCommand(SlotAction::clear, 2), scene("OO------"),
             "↩ \"Clear slot 2 (P2)\"! = execute slt:clear:2"},
            {"the instrument slot", bypass(0), scene(), "disabled: Slots go from 1 to 8"},
            {"past the last slot, before anything else", bypass(9), gated(noSlotViewers(scene())),
             "disabled: Slots go from 1 to 8"},
            {"no slot viewers before no track", bypass(2), gated(noSlotViewers(scene("OO------"))),
             "disabled: Needs a script with slot viewers"},
            {"clearing needs no slot viewers", RowKind::clearSlot(2), noSlotViewers(scene("OO------")),
             "↩ \"Clear slot 2 (P2)\"! = execute slt:clear:2"},
            {"clearing still needs the track", RowKind::clearSlot(2), gated(noSlotViewers(scene("OO------"))),
             "disabled: No track selected"},
            {"no track before an empty slot", bypass(3), gated(scene("OO------")), "disabled: No track selected"},
            {"an empty slot", bypass(3), scene("OO------"), "disabled: Slot 3 is empty"},
            {"clearing an empty slot", RowKind::clearSlot(3), scene("OO------"), "disabled: Slot 3 is empty"},
        });
}

// The occupant is named only where the slot is known to be occupied. In O.-, slot 1 holds P1, slot
// 2 is unknown and slot 3 is empty, so only slot 1 titles gain (P1).
TEST(RowBehaviors, SlotCommandTitlesNameTheOccupant) {
    const SessionFacts facts = scene("O.-");
    const struct {
        SlotAction action;
        std::int64_t slot;
        const char* title;
    } rows[] = {
        {SlotAction::toggleBypass, 1, "Bypass slot 1 (P1)"},
        {SlotAction::toggleBypass, 2, "Bypass slot 2"},
        {SlotAction::toggleOn, 1, "Activate slot 1 (P1)"},
        {SlotAction::toggleOn, 3, "Activate slot 3"},
        {SlotAction::toggleEditor, 1, "Open the editor of slot 1 (P1)"},
        {SlotAction::toggleEditor, 2, "Open the editor of slot 2"},
        {SlotAction::clear, 1, "Clear slot 1 (P1)"},
        {SlotAction::clear, 3, "Clear slot 3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(RowBehaviors::slotCommandTitle(row.action, row.slot, facts), row.title);
    }
    // The insert label names the track. Slot 0 is spelled as the instrument slot rather than by
    // number.
    EXPECT_EQ(RowBehaviors::insertLabel(4, facts), "Insert into Bass · slot 4");
    EXPECT_EQ(RowBehaviors::insertLabel(0, facts), "Insert into Bass · instrument slot");
}

// Commands, app actions and macros run again with no track check; the command case passes under
// gated facts. Slot actions keep their own title and the clear mark, and still face the emptiness
// and viewer gates.
TEST(RowBehaviors, RunAgainOfCommandsAndSlotActions) {
    expectBehaviours(Place{}, {
                                  {"a command", again(ItemRef::command("Edit", "Undo")), gated(scene()),
                                   "↩ \"Run again\" = runAgain cmd:Edit/Undo"},
                                  {"an app action", again(ItemRef::app(AppAction::quit)), scene(),
                                   "↩ \"Run again\" = runAgain app:quit"},
                                  {"a macro", again(ItemRef::macro(macroID)), scene(),
                                   "↩ \"Run again\" = runAgain mac:0A0A0A0A-0000-4000-8000-000000000002"},
                                  {"a slot action keeps its title", again(ItemRef::slot(SlotAction::toggleBypass, 2)),
                                   scene("OO------"), "↩ \"Bypass slot 2 (P2)\" = runAgain slt:toggleBypass:2"},
                                  {"clearing keeps its style", again(ItemRef::slot(SlotAction::clear, 2)),
                                   scene("OO------"), "↩ \"Clear slot 2 (P2)\"! = runAgain slt:clear:2"},
                                  {"a slot action on an empty slot", again(ItemRef::slot(SlotAction::toggleBypass, 3)),
                                   scene("OO------"), "disabled: Slot 3 is empty"},
                                  {"a slot action without slot viewers", again(ItemRef::slot(SlotAction::toggleOn, 2)),
                                   noSlotViewers(scene("OO------")), "disabled: Needs a script with slot viewers"},
                              });
}

// Audio processing and replace placements repeat as they were without checks. Insert placements
// are checked against the track and the slots as a fresh insert would be.
TEST(RowBehaviors, RunAgainOfAPluginChecksWhereItWouldGo) {
    Place place;
    // Only SYN is in the catalog, tagged Instrument, so only it is known as an instrument. FX and
    // UNLISTED are not listed.
    place.lookup =
        CatalogLookup(Catalog{.plugins = {Plugin::make("SYN", "Piano", "Maker", {"Instrument"}, PluginFormat::vst3)}});
    // Wraps a plugin uid in a run-again row; leaving out the placement lets the default target
    // decide.
    const auto plugin = [](std::string uid, std::optional<PluginPlacement> placement = std::nullopt) {
        return again(ItemRef::plugin(std::move(uid)), placement);
    };
    using P = PluginPlacement;
    // afterLast in O-O----- lands on slot 4, one past the plugin in slot 3, even when firstGap()
    // facts set the default. An explicit firstGap, and no placement under that default, land on
    // slot 2. With the last plugin in slot 8, nothing lies after it.
    expectBehaviours(
        place,
        {
            {"processing audio repeats as it was", again(ItemRef::plugin("FX"), std::nullopt, true), gated(scene()),
             "↩ \"Run again\" = runAgain plg:FX"},
            {"an instrument off an instrument track", plugin("SYN", P::ifEmpty(0)), gated(scene()),
             "disabled: Select an instrument track"},
            {"an instrument on an instrument track", plugin("SYN", P::ifEmpty(0)), instrumentTrack(scene("--", '-')),
             "↩ \"Insert into Bass · instrument slot\" = runAgain plg:SYN"},
            {"no track", plugin("FX", P::ifEmpty(3)), gated(scene()), "disabled: No track selected"},
            {"its slot is free", plugin("FX", P::ifEmpty(3)), scene("OO------"),
             "↩ \"Insert into Bass · slot 3\" = runAgain plg:FX"},
            {"its slot is unknown", plugin("FX", P::ifEmpty(3)), scene("........"),
             "↩ \"Insert into Bass · slot 3\" = runAgain plg:FX"},
            {"its slot is taken", plugin("FX", P::ifEmpty(4)), scene("OOOO----"), "disabled: Slot 4 is occupied"},
            {"the instrument slot is taken", plugin("UNLISTED", P::ifEmpty(0)), scene("----", 'O'),
             "disabled: The instrument slot is occupied"},
            {"a replacement repeats as it was", plugin("FX", P::replace(2)), scene("OO------"),
             "↩ \"Run again\" = runAgain plg:FX"},
            {"after the last", plugin("FX", P::afterLast()), firstGap(scene("O-O-----")),
             "↩ \"Insert into Bass · slot 4\" = runAgain plg:FX"},
            {"the first gap", plugin("FX", P::firstGap()), scene("O-O-----"),
             "↩ \"Insert into Bass · slot 2\" = runAgain plg:FX"},
            {"no placement: the default target", plugin("FX"), firstGap(scene("O-O-----")),
             "↩ \"Insert into Bass · slot 2\" = runAgain plg:FX"},
            {"no room after the last", plugin("FX", P::afterLast()), scene("-------O"),
             "unavailable: No free slot after the last plug-in"},
        });
}

// Unlike the picker, a chain missing from the facts reads as no longer existing. An ifEmpty into
// slot 0 reports Slot 0 rather than the instrument slot. Replace and firstGap placements repeat
// unchecked, even on a full track.
TEST(RowBehaviors, RunAgainOfAChainChecksThatItStillFits) {
    const std::vector<std::string> three = {"A", "B", "C"};
    // With no placement the chain goes after the last plugin. In OOOOOO-- that leaves slots 7 and
    // 8 for three uids, so 1 more free slot is needed. With every slot unknown, the label says
    // after the last plug-in instead of a slot number.
    const auto chain = [](std::optional<PluginPlacement> placement = std::nullopt) {
        return again(ItemRef::chain(chainID), placement);
    };
    using P = PluginPlacement;
    // Plain run-again text, used by the placements that repeat unchanged.
    const std::string base = "↩ \"Run again\" = runAgain " + chainRef;
    expectBehaviours(
        Place{},
        {
            {"no track", chain(), gated(withChain(scene(), three)), "disabled: No track selected"},
            {"a deleted chain", chain(), scene(), "disabled: This chain no longer exists"},
            {"an empty chain", chain(), withChain(scene(), {}), "disabled: This chain is empty"},
            {"into a free slot", chain(P::ifEmpty(3)), withChain(scene("OO------"), three),
             "↩ \"Insert into Bass · slot 3\" = runAgain " + chainRef},
            {"into a taken slot", chain(P::ifEmpty(2)), withChain(scene("OO------"), three),
             "disabled: Slot 2 is occupied"},
            {"into the taken instrument slot", chain(P::ifEmpty(0)), withChain(scene("--", 'O'), three),
             "disabled: Slot 0 is occupied"},
            {"too close to the end", chain(P::ifEmpty(7)), withChain(scene("OO------"), three),
             "disabled: 1 more free slot needed"},
            {"after the last", chain(P::afterLast()), withChain(scene("OO------"), three),
             "↩ \"Insert into Bass · slot 3\" = runAgain " + chainRef},
            {"no placement is after the last", chain(), withChain(scene("OOOOOO--"), three),
             "disabled: 1 more free slot needed"},
            {"unknown slots", chain(), withChain(scene("........"), three),
             "↩ \"Insert into Bass · after the last plug-in\" = runAgain " + chainRef},
            {"a replacement repeats as it was", chain(P::replace(1)), withChain(scene("OOOOOOOO"), three), base},
            {"the first gap repeats as it was", chain(P::firstGap()), withChain(scene("OOOOOOOO"), three), base},
        });
}

}  // namespace
}  // namespace vexmoor
