/*
 * Renders row behaviours as one line of text and builds the session facts, items and rows that
 * behaviour tests pass to RowBehaviors::behavior. summary walks the four key behaviours in a fixed
 * order and renders each operation through operationText, which uses placementText and flavorText
 * for nested values. scene builds the facts for the track "Bass". Each small modifier after it
 * takes the facts by value and returns a changed copy, so calls nest, as in
 * gated(firstGap(scene("O-"))). Place holds the session's side of the context, and behave chains
 * context, behavior and summary into the one string that tables compare.
 */
#pragma once

#include "PaletteCore/Session/RowBehaviors.hpp"
#include "PaletteCore/Support/EnumNames.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// A row behaviour as one line, so tables can state it whole:
//   ↩ "Insert into Bass · slot 3" = execute plg:FX ifEmpty(3) | ⇧ "Replace slot 3"! = execute plg:FX replace(3)
// "!" marks a destructive key, "~" a disabled one. Reasons follow as
// "disabled: …" and "unavailable: …". RowBehavior::none() is "".
namespace vexmoor::testing {

// Only ifEmpty and replace carry a slot number in the text; afterLast and firstGap print as bare
// words.
inline std::string placementText(const PluginPlacement& placement) {
    switch (placement.kind) {
        case PluginPlacement::Kind::afterLast:
            return "afterLast";
        case PluginPlacement::Kind::firstGap:
            return "firstGap";
        case PluginPlacement::Kind::ifEmpty:
            return "ifEmpty(" + std::to_string(placement.slotNumber) + ")";
        case PluginPlacement::Kind::replace:
            return "replace(" + std::to_string(placement.slotNumber) + ")";
    }
    // Reached only when the kind matches none of the cases above, so a bad value shows as "?"
    // rather than as an empty string.
    return "?";
}

// Only plain carries no number; the other three print it in brackets, for example times(4).
inline std::string flavorText(const QueryFlavor& flavor) {
    switch (flavor.kind) {
        case QueryFlavor::Kind::plain:
            return "plain";
        case QueryFlavor::Kind::times:
            return "times(" + std::to_string(flavor.number) + ")";
        case QueryFlavor::Kind::slot:
            return "slot(" + std::to_string(flavor.number) + ")";
        case QueryFlavor::Kind::replacing:
            return "replacing(" + std::to_string(flavor.number) + ")";
    }
    return "?";
}

// Each as<> gives a pointer only for the case the operation holds, so the first match returns. An
// operation no branch knows ends in "?".
inline std::string operationText(const RowOperation& operation) {
    using O = RowOperation;
    if (const auto* c = operation.as<O::ExecuteCase>()) {
        const ExecutionRequest& r = c->request;
        std::string text = "execute " + r.ref.storageKey();
        // The placement appears only when the request has one, so an insertion left to the default
        // target prints none.
        if (r.placement) text += " " + placementText(*r.placement);
        // A single run is the usual case and is left out; times 3 adds " x3". For ref plg:FX,
        // replace(3), times 1 and no audio the text is "execute plg:FX replace(3)".
        if (r.times != 1) text += " x" + std::to_string(r.times);
        if (r.processAudio) text += " audio";
        return text;
    }
    // Only the stored request's ref is shown; its placement, times and title are not.
    if (const auto* c = operation.as<O::RunAgainCase>()) return "runAgain " + c->lastRun.request.ref.storageKey();
    if (const auto* c = operation.as<O::PerformCase>()) return "perform " + std::string(toString(c->action));
    if (operation.as<O::StartRecordingCase>()) return "startRecording";
    if (operation.as<O::NameMacroCase>()) return "nameMacro";
    if (const auto* c = operation.as<O::SaveMacroCase>()) return "saveMacro(" + c->name + ")";
    // A fix value outside the three cases leaves the switch, fails every later as<> and ends in
    // "?".
    if (const auto* c = operation.as<O::FixCase>()) {
        switch (c->fix) {
            case WarningFix::openSetup:
                return "fix openSetup";
            case WarningFix::regenerate:
                return "fix regenerate";
            case WarningFix::ping:
                return "fix ping";
        }
    }
    if (const auto* c = operation.as<O::SetQueryCase>()) return "setQuery(" + c->text + ")";
    if (const auto* c = operation.as<O::OpenSlotPickerCase>())
        return "openSlotPicker " + c->target.item.ref.storageKey();
    if (const auto* c = operation.as<O::OpenPluginSearchCase>()) return "openPluginSearch " + flavorText(c->flavor);
    if (const auto* c = operation.as<O::PanelCase>()) return "panel " + std::string(toString(c->action));
    if (const auto* c = operation.as<O::SubmitInputCase>())
        return c->purpose.kind == InputPurpose::Kind::times ? "submitInput times" : "submitInput alias";
    return "?";
}

// Absent keys add nothing, so a behaviour with no keys and no reasons gives "". The disabled
// reason always comes before the unavailable one.
inline std::string summary(const RowBehavior& behavior) {
    std::string text;
    // The separator goes only between parts, never before the first.
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : " | ") + part; };
    const auto key = [&](const char* keys, const std::optional<KeyBehavior>& k) {
        if (!k) return;
        // Destructive gets "!", disabled gets "~", and every other style gets no mark.
        const char* mark = k->style == FooterHint::Style::destructive ? "!"
                           : k->style == FooterHint::Style::disabled  ? "~"
                                                                      : "";
        add(std::string(keys) + " \"" + k->label + "\"" + mark + " = " + operationText(k->operation));
    };
    key("↩", behavior.enter);
    key("⌥", behavior.option);
    key("⇧", behavior.shift);
    key("⌥⇧", behavior.optionShift);
    if (behavior.disabledReason) add("disabled: " + *behavior.disabledReason);
    if (behavior.enterUnavailableReason) add("unavailable: " + *behavior.enterUnavailableReason);
    return text;
}

}  // namespace vexmoor::testing

