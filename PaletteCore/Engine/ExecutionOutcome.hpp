#pragma once

#include "PaletteCore/Model/PaletteErrorCode.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace vexmoor {

// How a run ended. No display text of its own: the engine shows the notice
// while it runs, and the control socket converts the outcome itself.
class ExecutionOutcome {
public:
    // `slot`: where an inserted plug-in went; absent when nothing was inserted.
    struct Done {
        std::optional<std::int64_t> slot;
        friend bool operator==(const Done&, const Done&) = default;
    };
    struct Failed {
        PaletteErrorCode code = PaletteErrorCode::notConnected;
        std::optional<std::string> detail;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    // By cancelSequence, the stop hot key, or a caller cancelled before the
    // run started.
    struct Cancelled {
        friend bool operator==(const Cancelled&, const Cancelled&) = default;
    };
    // Alternatives in declaration order: the index is the case.
    using Value = std::variant<Done, Failed, Cancelled>;
    enum class Kind { done, failed, cancelled };

    ExecutionOutcome(Value value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    template <class Case>
    requires(std::is_constructible_v<Value, Case> && !std::is_same_v<std::decay_t<Case>, Value>)
        ExecutionOutcome(Case value)
        : value_(std::move(value)) {}  // NOLINT: implicit by design

    static ExecutionOutcome done(std::optional<std::int64_t> slot = std::nullopt) { return Done{slot}; }
    static ExecutionOutcome failed(PaletteErrorCode code, std::optional<std::string> detail = std::nullopt);
    static ExecutionOutcome cancelled() { return Cancelled{}; }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const Value& value() const { return value_; }
    // The payload of one case, or nullptr for another case.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }

    // done(slot: 3), failed(timeout, detail: nil), cancelled
    std::string description() const;

    friend bool operator==(const ExecutionOutcome&, const ExecutionOutcome&) = default;

private:
    Value value_;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::ExecutionOutcome> {
    std::size_t operator()(const vexmoor::ExecutionOutcome& outcome) const noexcept;
};
