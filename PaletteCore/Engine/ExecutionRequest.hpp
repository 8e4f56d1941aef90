#pragma once

#include "PaletteCore/Learning/UsageEvent.hpp"
#include "PaletteCore/Model/ItemActions.hpp"
#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Support/ISODate.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace vexmoor {

// What the palette, a quick action or the command-line tool asks the engine
// to run.
struct ExecutionRequest {
    // Where a run came from; a palette run's query and context feed learning.
    class Origin {
    public:
        struct Palette {
            std::optional<std::string> query;  // absent for the empty palette
            UsageContext context;
            friend bool operator==(const Palette&, const Palette&) = default;
        };
        struct RunAgain {
            friend bool operator==(const RunAgain&, const RunAgain&) = default;
        };
        struct QuickAction {
            friend bool operator==(const QuickAction&, const QuickAction&) = default;
        };
        // Never becomes the last run.
        struct CLI {
            friend bool operator==(const CLI&, const CLI&) = default;
        };
        // Alternatives in declaration order: the index is the case.
        using Value = std::variant<Palette, RunAgain, QuickAction, CLI>;
        enum class Kind { palette, runAgain, quickAction, cli };

        Origin(Value value) : value_(std::move(value)) {}  // NOLINT: implicit by design
        template <class Case>
        requires(std::is_constructible_v<Value, Case> && !std::is_same_v<std::decay_t<Case>, Value>) Origin(Case value)
            : value_(std::move(value)) {}  // NOLINT: implicit by design

        static Origin palette(std::optional<std::string> query, UsageContext context);
        static Origin runAgain() { return RunAgain{}; }
        static Origin quickAction() { return QuickAction{}; }
        static Origin cli() { return CLI{}; }

        Kind kind() const { return static_cast<Kind>(value_.index()); }
        const Value& value() const { return value_; }
        // The payload of one case, or nullptr for another case.
        template <class T>
        const T* as() const {
            return std::get_if<T>(&value_);
        }

        friend bool operator==(const Origin&, const Origin&) = default;

    private:
        Value value_;
    };

    static constexpr std::int64_t minTimes = 1;
    static constexpr std::int64_t maxTimes = 99;

    ItemRef ref;
    // Where an inserted plug-in goes; only for plug-ins and chains. Absent
    // lets the engine choose.
    std::optional<PluginPlacement> placement;
    // Runs in a row, as asked; the engine runs `clampedTimes()`.
    std::int64_t times = 1;
    // For a plug-in: apply it to the selected audio through Cubase's
    // "Process Plug-in" command instead of inserting it.
    bool processAudio = false;
    Origin origin = Origin::cli();

    // `times` held within 1...99: below 2 runs once, above 99 runs 99 times.
    static std::int64_t clampedTimes(std::int64_t times);
    std::int64_t clampedTimes() const { return clampedTimes(times); }

    friend bool operator==(const ExecutionRequest&, const ExecutionRequest&) = default;
};

// The last successful run that can be repeated. Runs from the command-line
// tool and runs that replaced a given slot's plug-in never become it; a
// successful repeat only moves its date.
struct LastRun {
    ExecutionRequest request;
    std::string title;  // as the engine showed it
    Date date;          // when it last succeeded

    friend bool operator==(const LastRun&, const LastRun&) = default;
};

// How far a multi-step sequence has come; `step` never exceeds `total`.
struct SequenceProgress {
    std::string title;
    std::int64_t step = 0;
    std::int64_t total = 0;

    friend bool operator==(const SequenceProgress&, const SequenceProgress&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::ExecutionRequest::Origin> {
    std::size_t operator()(const vexmoor::ExecutionRequest::Origin& origin) const noexcept;
};
template <>
struct std::hash<vexmoor::ExecutionRequest> {
    std::size_t operator()(const vexmoor::ExecutionRequest& request) const noexcept;
};
template <>
struct std::hash<vexmoor::LastRun> {
    std::size_t operator()(const vexmoor::LastRun& run) const noexcept;
};
template <>
struct std::hash<vexmoor::SequenceProgress> {
    std::size_t operator()(const vexmoor::SequenceProgress& progress) const noexcept;
};
