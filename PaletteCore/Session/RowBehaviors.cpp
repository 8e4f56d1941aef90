/*
 * Decides, for each kind of palette row, what Return and its Option and Shift variants do, the
 * footer label and style of each, and why a row or Return cannot be used. RowBehaviors::behavior
 * dispatches on the row kind to helpers. These check the gates in SessionFacts (track, slot
 * viewer, instrument track, macro recording), then the slot range and the layout's occupancy or
 * capacity, and build execution requests. Run-again rows replay the stored run but repeat the
 * placement checks a fresh insert would get. panelActions lists the actions-panel entries for a
 * row, and the public helpers supply labels, completions and run-count parsing.
 */
#include "PaletteCore/Session/RowBehaviors.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Session/SessionText.hpp"
#include "PaletteCore/Support/Overloaded.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>
#include <charconv>

namespace vexmoor {
namespace {

using Style = FooterHint::Style;
using Target = Settings::PluginTarget;

// Sets Return only; the other keys and both reasons stay empty.
RowBehavior enterOnly(RowOperation operation, std::string label, Style style = Style::normal) {
    return {.enter = KeyBehavior{std::move(operation), std::move(label), style}};
}

// A disabled behaviour carries no keys at all, only the reason.
RowBehavior disabled(std::string reason) { return {.disabledReason = std::move(reason)}; }

// Every palette execution is built here, so the origin always records the query and the facts'
// usage context.
RowOperation execute(const ItemRef& ref, std::optional<PluginPlacement> placement, std::int64_t times,
                     bool processAudio, std::optional<std::string> query, const SessionFacts& facts) {
    return RowOperation::execute({.ref = ref,
                                  .placement = placement,
                                  .times = times,
                                  .processAudio = processAudio,
                                  .origin = ExecutionRequest::Origin::palette(std::move(query), facts.usageContext)});
}

// A single run with no audio processing, carrying the query the item row was found with.
RowOperation executeItem(const ItemRow& item, std::optional<PluginPlacement> placement, const SessionFacts& facts) {
    return execute(item.ref, placement, 1, false, item.query, facts);
}

// A slot row's request carries no query.
RowOperation executeSlotAction(SlotAction action, std::int64_t slot, const SessionFacts& facts) {
    return execute(ItemRef::slot(action, slot), std::nullopt, 1, false, std::nullopt, facts);
}

std::string slotRangeReason(const SessionFacts& facts) { return L("Slots go from 1 to %d", facts.layout.insertCount); }

// Insert slots run from 1 to insertCount inclusive, and slot 0 is not one of them: with 16
// inserts, both 0 and 17 fail.
bool isInsertSlot(std::int64_t slot, const SessionFacts& facts) {
    return slot >= 1 && slot <= facts.layout.insertCount;
}

// "Replace slot 3", or "Replace the instrument" for slot 0.
std::string replaceSlotLabel(std::int64_t slot) {
    return slot != 0 ? L("Replace slot %d", slot) : L("Replace the instrument");
}

// Names the occupying plug-in when the layout knows it, otherwise falls back to the slot wording.
std::string replaceLabel(std::int64_t slot, const SessionFacts& facts) {
    if (const auto occupant = facts.layout.occupant(slot)) return L("Replace %@", occupant->pluginName);
    return replaceSlotLabel(slot);
}

const PluginChain* chainOf(const ItemRef& ref, const SessionFacts& facts) {
    // Returns nullptr when the facts hold no chain for the reference.
    const auto found = facts.chains.find(ref);
    return found == facts.chains.end() ? nullptr : &found->second;
}

std::int64_t uidCount(const PluginChain& chain) { return static_cast<std::int64_t>(chain.uids.size()); }

std::string missingSlotsReason(std::int64_t missing) {
    return L(plural(missing, "%d more free slot needed", "%d more free slots needed"), missing);
}

std::string runTimesText(std::int64_t count) { return L(plural(count, "Run %d time", "Run %d times"), count); }

// --- Inserting -------------------------------------------------------------------

RowBehavior targetBehavior(RowOperation operation, Target placement, const SessionFacts& facts) {
    // The layout resolves the placement rule into a concrete slot, an unknown position or a full
    // track.
    const SlotLayout::Target target = facts.layout.target(placement);
    switch (target.kind) {
        case SlotLayout::Target::Kind::slot:
            return enterOnly(std::move(operation), L("Insert into %@ · slot %d", facts.trackName, target.slotNumber));
        // When the slot cannot be told, the label names the placement rule instead of a number.
        case SlotLayout::Target::Kind::unknown:
            return enterOnly(std::move(operation), placement == Target::afterLast
                                                       ? L("Insert into %@ · after the last plug-in", facts.trackName)
                                                       : L("Insert into %@ · first free slot", facts.trackName));
        case SlotLayout::Target::Kind::full:
            break;
    }
    // A full track gets no keys, only the reason Return cannot act, so callers can still add other
    // keys.
    return {.enterUnavailableReason = placement == Target::afterLast ? L("No free slot after the last plug-in")
                                                                     : L("No free slot on %@", facts.trackName)};
}

RowBehavior placementBehavior(const ItemRow& item, std::int64_t slot, const SessionFacts& facts) {
    // Slot 0 passes as the instrument slot; any other slot outside 1 to insertCount disables the
    // row.
    if (slot != 0 && !isInsertSlot(slot, facts)) return disabled(slotRangeReason(facts));
    // Inserting uses an if-empty placement, so it does not overwrite a plug-in; replacing is a
    // separate, destructive operation.
    const KeyBehavior insert{executeItem(item, PluginPlacement::ifEmpty(slot), facts),
                             RowBehaviors::insertLabel(slot, facts)};
    const RowOperation replace = executeItem(item, PluginPlacement::replace(slot), facts);
    const SlotLayout::Occupancy occupancy = facts.layout.occupancy(slot);
    switch (occupancy.kind) {
        case SlotLayout::Occupancy::Kind::empty:
            return {.enter = insert};
        // With occupancy unknown both are offered: Return inserts and Shift replaces, under a
        // generic slot label.
        case SlotLayout::Occupancy::Kind::unknown:
            return {.enter = insert, .shift = KeyBehavior{replace, replaceSlotLabel(slot), Style::destructive}};
        case SlotLayout::Occupancy::Kind::occupied:
            break;
    }
    // An occupied slot offers only Shift, named after the occupying plug-in; Return is absent.
    return {.shift = KeyBehavior{replace, L("Replace %@", occupancy.state.pluginName), Style::destructive}};
}

RowBehavior replacementBehavior(const ItemRow& item, std::int64_t slot, const SessionFacts& facts) {
    if (slot != 0 && !isInsertSlot(slot, facts)) return disabled(slotRangeReason(facts));
    // Replacing always goes on Return, styled as destructive.
    return enterOnly(executeItem(item, PluginPlacement::replace(slot), facts), replaceLabel(slot, facts),
                     Style::destructive);
}

// After the last plug-in, when the chain fits above it (or it cannot be told).
RowBehavior afterLastChainBehavior(RowOperation operation, const PluginChain& chain, const SessionFacts& facts) {
    // last is the highest occupied slot, when the layout knows it.
    const std::optional<std::int64_t> last = facts.layout.lastOccupied();
    const std::int64_t count = facts.layout.insertCount;
    // With last known and below count, the label names the next slot; otherwise it uses the
    // generic after-last wording.
    std::string label = last && *last < count ? L("Insert into %@ · slot %d", facts.trackName, *last + 1)
                                              : L("Insert into %@ · after the last plug-in", facts.trackName);
    // With 8 inserts, slot 5 as the last occupied one and a chain of 4 plug-ins, only 3 slots are
    // free, so the row is disabled with 1 more free slot needed. With last unknown nothing is
    // checked.
    if (last && count - *last < uidCount(chain)) return disabled(missingSlotsReason(uidCount(chain) - (count - *last)));
    return enterOnly(std::move(operation), std::move(label));
}

// Into slot `slot` and up, when that slot is not taken and enough known
// slots are free.
RowBehavior chainIntoSlotBehavior(RowOperation operation, const PluginChain& chain, std::int64_t slot,
                                  const SessionFacts& facts) {
    // Only a known occupied start slot blocks; unknown occupancy passes.
    if (facts.layout.occupancy(slot).kind == SlotLayout::Occupancy::Kind::occupied)
        return disabled(L("Slot %d is occupied", slot));
    // chainCapacity is asked for as many slots as the chain has plug-ins; no value means the
    // capacity cannot be told, and the insert is let through.
    const auto capacity = facts.layout.chainCapacity(slot, uidCount(chain));
    // A shortfall is reported as the number of slots still needed.
    if (capacity && *capacity < uidCount(chain)) return disabled(missingSlotsReason(uidCount(chain) - *capacity));
    return enterOnly(std::move(operation), RowBehaviors::insertLabel(slot, facts));
}

// --- Item rows ----------------------------------------------------------------------

RowBehavior appBehavior(AppAction action, const SessionFacts& facts) {
    switch (action) {
        // Stopping needs a recording in progress and leads to naming the macro rather than saving
        // it at once; starting needs no recording in progress.
        case AppAction::stopRecording:
            if (!facts.isRecordingMacro) return disabled(L("No macro is being recorded"));
            return enterOnly(RowOperation::nameMacro(), L("Name the macro"));
        case AppAction::startRecording:
            if (facts.isRecordingMacro) return disabled(L("A macro is already being recorded"));
            return enterOnly(RowOperation::startRecording(), L("Start recording"));
        default:
            // Every other app action simply runs.
            return enterOnly(RowOperation::perform(action), L("Run"));
    }
}

RowBehavior effectBehavior(const ItemRow& item, const SessionFacts& facts) {
    // A track gate disables the row before any slot logic.
    if (facts.trackGateReason) return disabled(*facts.trackGateReason);
    const QueryFlavor::Kind flavor = item.flavor.kind;
    // A slot or replacing query takes the slot number from the query, and slot 0 is refused for
    // these plug-ins.
    if (flavor == QueryFlavor::Kind::slot || flavor == QueryFlavor::Kind::replacing) {
        const std::int64_t slot = item.flavor.number;
        if (slot == 0) return disabled(slotRangeReason(facts));
        return flavor == QueryFlavor::Kind::replacing ? replacementBehavior(item, slot, facts)
                                                      : placementBehavior(item, slot, facts);
    }
    // Otherwise Return inserts at the default target; on a full track Return becomes unavailable,
    // while Option still opens the slot picker.
    RowBehavior behavior = targetBehavior(executeItem(item, std::nullopt, facts), facts.defaultTarget, facts);
    behavior.option = KeyBehavior{RowOperation::openSlotPicker({item}), L("Choose slot")};
    // Option-Shift processes the selected audio instead of inserting, only where the facts allow
    // it for this reference.
    if (facts.canProcessAudio(item.ref))
        behavior.optionShift =
            KeyBehavior{execute(item.ref, std::nullopt, 1, true, item.query, facts), L("Process selected audio")};
    return behavior;
}

RowBehavior chainBehavior(const ItemRow& item, const SessionFacts& facts) {
    if (facts.trackGateReason) return disabled(*facts.trackGateReason);
    // The chain must still exist in the facts and hold at least one plug-in.
    const PluginChain* chain = chainOf(item.ref, facts);
    if (!chain) return disabled(L("This chain no longer exists"));
    if (chain->uids.empty()) return disabled(L("This chain is empty"));
    // By default a chain is inserted after the last plug-in.
    RowBehavior behavior =
        afterLastChainBehavior(executeItem(item, PluginPlacement::afterLast(), facts), *chain, facts);
    // The first-slot picker is offered only when Return itself can insert.
    if (behavior.enter) behavior.option = KeyBehavior{RowOperation::openSlotPicker({item}), L("Choose first slot")};
    return behavior;
}

RowBehavior itemBehavior(const ItemRow& item, const SessionFacts& facts) {
    using Case = SearchItem::Kind::Case;
    const Case kind = item.kind.tag();
    // Commands and user macros are the only kinds that repeat; a times query on any other kind is
    // refused.
    const bool repeats = kind == Case::command || kind == Case::userMacro;
    if (item.flavor.kind == QueryFlavor::Kind::times && !repeats)
        return disabled(L("Only commands and macros can repeat"));
    if (repeats) {
        // Without a times query the count is 1. A count below 2 is labelled Run, and times 3 gives
        // Run 3 times.
        const std::int64_t count = item.flavor.kind == QueryFlavor::Kind::times ? item.flavor.number : 1;
        return enterOnly(execute(item.ref, std::nullopt, count, false, item.query, facts),
                         count < 2 ? L("Run") : runTimesText(count));
    }
    switch (kind) {
        case Case::plugin:
            // Plug-ins that are not instruments follow the effect rules.
            if (!item.kind.as<SearchItem::Kind::PluginCase>()->isInstrument) return effectBehavior(item, facts);
            // The instrument-track check comes before the track gate, so its reason wins when both
            // apply.
            if (!facts.isInstrumentTrack) return disabled(L("Select an instrument track"));
            if (facts.trackGateReason) return disabled(*facts.trackGateReason);
            // A replacing query replaces the slot its number gives; otherwise the instrument goes
            // into slot 0.
            if (item.flavor.kind == QueryFlavor::Kind::replacing)
                return replacementBehavior(item, item.flavor.number, facts);
            return placementBehavior(item, 0, facts);
        case Case::chain:
            return chainBehavior(item, facts);
        case Case::app:
            return appBehavior(item.kind.as<SearchItem::Kind::AppCase>()->action, facts);
        default:
            // Other item kinds get no keys.
            return RowBehavior::none();
    }
}

// --- Slot rows ------------------------------------------------------------------------

RowBehavior pickerBehavior(std::int64_t slot, const PickerTarget& target, const SessionFacts& facts) {
    // In the slot picker, slot 0 and below are refused; plug-ins then follow the ordinary
    // placement rules for the chosen slot.
    if (facts.trackGateReason) return disabled(*facts.trackGateReason);
    if (slot < 1) return disabled(L("Only instruments go into the instrument slot"));
    if (target.item.kind.tag() != SearchItem::Kind::Case::chain) return placementBehavior(target.item, slot, facts);
    const PluginChain* chain = chainOf(target.item.ref, facts);
    // A chain missing from the facts is reported as empty here.
    if (!chain || chain->uids.empty()) return disabled(L("This chain is empty"));
    // A chain is inserted from the chosen slot upward with an if-empty placement.
    return chainIntoSlotBehavior(executeItem(target.item, PluginPlacement::ifEmpty(slot), facts), *chain, slot, facts);
}

RowBehavior managerBehavior(std::int64_t slot, const SessionFacts& facts) {
    if (facts.trackGateReason) return disabled(*facts.trackGateReason);
    // A slot known to be empty opens a plug-in search aimed at it; for slot 0 the label asks for
    // an instrument.
    if (facts.layout.isKnownEmpty(slot))
        return enterOnly(RowOperation::openPluginSearch(QueryFlavor::slot(slot)),
                         slot != 0 ? L("Choose a plug-in for slot %d", slot) : L("Choose an instrument"));
    // Any slot not known to be empty, including one whose occupancy is unknown, can be replaced
    // with Shift.
    RowBehavior behavior{.shift = KeyBehavior{RowOperation::openPluginSearch(QueryFlavor::replacing(slot)),
                                              replaceLabel(slot, facts), Style::destructive}};
    // The slot viewer gate leaves Return unavailable with its reason; otherwise Return toggles the
    // slot's editor.
    if (facts.slotViewerGateReason)
        behavior.enterUnavailableReason = facts.slotViewerGateReason;
    else
        behavior.enter =
            KeyBehavior{executeSlotAction(SlotAction::toggleEditor, slot, facts), L("Open or close the editor")};
    return behavior;
}

RowBehavior slotCommandBehavior(SlotAction action, std::int64_t slot, const SessionFacts& facts) {
    // The order of checks decides which reason shows: slot range, then the viewer gate (which
    // clearing skips), then the track gate, then known emptiness.
    if (!isInsertSlot(slot, facts)) return disabled(slotRangeReason(facts));
    if (action != SlotAction::clear && facts.slotViewerGateReason) return disabled(*facts.slotViewerGateReason);
    if (facts.trackGateReason) return disabled(*facts.trackGateReason);
    if (facts.layout.isKnownEmpty(slot)) return disabled(L("Slot %d is empty", slot));
    // Clearing is the only destructive slot command.
    return enterOnly(executeSlotAction(action, slot, facts), RowBehaviors::slotCommandTitle(action, slot, facts),
                     action == SlotAction::clear ? Style::destructive : Style::normal);
}

// --- Run again -------------------------------------------------------------------------

RowBehavior pluginRunAgainBehavior(const LastRun& lastRun, const std::string& uid, const SessionFacts& facts,
                                   const CatalogLookup& lookup) {
    // base is the plain replay, used where no placement check applies.
    const RowBehavior base = enterOnly(RowOperation::runAgain(lastRun), L("Run again"));
    const ExecutionRequest& request = lastRun.request;
    // Processing audio places no plug-in, so it replays without track or slot checks.
    if (request.processAudio) return base;
    const auto plugin = lookup.plugins.find(uid);
    // An instrument, judged from the catalog lookup, needs an instrument track; a uid the lookup
    // lacks skips this check.
    if (plugin != lookup.plugins.end() && plugin->second.isInstrument() && !facts.isInstrumentTrack)
        return disabled(L("Select an instrument track"));
    if (facts.trackGateReason) return disabled(*facts.trackGateReason);
    // No recorded placement means the current default target, resolved afresh.
    if (!request.placement) return targetBehavior(RowOperation::runAgain(lastRun), facts.defaultTarget, facts);
    const PluginPlacement& placement = *request.placement;
    switch (placement.kind) {
        case PluginPlacement::Kind::ifEmpty: {
            const std::int64_t slot = placement.slotNumber;
            // An if-empty run is refused when that slot is now known to be occupied.
            if (facts.layout.occupancy(slot).kind == SlotLayout::Occupancy::Kind::occupied)
                return disabled(slot != 0 ? L("Slot %d is occupied", slot) : L("The instrument slot is occupied"));
            return enterOnly(RowOperation::runAgain(lastRun), RowBehaviors::insertLabel(slot, facts));
        }
        case PluginPlacement::Kind::replace:
            // A replacement replays without slot checks.
            return base;
        case PluginPlacement::Kind::afterLast:
            return targetBehavior(RowOperation::runAgain(lastRun), Target::afterLast, facts);
        case PluginPlacement::Kind::firstGap:
            return targetBehavior(RowOperation::runAgain(lastRun), Target::firstGap, facts);
    }
    // Reached only for a placement kind outside the enumerators.
    return base;
}

RowBehavior chainRunAgainBehavior(const LastRun& lastRun, const SessionFacts& facts) {
    const RowBehavior base = enterOnly(RowOperation::runAgain(lastRun), L("Run again"));
    if (facts.trackGateReason) return disabled(*facts.trackGateReason);
    const PluginChain* chain = chainOf(lastRun.request.ref, facts);
    if (!chain) return disabled(L("This chain no longer exists"));
    if (chain->uids.empty()) return disabled(L("This chain is empty"));
    const auto& placement = lastRun.request.placement;
    // A chain with no placement or an after-last placement is held to the after-last capacity
    // rule.
    if (!placement || placement->kind == PluginPlacement::Kind::afterLast)
        return afterLastChainBehavior(RowOperation::runAgain(lastRun), *chain, facts);
    // An if-empty chain run is checked from its recorded first slot; other placements replay
    // unchecked.
    if (placement->kind == PluginPlacement::Kind::ifEmpty)
        return chainIntoSlotBehavior(RowOperation::runAgain(lastRun), *chain, placement->slotNumber, facts);
    return base;
}

RowBehavior runAgainBehavior(const LastRun& lastRun, const SessionFacts& facts, const CatalogLookup& lookup) {
    const ItemRef& ref = lastRun.request.ref;
    if (const auto* slot = ref.as<ItemRef::SlotRef>()) {
        // A slot command keeps the slot checks and label and only swaps Return's operation, so
        // Return replays the stored run.
        RowBehavior behavior = slotCommandBehavior(slot->action, slot->index, facts);
        if (behavior.enter) behavior.enter->operation = RowOperation::runAgain(lastRun);
        return behavior;
    }
    if (const auto* plugin = ref.as<ItemRef::PluginRef>())
        return pluginRunAgainBehavior(lastRun, plugin->uid, facts, lookup);
    // Any other reference kind replays without checks.
    if (ref.kind() == ItemRef::Kind::chain) return chainRunAgainBehavior(lastRun, facts);
    return enterOnly(RowOperation::runAgain(lastRun), L("Run again"));
}

// --- Other rows -----------------------------------------------------------------------

RowBehavior warningBehavior(ConnectionState state) {
    switch (state) {
        // Three cases offer a fix on Return; the remaining states, connected included, show only
        // the hint as the reason Return is unavailable.
        case ConnectionState::scriptNotInstalled:
            return enterOnly(RowOperation::fix(WarningFix::openSetup), L("Open setup"));
        case ConnectionState::waitingForScript:
        case ConnectionState::notResponding:
            return enterOnly(RowOperation::fix(WarningFix::ping), L("Check again"));
        case ConnectionState::scriptOutdated:
            return enterOnly(RowOperation::fix(WarningFix::regenerate), L("Regenerate and install the script"));
        case ConnectionState::cubaseNotRunning:
        case ConnectionState::multipleInstances:
        case ConnectionState::connected:
            break;
    }
    return {.enterUnavailableReason = SessionText::warningHint(state)};
}

// The first `count` characters (grapheme clusters) of a text.
std::string_view leadingCharacters(std::string_view text, std::size_t count) {
    unicode::GraphemeCursor cursor(text);
    unicode::Grapheme character;
    std::size_t end = 0;
    // end moves to the byte just past each grapheme read, so a shorter text is returned whole and
    // a count of 0 gives an empty view.
    for (std::size_t i = 0; i < count && cursor.next(character); ++i)
        end = character.byteOffset + character.text.size();
    return text.substr(0, end);
}

RowBehavior slashBehavior(const SlashCommandSpec& spec, const SessionFacts& facts) {
    // A spec without a command needs a number typed after it; the message quotes the token's first
    // two characters.
    if (!spec.command) return disabled(L("Type a number after %@", leadingCharacters(spec.token, 2)));
    // Slash commands bound to an app action behave like that action's item row.
    if (const auto action = spec.command->appAction()) return appBehavior(*action, facts);
    // Other commands complete the query to the token plus a space.
    return enterOnly(RowOperation::setQuery(spec.token + " "), L("Complete"));
}

// The reference a panel row's favorite entry toggles.
std::optional<ItemRef> favoriteRef(const RowModel& row) {
    // Item rows toggle their own reference; run-again rows toggle the run's reference unless it is
    // a slot.
    if (const ItemRow* item = row.kind.itemRow()) return item->ref;
    if (const auto* again = row.kind.as<RowKind::RunAgainCase>())
        if (again->lastRun.request.ref.kind() != ItemRef::Kind::slot) return again->lastRun.request.ref;
    return std::nullopt;
}

RowBehavior panelBehavior(PanelAction action, const SessionFacts& facts, const BehaviorContext& context) {
    // Panel rows act only while the actions panel is open; the panel holds the row it was opened
    // on.
    const auto* panel = context.mode.as<SessionMode::ActionsCase>();
    if (!panel) return RowBehavior::none();
    // Only inserting into a slot is gated by the track.
    if (action == PanelAction::insertIntoSlot && facts.trackGateReason) return disabled(*facts.trackGateReason);
    const auto ref = favoriteRef(panel->row);
    const auto& favorites = context.library.favorites;
    // Whether the reference is already a favorite, and whether the row is a chain, choose the
    // title's wording.
    const bool isFavorite = ref && std::find(favorites.begin(), favorites.end(), *ref) != favorites.end();
    const ItemRow* item = panel->row.kind.itemRow();
    const bool isChain = item && item->kind.tag() == SearchItem::Kind::Case::chain;
    return enterOnly(RowOperation::panel(action), SessionText::panelTitle(action, isFavorite, isChain),
                     action == PanelAction::slotClear ? Style::destructive : Style::normal);
}

std::string_view trimmedQuery(std::string_view query) { return unicode::trimmedHorizontalWhitespace(query); }

RowBehavior entryBehavior(const BehaviorContext& context) {
    // The query is trimmed of horizontal whitespace before any check.
    const std::string_view text = trimmedQuery(context.query);
    if (const auto* input = context.mode.as<SessionMode::InputCase>()) {
        const InputPurpose& purpose = input->purpose;
        // Alias input needs any non-empty text; every other input purpose needs a run count from 1
        // to 99.
        if (purpose.kind == InputPurpose::Kind::alias) {
            if (text.empty()) return disabled(L("Type an alias"));
            return enterOnly(RowOperation::submitInput(purpose), L("Add the alias"));
        }
        const auto count = RowBehaviors::runCount(text);
        if (!count) return disabled(L("Type a number from 1 to 99"));
        return enterOnly(RowOperation::submitInput(purpose), runTimesText(*count));
    }
    // Naming mode saves the macro under the trimmed text.
    if (context.mode.kind() == SessionMode::Kind::naming) {
        if (text.empty()) return disabled(L("Type a name for the macro"));
        return enterOnly(RowOperation::saveMacro(std::string(text)), L("Save the macro"));
    }
    return RowBehavior::none();
}

}  // namespace

RowBehavior RowBehaviors::behavior(const RowModel& row, const SessionFacts& facts, const BehaviorContext& context) {
    return std::visit(
        Overloaded{
            [&](const RowKind::ItemCase& c) { return itemBehavior(c.item, facts); },
            [&](const RowKind::RunAgainCase& c) { return runAgainBehavior(c.lastRun, facts, context.lookup); },
            [&](const RowKind::WarningCase& c) { return warningBehavior(c.state); },
            [&](const RowKind::SlashCommandCase& c) { return slashBehavior(c.spec, facts); },
            [&](const RowKind::CategoryCase& c) {
                return enterOnly(RowOperation::setQuery(categoryCompletion(c.name, context.query)), L("Complete"));
            },
            [&](const RowKind::SlotCase& c) {
                // The same slot row acts as a picker target inside the slot picker and as a
                // manager entry elsewhere.
                if (const auto* picker = context.mode.as<SessionMode::SlotPickerCase>())
                    return pickerBehavior(c.slot, picker->target, facts);
                return managerBehavior(c.slot, facts);
            },
            [&](const RowKind::ClearSlotCase& c) { return slotCommandBehavior(SlotAction::clear, c.slot, facts); },
            [&](const RowKind::SlotCommandCase& c) { return slotCommandBehavior(c.action, c.slot, facts); },
            [&](const RowKind::PanelActionCase& c) { return panelBehavior(c.action, facts, context); },
            [&](const RowKind::EntryCase&) { return entryBehavior(context); },
            [&](const RowKind::FreeStrokeCase&) { return RowBehavior::none(); },
            [&](const RowKind::MessageCase&) { return RowBehavior::none(); },
        },
        row.kind.value());
}

std::vector<PanelAction> RowBehaviors::panelActions(const RowModel& row, const SessionFacts& facts,
                                                    const BehaviorContext& context) {
    using enum PanelAction;
    using Case = SearchItem::Kind::Case;
    // Item rows get a fixed list per kind; app items get none.
    if (const ItemRow* item = row.kind.itemRow()) {
        switch (item->kind.tag()) {
            case Case::command:
                return {runTimes, addAlias, copy, hide, favorite};
            case Case::plugin:
                if (item->kind.as<SearchItem::Kind::PluginCase>()->isInstrument)
                    return {favorite, addAlias, copy, hide};
                // Effect plug-ins gain audio processing only when the facts allow it for the
                // reference.
                if (facts.canProcessAudio(item->ref))
                    return {insertIntoSlot, processAudio, favorite, addAlias, copy, hide};
                return {insertIntoSlot, favorite, addAlias, copy, hide};
            case Case::userMacro:
                return {edit, runTimes, favorite, addAlias, copy, hide};
            case Case::chain:
                return {insertIntoSlot, edit, favorite, copy};
            case Case::app:
                return {};
        }
    }
    // Slot rows get slot actions only while listing the slot manager, seen through an open actions
    // panel to the mode beneath, and only for slots not known to be empty.
    const auto* slot = row.kind.as<RowKind::SlotCase>();
    if (slot && listingMode(context.mode, context.stackTop).kind() == SessionMode::Kind::slotManager &&
        !facts.layout.isKnownEmpty(slot->slot)) {
        // The viewer gate leaves clearing as the only slot action.
        if (facts.slotViewerGateReason) return {slotClear};
        return {slotEditor, slotBypass, slotOn, slotClear};
    }
    return {};
}

std::string RowBehaviors::categoryCompletion(std::string_view name, std::string_view query) {
    // The first character of the trimmed query becomes the prefix, or "/" when the query is empty:
    // for query "/c" and name "Reverb" the result is "/c Reverb " with a trailing space.
    const std::string_view prefix = unicode::firstCharacter(trimmedQuery(query));
    std::string completion(prefix.empty() ? std::string_view("/") : prefix);
    completion.append("c ").append(name).append(" ");
    return completion;
}

std::string RowBehaviors::insertLabel(std::int64_t slot, const SessionFacts& facts) {
    // Slot 0 is the instrument slot and gets its own wording.
    if (slot != 0) return L("Insert into %@ · slot %d", facts.trackName, slot);
    return L("Insert into %@ · instrument slot", facts.trackName);
}

std::string RowBehaviors::slotCommandTitle(SlotAction action, std::int64_t slot, const SessionFacts& facts) {
    // The occupant's name is added in parentheses when the layout knows it.
    const auto occupant = facts.layout.occupant(slot);
    switch (action) {
        case SlotAction::toggleBypass:
            return occupant ? L("Bypass slot %d (%@)", slot, occupant->pluginName) : L("Bypass slot %d", slot);
        case SlotAction::toggleOn:
            return occupant ? L("Activate slot %d (%@)", slot, occupant->pluginName) : L("Activate slot %d", slot);
        case SlotAction::toggleEditor:
            return occupant ? L("Open the editor of slot %d (%@)", slot, occupant->pluginName)
                            : L("Open the editor of slot %d", slot);
        case SlotAction::clear:
            return occupant ? L("Clear slot %d (%@)", slot, occupant->pluginName) : L("Clear slot %d", slot);
    }
    // Reached only for an action outside the enumerators.
    return {};
}

std::optional<std::int64_t> RowBehaviors::runCount(std::string_view text) {
    std::string_view digits = text;
    // One leading sign is allowed and the rest must be ASCII digits, so surrounding spaces are
    // refused and callers trim first.
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    // from_chars fails on values too large for 64 bits, which also yields no count.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc()) return std::nullopt;
    if (negative) value = -value;
    // Only 1 to 99 pass: "+12" gives 12, while "0", "-5" and "100" give nothing.
    if (value < 1 || value > 99) return std::nullopt;
    return value;
}

const SessionMode& RowBehaviors::listingMode(const SessionMode& mode, const SessionMode* stackTop) {
    // While the actions panel is open over another mode, the mode beneath is reported; with no
    // stack top the current mode is returned.
    if (mode.kind() == SessionMode::Kind::actions && stackTop) return *stackTop;
    return mode;
}

}  // namespace vexmoor
