#pragma once

#include "PaletteCore/Model/KeyCombo.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

// What the window and the palette logic exchange: the keys and inputs the
// window reports, and the side effects only the window can perform.

namespace vexmoor {

// A key that means something to the palette, already translated by the
// window from key code and modifiers.
struct PaletteKey {
    enum class Kind {
        up,    // previous row, wrapping
        down,  // next row, wrapping
        pageUp,
        pageDown,
        enter,          // run the selected row; the modifiers pick its variant
        commandNumber,  // select the row with this 1-based number and run it
        digit,          // a slot number's digit while picking slots, else typed
        tab,
        escape,
        actions,
        toggleFavorite,
        copyRow,
        commandBackspace,
        commandB,
        commandE,
        settings,
        stop,  // cancel the running sequence
    };

    Kind kind = Kind::escape;
    KeyModifiers modifiers;   // for enter only
    std::int64_t number = 0;  // for commandNumber and digit only

    static PaletteKey of(Kind kind) { return {kind, {}, 0}; }
    static PaletteKey enter(KeyModifiers modifiers = {}) { return {Kind::enter, modifiers, 0}; }
    static PaletteKey commandNumber(std::int64_t number) { return {Kind::commandNumber, {}, number}; }
    static PaletteKey digit(std::int64_t value) { return {Kind::digit, {}, value}; }

    // How the palette's own texts show the key, through KeyText: "Enter",
    // "Alt+Enter", "Shift+Enter", "Alt+Shift+Enter" for enter with none,
    // option, shift or both, "Tab", "Esc", "Ctrl+K", "Ctrl+D", "Ctrl+C",
    // "Ctrl+Backspace", "Ctrl+B", "Ctrl+E", "Ctrl+.". Absent for the keys
    // they never name.
    std::optional<std::string> glyph() const;

    friend bool operator==(const PaletteKey& a, const PaletteKey& b);
};

// One thing the user did in the palette window.
class PaletteInput {
public:
    // The query field now holds this text (typing, pasting, deleting).
    struct TextChanged {
        std::string text;
        friend bool operator==(const TextChanged&, const TextChanged&) = default;
    };
    struct Key {
        PaletteKey key;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct RowClicked {
        std::string id;
        friend bool operator==(const RowClicked&, const RowClicked&) = default;
    };
    struct RowDoubleClicked {
        std::string id;
        friend bool operator==(const RowDoubleClicked&, const RowDoubleClicked&) = default;
    };
    // The button of the toast with this id.
    struct ToastAction {
        std::string id;
        friend bool operator==(const ToastAction&, const ToastAction&) = default;
    };
    // The palette window stopped being the key window.
    struct ResignedKey {
        friend bool operator==(const ResignedKey&, const ResignedKey&) = default;
    };
    // Alternatives in declaration order: the index is the case.
    using Value = std::variant<TextChanged, Key, RowClicked, RowDoubleClicked, ToastAction, ResignedKey>;
    enum class Kind { textChanged, key, rowClicked, rowDoubleClicked, toastAction, resignedKey };

    PaletteInput(Value value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    template <class Case>
    requires(std::is_constructible_v<Value, Case> && !std::is_same_v<std::decay_t<Case>, Value>)
        PaletteInput(Case value)
        : value_(std::move(value)) {}  // NOLINT: implicit by design

    static PaletteInput textChanged(std::string text) { return TextChanged{std::move(text)}; }
    static PaletteInput key(PaletteKey key) { return Key{key}; }
    static PaletteInput rowClicked(std::string id) { return RowClicked{std::move(id)}; }
    static PaletteInput rowDoubleClicked(std::string id) { return RowDoubleClicked{std::move(id)}; }
    static PaletteInput toastAction(std::string id) { return ToastAction{std::move(id)}; }
    static PaletteInput resignedKey() { return ResignedKey{}; }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const Value& value() const { return value_; }
    // The payload of one case, or nullptr for another case.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }

    friend bool operator==(const PaletteInput&, const PaletteInput&) = default;

private:
    Value value_;
};

// A side effect only the window can perform.
struct PaletteEffect {
    enum class Kind {
        copyToPasteboard,  // replace the pasteboard's contents with `text`, as plain text
        beep,              // the system alert: a key that cannot act
    };

    Kind kind = Kind::beep;
    std::string text;  // for copyToPasteboard only

    static PaletteEffect copyToPasteboard(std::string text) { return {Kind::copyToPasteboard, std::move(text)}; }
    static PaletteEffect beep() { return {Kind::beep, {}}; }

    friend bool operator==(const PaletteEffect& a, const PaletteEffect& b) {
        return a.kind == b.kind && (a.kind != Kind::copyToPasteboard || a.text == b.text);
    }
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::PaletteKey> {
    std::size_t operator()(const vexmoor::PaletteKey& key) const noexcept;
};
template <>
struct std::hash<vexmoor::PaletteInput> {
    std::size_t operator()(const vexmoor::PaletteInput& input) const noexcept;
};
template <>
struct std::hash<vexmoor::PaletteEffect> {
    std::size_t operator()(const vexmoor::PaletteEffect& effect) const noexcept;
};