namespace vexmoor::testing {

// Facts of an audio track "Bass" whose insert slots are given one character
// each: 'O' occupied by "P<slot>", '-' known empty, '.' unknown. The
// instrument slot 0 is given the same way, occupied by "Synth".
inline SessionFacts scene(std::string_view inserts = "--------", char instrument = '.') {
    // Slot 0 is the instrument and inserts count from 1. A '.' adds no SlotState at all, which is
    // how a slot is left unknown. For example, scene("O-") gives slot 1 holding "P1" by "Vendor",
    // slot 2 known empty, and no entry for slot 0.
    std::vector<SlotState> slots;
    const auto add = [&](std::int64_t index, char c, std::string name) {
        if (c == 'O') slots.push_back({.index = index, .pluginName = std::move(name), .vendor = "Vendor"});
        if (c == '-') slots.push_back({.index = index});
    };
    add(0, instrument, "Synth");
    for (std::size_t i = 0; i < inserts.size(); ++i) {
        const auto slot = static_cast<std::int64_t>(i + 1);
        add(slot, inserts[i], "P" + std::to_string(slot));
    }
    // The slot count is the length of the inserts string, so "--------" gives eight slots. The
    // process set starts empty, so no plug-in counts as a process command until processing()
    // replaces it.
    return {.layout = SlotLayout(slots, static_cast<std::int64_t>(inserts.size())),
            .trackName = "Bass",
            .processPluginUIDs = std::make_shared<const std::unordered_set<std::string>>()};
}

// Sets a gate reason on the track. The default reason text is what tables see in "disabled:"
// parts.
inline SessionFacts gated(SessionFacts facts, std::string reason = "No track selected") {
    facts.trackGateReason = std::move(reason);
    return facts;
}
// Makes firstGap the default plug-in target instead of the facts' own default.
inline SessionFacts firstGap(SessionFacts facts) {
    facts.defaultTarget = Settings::PluginTarget::firstGap;
    return facts;
}
inline SessionFacts instrumentTrack(SessionFacts facts) {
    facts.isInstrumentTrack = true;
    return facts;
}
// Sets a slot-viewer gate reason, which tables see in their "disabled:" or "unavailable:" parts.
inline SessionFacts noSlotViewers(SessionFacts facts) {
    facts.slotViewerGateReason = "Needs a script with slot viewers";
    return facts;
}
inline SessionFacts recording(SessionFacts facts) {
    facts.isRecordingMacro = true;
    return facts;
}
// Audio selected, and these uids offered as process commands.
inline SessionFacts processing(SessionFacts facts, bool audioSelected, std::unordered_set<std::string> uids) {
    // Selection and process set are replaced together. Passing false with uids keeps the uids but
    // reports no audio selection.
    facts.hasAudioSelection = audioSelected;
    facts.processPluginUIDs = std::make_shared<const std::unordered_set<std::string>>(std::move(uids));
    return facts;
}

// The operator* means parse must succeed. These fixed ids give chain and macro rows refs that are
// the same across calls.
inline const UUID chainID = *UUID::parse("0C0C0C0C-0000-4000-8000-000000000001");
inline const UUID macroID = *UUID::parse("0A0A0A0A-0000-4000-8000-000000000002");

inline SessionFacts withChain(SessionFacts facts, std::vector<std::string> uids) {
    // The chain is keyed by the same ItemRef::chain(chainID) that chainItem uses, so the chain's
    // uids are found for that row.
    facts.chains[ItemRef::chain(chainID)] = PluginChain{.id = chainID, .name = "Vocal", .uids = std::move(uids)};
    return facts;
}

// Each item builder fills only the fields its kind needs, with fixed titles and queries the tables
// can match.
inline ItemRow commandItem(QueryFlavor flavor = QueryFlavor::plain()) {
    return {.ref = ItemRef::command("Edit", "Undo"),
            .kind = SearchItem::Kind::command(CommandKind::command),
            .title = "Undo",
            .category = "Edit",
            .flavor = flavor,
            .query = "und"};
}
inline ItemRow macroItem(QueryFlavor flavor = QueryFlavor::plain()) {
    return {.ref = ItemRef::macro(macroID), .kind = SearchItem::Kind::userMacro(), .title = "Tidy", .flavor = flavor};
}
// The uid parameter lets a test name a plug-in that processing() has, or has not, listed as a
// process command.
inline ItemRow effectItem(QueryFlavor flavor = QueryFlavor::plain(), std::string uid = "FX") {
    return {.ref = ItemRef::plugin(std::move(uid)),
            .kind = SearchItem::Kind::plugin(false),
            .title = "Reverb",
            .flavor = flavor,
            .query = "rev"};
}
inline ItemRow instrumentItem(QueryFlavor flavor = QueryFlavor::plain()) {
    return {.ref = ItemRef::plugin("SYN"), .kind = SearchItem::Kind::plugin(true), .title = "Piano", .flavor = flavor};
}
inline ItemRow chainItem(QueryFlavor flavor = QueryFlavor::plain()) {
    return {.ref = ItemRef::chain(chainID), .kind = SearchItem::Kind::chain(), .title = "Vocal", .flavor = flavor};
}
inline ItemRow appItem(AppAction action, QueryFlavor flavor = QueryFlavor::plain()) {
    return {.ref = ItemRef::app(action), .kind = SearchItem::Kind::app(action), .title = "App", .flavor = flavor};
}

// The row id is the ref's storage key, the same form the session tests use to find rows.
inline RowModel rowOf(ItemRow item) {
    std::string id = item.ref.storageKey();
    return {.id = std::move(id), .kind = RowKind::item(std::move(item))};
}
// Rows of kinds other than item get the fixed id "row".
inline RowModel rowOf(RowKind kind) { return {.id = "row", .kind = std::move(kind)}; }

// The session's side of a behaviour, plain search unless changed.
struct Place {
    SessionMode mode;
    // Empty means nothing is stacked under the current mode.
    std::optional<SessionMode> stackTop;
    std::string query;
    Library library;
    CatalogLookup lookup;

    // stackTop points into this Place's own optional, so the context is valid only while this
    // Place lives and that field is unchanged.
    BehaviorContext context() const {
        return {.mode = mode,
                .stackTop = stackTop ? &*stackTop : nullptr,
                .query = query,
                .library = library,
                .lookup = lookup};
    }
    // The context is a temporary that lives only for this full expression, which is enough because
    // summary returns a string.
    std::string behave(const RowModel& row, const SessionFacts& facts) const {
        return summary(RowBehaviors::behavior(row, facts, context()));
    }
};

}  // namespace vexmoor::testing

namespace vexmoor::testing {

// Builds a run-again row whose last run has the fixed title "Last"; times keeps the request's
// default, so operationText prints no count for it.
inline RowKind again(ItemRef ref, std::optional<PluginPlacement> placement = std::nullopt, bool processAudio = false) {
    return RowKind::runAgain(
        {.request = {.ref = std::move(ref), .placement = placement, .processAudio = processAudio}, .title = "Last"});
}

}  // namespace vexmoor::testing
