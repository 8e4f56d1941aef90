#pragma once

#include "PaletteCore/Engine/ExecutionRequest.hpp"
#include "PaletteCore/Model/ItemActions.hpp"
#include "PaletteCore/Presentation/PaletteViewState.hpp"
#include "PaletteCore/Session/SessionMode.hpp"
#include "PaletteCore/Session/SessionRows.hpp"

#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace vexmoor {

// The fix a connection-warning row offers.
enum class WarningFix {
    openSetup,   // show the setup help
    regenerate,  // regenerate and install the script
    ping,        // check the connection again
};

// What a key or a row sets off.
class RowOperation {
public:
    struct ExecuteCase {
        ExecutionRequest request;
        friend bool operator==(const ExecuteCase&, const ExecuteCase&) = default;
    };
    struct RunAgainCase {
        LastRun lastRun;
        friend bool operator==(const RunAgainCase&, const RunAgainCase&) = default;
    };
    struct PerformCase {
        AppAction action = AppAction::openSettings;
        friend bool operator==(const PerformCase&, const PerformCase&) = default;
    };
    struct StartRecordingCase {
        friend bool operator==(const StartRecordingCase&, const StartRecordingCase&) = default;
    };
    // Opens the naming mode for the recorded macro.
    struct NameMacroCase {
        friend bool operator==(const NameMacroCase&, const NameMacroCase&) = default;
    };
    // Ends the recording and saves the macro under `name`.
    struct SaveMacroCase {
        std::string name;
        friend bool operator==(const SaveMacroCase&, const SaveMacroCase&) = default;
    };
    struct FixCase {
        WarningFix fix = WarningFix::openSetup;
        friend bool operator==(const FixCase&, const FixCase&) = default;
    };
    struct SetQueryCase {
        std::string text;
        friend bool operator==(const SetQueryCase&, const SetQueryCase&) = default;
    };
    struct OpenSlotPickerCase {
        PickerTarget target;
        friend bool operator==(const OpenSlotPickerCase&, const OpenSlotPickerCase&) = default;
    };
    struct OpenPluginSearchCase {
        QueryFlavor flavor;
        friend bool operator==(const OpenPluginSearchCase&, const OpenPluginSearchCase&) = default;
    };
    struct PanelCase {
        PanelAction action = PanelAction::runTimes;
        friend bool operator==(const PanelCase&, const PanelCase&) = default;
    };
    struct SubmitInputCase {
        InputPurpose purpose;
        friend bool operator==(const SubmitInputCase&, const SubmitInputCase&) = default;
    };
    // Alternatives in declaration order: the index is the case.
    using Value =
        std::variant<ExecuteCase, RunAgainCase, PerformCase, StartRecordingCase, NameMacroCase, SaveMacroCase, FixCase,
                     SetQueryCase, OpenSlotPickerCase, OpenPluginSearchCase, PanelCase, SubmitInputCase>;
    enum class Kind {
        execute,
        runAgain,
        perform,
        startRecording,
        nameMacro,
        saveMacro,
        fix,
        setQuery,
        openSlotPicker,
        openPluginSearch,
        panel,
        submitInput,
    };

    RowOperation(Value value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    template <class Case>
    requires(std::is_constructible_v<Value, Case> && !std::is_same_v<std::decay_t<Case>, Value>)
        RowOperation(Case value)
        : value_(std::move(value)) {}  // NOLINT: implicit by design

    static RowOperation execute(ExecutionRequest request) { return ExecuteCase{std::move(request)}; }
    static RowOperation runAgain(LastRun lastRun) { return RunAgainCase{std::move(lastRun)}; }
    static RowOperation perform(AppAction action) { return PerformCase{action}; }
    static RowOperation startRecording() { return StartRecordingCase{}; }
    static RowOperation nameMacro() { return NameMacroCase{}; }
    static RowOperation saveMacro(std::string name) { return SaveMacroCase{std::move(name)}; }
    static RowOperation fix(WarningFix fix) { return FixCase{fix}; }
    static RowOperation setQuery(std::string text) { return SetQueryCase{std::move(text)}; }
    static RowOperation openSlotPicker(PickerTarget target) { return OpenSlotPickerCase{std::move(target)}; }
    static RowOperation openPluginSearch(QueryFlavor flavor) { return OpenPluginSearchCase{flavor}; }
    static RowOperation panel(PanelAction action) { return PanelCase{action}; }
    static RowOperation submitInput(InputPurpose purpose) { return SubmitInputCase{std::move(purpose)}; }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const Value& value() const { return value_; }
    // The payload of one case, or nullptr for another case.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }

    friend bool operator==(const RowOperation&, const RowOperation&) = default;

private:
    Value value_;
};

// One key's behaviour on a row: what it does and its footer hint.
struct KeyBehavior {
    RowOperation operation;
    std::string label;
    FooterHint::Style style = FooterHint::Style::normal;

    friend bool operator==(const KeyBehavior&, const KeyBehavior&) = default;
};

// What the four Return variants do on a row, and why it cannot be used.
// Computed on demand, never stored, so the footer and the keys agree.
struct RowBehavior {
    std::optional<KeyBehavior> enter;        // Return
    std::optional<KeyBehavior> option;       // Option-Return
    std::optional<KeyBehavior> shift;        // Shift-Return
    std::optional<KeyBehavior> optionShift;  // Option-Shift-Return
    // The row cannot be used at all.
    std::optional<std::string> disabledReason;
    // Return in particular cannot act.
    std::optional<std::string> enterUnavailableReason;

    // No keys and no reasons.
    static const RowBehavior& none();

    friend bool operator==(const RowBehavior&, const RowBehavior&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::RowOperation> {
    std::size_t operator()(const vexmoor::RowOperation& operation) const;
};
template <>
struct std::hash<vexmoor::KeyBehavior> {
    std::size_t operator()(const vexmoor::KeyBehavior& behavior) const;
};
template <>
struct std::hash<vexmoor::RowBehavior> {
    std::size_t operator()(const vexmoor::RowBehavior& behavior) const;
};
