#pragma once

#include "PaletteCore/Session/SessionRows.hpp"

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vexmoor {

// The item the slot picker asks a slot for.
struct PickerTarget {
    ItemRow item;

    friend bool operator==(const PickerTarget&, const PickerTarget&) = default;
};

// What a free-text input collects for its item.
struct InputPurpose {
    enum class Kind {
        times,  // how many times to run the item
        alias,  // a new alias for the item
    };

    Kind kind = Kind::times;
    ItemRow item;

    static InputPurpose times(ItemRow item) { return {Kind::times, std::move(item)}; }
    static InputPurpose alias(ItemRow item) { return {Kind::alias, std::move(item)}; }

    friend bool operator==(const InputPurpose&, const InputPurpose&) = default;
};

// The listing the palette shows.
class SessionMode {
public:
    // A ranked search over the query.
    struct SearchCase {
        QueryFlavor flavor;
        friend bool operator==(const SearchCase&, const SearchCase&) = default;
    };
    struct SlotPickerCase {
        PickerTarget target;
        friend bool operator==(const SlotPickerCase&, const SlotPickerCase&) = default;
    };
    // The selected track's slots with their actions.
    struct SlotManagerCase {
        friend bool operator==(const SlotManagerCase&, const SlotManagerCase&) = default;
    };
    // The actions panel of a row.
    struct ActionsCase {
        RowModel row;
        friend bool operator==(const ActionsCase&, const ActionsCase&) = default;
    };
    struct InputCase {
        InputPurpose purpose;
        friend bool operator==(const InputCase&, const InputCase&) = default;
    };
    // The name of the macro being recorded.
    struct NamingCase {
        friend bool operator==(const NamingCase&, const NamingCase&) = default;
    };
    // Alternatives in declaration order: the index is the case.
    using Value = std::variant<SearchCase, SlotPickerCase, SlotManagerCase, ActionsCase, InputCase, NamingCase>;
    enum class Kind { search, slotPicker, slotManager, actions, input, naming };

    // The root listing, a plain search.
    SessionMode() : value_(SearchCase{}) {}
    SessionMode(Value value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    template <class Case>
    requires(std::is_constructible_v<Value, Case> && !std::is_same_v<std::decay_t<Case>, Value>) SessionMode(Case value)
        : value_(std::move(value)) {}  // NOLINT: implicit by design

    static SessionMode search(QueryFlavor flavor) { return SearchCase{flavor}; }
    static SessionMode slotPicker(PickerTarget target) { return SlotPickerCase{std::move(target)}; }
    static SessionMode slotManager() { return SlotManagerCase{}; }
    static SessionMode actions(RowModel row) { return ActionsCase{std::move(row)}; }
    static SessionMode input(InputPurpose purpose) { return InputCase{std::move(purpose)}; }
    static SessionMode naming() { return NamingCase{}; }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    // The slot picker and the slot manager list a track's insert slots.
    bool isSlotMode() const { return kind() == Kind::slotPicker || kind() == Kind::slotManager; }
    const Value& value() const { return value_; }
    // The payload of one case, or nullptr for another case.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }

    friend bool operator==(const SessionMode&, const SessionMode&) = default;

private:
    Value value_;
};

// One saved level of the mode stack: what it takes to return to the
// listing under the current one.
struct ModeFrame {
    SessionMode mode;
    std::string query;
    std::vector<SectionModel> sections;  // as they were when it was left
    std::optional<std::string> selectedRowID;
    // Build the rows again on return instead of showing the saved ones.
    bool needsRebuild = false;

    friend bool operator==(const ModeFrame&, const ModeFrame&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::PickerTarget> {
    std::size_t operator()(const vexmoor::PickerTarget& target) const;
};
template <>
struct std::hash<vexmoor::InputPurpose> {
    std::size_t operator()(const vexmoor::InputPurpose& purpose) const;
};
template <>
struct std::hash<vexmoor::SessionMode> {
    std::size_t operator()(const vexmoor::SessionMode& mode) const;
};
template <>
struct std::hash<vexmoor::ModeFrame> {
    std::size_t operator()(const vexmoor::ModeFrame& frame) const;
};
