#pragma once

#include "PaletteCore/Model/ContextSnapshot.hpp"
#include "PaletteCore/Protocol/ScriptMessage.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace vexmoor {

// Folds the script's "ctx" and "slots" messages, in arrival order, into one
// context snapshot: the selected track, its insert slots and the transport.
// The other snapshot fields (selection, window, last undo, front-most) are
// the engine's and never touched here. Used on the main thread only.
class ContextAccumulator {
public:
    // The host's track type names with a kind of their own.
    static constexpr std::array<std::pair<std::string_view, TrackKind>, 3> trackKinds = {{
        {"Synth", TrackKind::instrument},
        {"AudioChannel", TrackKind::audio},
        {"OutputChannel", TrackKind::output},
    }};

    explicit ContextAccumulator(ContextSnapshot snapshot = ContextSnapshot::empty()) : snapshot(std::move(snapshot)) {}

    // Applies a ctx or slots message and ignores every other one. Whether
    // `snapshot` changed: states that wait for their slot to be listed do
    // not count.
    bool apply(const ScriptMessage& message);
    void apply(const ScriptMessage::ContextUpdate& update);
    void apply(const ScriptMessage::SlotList& list);

    // Back to epoch 0 with nothing known; the engine's fields stay.
    void reset();

    // `unknown` for an absent or unlisted name.
    static TrackKind trackKind(const std::optional<std::string>& directAccessType);

    ContextSnapshot snapshot;

    friend bool operator==(const ContextAccumulator&, const ContextAccumulator&) = default;

private:
    void merge(const ScriptMessage::ContextUpdate::SlotStateFields& fields);
    void clearSlots();

    // States reported for slots not yet known to be occupied, by index.
    // Only slots a request can address (0...127) are kept, so a noisy
    // sender cannot grow it without bound.
    std::map<std::int64_t, SlotState> slotsOfUnknownOccupancy_;
};

}  // namespace vexmoor
