#pragma once

#include "PaletteCore/Engine/ExecutionRequest.hpp"
#include "PaletteCore/Model/ConnectionState.hpp"
#include "PaletteCore/Model/ItemActions.hpp"
#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Presentation/PaletteRow.hpp"
#include "PaletteCore/Search/SearchItem.hpp"
#include "PaletteCore/Search/SlashCommand.hpp"
#include "PaletteCore/Shortcuts/KeyStroke.hpp"
#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/UTF16Range.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The rows the palette session builds and keeps between keystrokes. Plain
// values: they compare and hash field by field, cases with their payloads.
// The session acts on these; rendering turns them into PaletteRow values.

namespace vexmoor {

// The purpose a search listing serves. Slots follow the palette's
// numbering: 0 is the instrument slot, 1 and up the insert slots.
struct QueryFlavor {
    enum class Kind {
        plain,      // the ordinary search
        times,      // for an item to run `number` times
        slot,       // for a plug-in or chain to insert into slot `number`
        replacing,  // for a plug-in to replace the one in slot `number`
    };

    Kind kind = Kind::plain;
    std::int64_t number = 0;  // meaningful for all but plain

    static QueryFlavor plain() { return {Kind::plain, 0}; }
    static QueryFlavor times(std::int64_t count) { return {Kind::times, count}; }
    static QueryFlavor slot(std::int64_t slot) { return {Kind::slot, slot}; }
    static QueryFlavor replacing(std::int64_t slot) { return {Kind::replacing, slot}; }

    friend bool operator==(const QueryFlavor& a, const QueryFlavor& b) {
        return a.kind == b.kind && (a.kind == Kind::plain || a.number == b.number);
    }
};

// A runnable item found by search or suggested.
struct ItemRow {
    ItemRef ref;
    SearchItem::Kind kind;
    std::string title;
    std::optional<std::string> category;  // commands only
    // The items folded into this row when it stands for a family of like
    // commands; empty otherwise.
    std::vector<ItemRef> familyMembers;
    std::optional<std::string> familyLabel;
    // The search that produced the row: it decides, for example, that Return
    // inserts into slot N or runs N times.
    QueryFlavor flavor;
    // The text that found the row; it goes with a run for learning.
    std::optional<std::string> query;

    friend bool operator==(const ItemRow&, const ItemRow&) = default;
};

// The entries of a row's actions panel. The raw value is the case name; row
// ids of the panel are made from it.
enum class PanelAction {
    runTimes,
    addAlias,
    copy,
    hide,
    favorite,
    insertIntoSlot,
    processAudio,
    edit,
    slotEditor,
    slotBypass,
    slotOn,
    slotClear,
};

template <>
struct EnumTraits<PanelAction> {
    static constexpr std::string_view typeName = "PanelAction";
    static constexpr EnumCase<PanelAction> cases[] = {
        {PanelAction::runTimes, "runTimes"},
        {PanelAction::addAlias, "addAlias"},
        {PanelAction::copy, "copy"},
        {PanelAction::hide, "hide"},
        {PanelAction::favorite, "favorite"},
        {PanelAction::insertIntoSlot, "insertIntoSlot"},
        {PanelAction::processAudio, "processAudio"},
        {PanelAction::edit, "edit"},
        {PanelAction::slotEditor, "slotEditor"},
        {PanelAction::slotBypass, "slotBypass"},
        {PanelAction::slotOn, "slotOn"},
        {PanelAction::slotClear, "slotClear"},
    };
};

// What a row stands for.
class RowKind {
public:
    struct ItemCase {
        ItemRow item;
        friend bool operator==(const ItemCase&, const ItemCase&) = default;
    };
    struct RunAgainCase {
        LastRun lastRun;
        friend bool operator==(const RunAgainCase&, const RunAgainCase&) = default;
    };
    // The connection warning shown in front of the search rows.
    struct WarningCase {
        ConnectionState state = ConnectionState::connected;
        friend bool operator==(const WarningCase&, const WarningCase&) = default;
    };
    // A slash command offered while one is being typed.
    struct SlashCommandCase {
        SlashCommandSpec spec;
        friend bool operator==(const SlashCommandCase&, const SlashCommandCase&) = default;
    };
    struct CategoryCase {
        std::string name;
        friend bool operator==(const CategoryCase&, const CategoryCase&) = default;
    };
    // A slot of the selected track.
    struct SlotCase {
        std::int64_t slot = 0;
        friend bool operator==(const SlotCase&, const SlotCase&) = default;
    };
    // Removing the plug-in of a slot.
    struct ClearSlotCase {
        std::int64_t slot = 0;
        friend bool operator==(const ClearSlotCase&, const ClearSlotCase&) = default;
    };
    struct SlotCommandCase {
        SlotAction action = SlotAction::toggleBypass;
        std::int64_t slot = 0;
        friend bool operator==(const SlotCommandCase&, const SlotCommandCase&) = default;
    };
    struct PanelActionCase {
        PanelAction action = PanelAction::runTimes;
        friend bool operator==(const PanelActionCase&, const PanelActionCase&) = default;
    };
    // The row offering the typed text itself: a count, an alias, a name.
    struct EntryCase {
        friend bool operator==(const EntryCase&, const EntryCase&) = default;
    };
    // A key combination no Cubase command uses.
    struct FreeStrokeCase {
        KeyStroke stroke;
        friend bool operator==(const FreeStrokeCase&, const FreeStrokeCase&) = default;
    };
    // A line of information without an action.
    struct MessageCase {
        friend bool operator==(const MessageCase&, const MessageCase&) = default;
    };
    // Alternatives in declaration order: the index is the case.
    using Value = std::variant<ItemCase, RunAgainCase, WarningCase, SlashCommandCase, CategoryCase, SlotCase,
                               ClearSlotCase, SlotCommandCase, PanelActionCase, EntryCase, FreeStrokeCase, MessageCase>;
    enum class Kind {
        item,
        runAgain,
        warning,
        slashCommand,
        category,
        slot,
        clearSlot,
        slotCommand,
        panelAction,
        entry,
        freeStroke,
        message,
    };

