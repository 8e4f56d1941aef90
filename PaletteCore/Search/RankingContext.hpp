#pragma once

#include "PaletteCore/Model/ContextSnapshot.hpp"

#include <cstddef>
#include <optional>
#include <set>
#include <variant>

namespace vexmoor {

// The Cubase situation as ranking and learning see it. `unknown` in any of
// the three kinds stands for a missing value.
struct RankingContext {
    SelectionKind selection = SelectionKind::unknown;
    WindowKind window = WindowKind::unknown;
    TrackKind track = TrackKind::unknown;
    std::optional<bool> isPlaying;  // absent when the transport state is missing
    std::optional<bool> isRecording;

    // Selection and window always count; the track and the transport only
    // once the snapshot is settled.
    static RankingContext from(const ContextSnapshot& snapshot);
    static const RankingContext& unknown();

    friend bool operator==(const RankingContext&, const RankingContext&) = default;
};

// A condition over a ranking context. A component that is `unknown` never
// satisfies it, even when the set names `unknown`.
class ContextPredicate {
public:
    struct Selection {
        SelectionKind kind = SelectionKind::unknown;
        friend bool operator==(const Selection&, const Selection&) = default;
    };
    struct Window {
        std::set<WindowKind> kinds;
        friend bool operator==(const Window&, const Window&) = default;
    };
    struct Track {
        std::set<TrackKind> kinds;
        friend bool operator==(const Track&, const Track&) = default;
    };
    struct Playing {
        friend bool operator==(const Playing&, const Playing&) = default;
    };
    struct Recording {
        friend bool operator==(const Recording&, const Recording&) = default;
    };
    // Alternatives in declaration order: the index is the case.
    using Value = std::variant<Selection, Window, Track, Playing, Recording>;

    ContextPredicate(Value value) : value_(std::move(value)) {}  // NOLINT: implicit by design

    static ContextPredicate selection(SelectionKind kind) { return Value{Selection{kind}}; }
    static ContextPredicate window(std::set<WindowKind> kinds) { return Value{Window{std::move(kinds)}}; }
    static ContextPredicate track(std::set<TrackKind> kinds) { return Value{Track{std::move(kinds)}}; }
    static ContextPredicate playing() { return Value{Playing{}}; }
    static ContextPredicate recording() { return Value{Recording{}}; }

    const Value& value() const { return value_; }
    bool holds(const RankingContext& context) const;

    friend bool operator==(const ContextPredicate&, const ContextPredicate&) = default;

private:
    Value value_;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::RankingContext> {
    std::size_t operator()(const vexmoor::RankingContext& context) const noexcept;
};

template <>
struct std::hash<vexmoor::ContextPredicate> {
    std::size_t operator()(const vexmoor::ContextPredicate& predicate) const noexcept;
};