    // A message row.
    RowKind() : value_(MessageCase{}) {}
    RowKind(Value value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    template <class Case>
    requires(std::is_constructible_v<Value, Case> && !std::is_same_v<std::decay_t<Case>, Value>) RowKind(Case value)
        : value_(std::move(value)) {}  // NOLINT: implicit by design

    static RowKind item(ItemRow item) { return ItemCase{std::move(item)}; }
    static RowKind runAgain(LastRun lastRun) { return RunAgainCase{std::move(lastRun)}; }
    static RowKind warning(ConnectionState state) { return WarningCase{state}; }
    static RowKind slashCommand(SlashCommandSpec spec) { return SlashCommandCase{std::move(spec)}; }
    static RowKind category(std::string name) { return CategoryCase{std::move(name)}; }
    static RowKind slot(std::int64_t slot) { return SlotCase{slot}; }
    static RowKind clearSlot(std::int64_t slot) { return ClearSlotCase{slot}; }
    static RowKind slotCommand(SlotAction action, std::int64_t slot) { return SlotCommandCase{action, slot}; }
    static RowKind panelAction(PanelAction action) { return PanelActionCase{action}; }
    static RowKind entry() { return EntryCase{}; }
    static RowKind freeStroke(KeyStroke stroke) { return FreeStrokeCase{std::move(stroke)}; }
    static RowKind message() { return MessageCase{}; }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const Value& value() const { return value_; }
    // The payload of one case, or nullptr for another case.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }
    // The item of an item row, or nullptr.
    const ItemRow* itemRow() const {
        const auto* c = as<ItemCase>();
        return c ? &c->item : nullptr;
    }

    friend bool operator==(const RowKind&, const RowKind&) = default;

private:
    Value value_;
};

// One row as the session knows it. `id` alone identifies the row on display
// (selection, clicks, the window); the builders keep it stable across
// rebuilds. Whole values are compared where rows are removed.
struct RowModel {
    std::string id;
    RowKind kind;
    PaletteRow::Icon icon = PaletteRow::Icon::command;
    std::string title;
    std::vector<UTF16Range> highlights;  // of the title, as the search gave them
    std::optional<std::string> subtitle;
    std::optional<std::string> detail;
    bool isLearned = false;  // raised by what the user ran before
    bool isDimmed = false;   // known unavailable when the row was built
    // Availability answers that come after the row was built may still mark
    // it unavailable.
    bool acceptsLateAvailability = false;

    friend bool operator==(const RowModel&, const RowModel&) = default;
};

// A titled group of rows.
struct SectionModel {
    std::string id;  // "results", "slots", ...
    std::optional<std::string> title;
    std::vector<RowModel> rows;

    friend bool operator==(const SectionModel&, const SectionModel&) = default;
};

// The one-row "results" section that says why nothing else shows.
RowModel messageRow(std::string text);
std::vector<SectionModel> resultSections(std::vector<RowModel> rows);

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::QueryFlavor> {
    std::size_t operator()(const vexmoor::QueryFlavor& flavor) const noexcept;
};
template <>
struct std::hash<vexmoor::ItemRow> {
    std::size_t operator()(const vexmoor::ItemRow& item) const;
};
template <>
struct std::hash<vexmoor::RowKind> {
    std::size_t operator()(const vexmoor::RowKind& kind) const;
};
template <>
struct std::hash<vexmoor::RowModel> {
    std::size_t operator()(const vexmoor::RowModel& row) const;
};
template <>
struct std::hash<vexmoor::SectionModel> {
    std::size_t operator()(const vexmoor::SectionModel& section) const;
};
