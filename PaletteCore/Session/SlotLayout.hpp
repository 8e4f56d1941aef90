#pragma once

#include "PaletteCore/Model/ContextSnapshot.hpp"
#include "PaletteCore/Persistence/Settings.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vexmoor {

// The insert slots of the selected track as last reported, with the track's
// insert-slot count. Slot 0 is an instrument track's instrument slot; insert
// slots are 1...insertCount. A slot without a report is unknown and never
// counts as free: what depends on it says "unknown" instead of guessing.
struct SlotLayout {
    // What is known of one slot.
    struct Occupancy {
        enum class Kind { empty, occupied, unknown };

        Kind kind = Kind::unknown;
        SlotState state;  // meaningful for occupied only

        static Occupancy empty() { return {Kind::empty, {}}; }
        static Occupancy occupied(SlotState state) { return {Kind::occupied, std::move(state)}; }
        static Occupancy unknown() { return {Kind::unknown, {}}; }

        friend bool operator==(const Occupancy& a, const Occupancy& b) {
            return a.kind == b.kind && (a.kind != Kind::occupied || a.state == b.state);
        }
    };

    // Where an insertion goes.
    struct Target {
        enum class Kind { slot, full, unknown };

        Kind kind = Kind::unknown;
        std::int64_t slotNumber = 0;  // meaningful for slot only

        static Target slot(std::int64_t number) { return {Kind::slot, number}; }
        static Target full() { return {Kind::full, 0}; }
        static Target unknown() { return {Kind::unknown, 0}; }

        friend bool operator==(const Target& a, const Target& b) {
            return a.kind == b.kind && (a.kind != Kind::slot || a.slotNumber == b.slotNumber);
        }
    };

    std::int64_t insertCount = 0;
    std::map<std::int64_t, SlotState> states;  // by SlotState::index

    SlotLayout() = default;
    // A later state for the same index wins. The count is held within
    // 0...127: a request cannot address a higher slot, and no query walks
    // more slots than that whatever the engine reports.
    SlotLayout(const std::vector<SlotState>& slots, std::int64_t insertCount);

    // Any index, the instrument slot included.
    Occupancy occupancy(std::int64_t index) const;
    std::optional<SlotState> occupant(std::int64_t index) const;
    bool isKnownEmpty(std::int64_t index) const;

    // The queries below look at the insert slots 1...insertCount only.

    // The highest occupied slot with every slot above it known empty; 0 when
    // all are known empty; absent when an unknown slot stands in the way.
    std::optional<std::int64_t> lastOccupied() const;
    // The lowest known-empty slot, unless an unknown one comes first.
    Target firstGap() const;
    Target target(Settings::PluginTarget placement) const;
    // How many of the `count` slots from `start` on are known free; slots
    // outside 1...insertCount are skipped; absent when one inside is
    // unknown. Any start and count are safe; a negative count counts none.
    std::optional<std::int64_t> chainCapacity(std::int64_t start, std::int64_t count) const;

    friend bool operator==(const SlotLayout&, const SlotLayout&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::SlotLayout::Occupancy> {
    std::size_t operator()(const vexmoor::SlotLayout::Occupancy& occupancy) const noexcept;
};
template <>
struct std::hash<vexmoor::SlotLayout::Target> {
    std::size_t operator()(const vexmoor::SlotLayout::Target& target) const noexcept;
};
template <>
struct std::hash<vexmoor::SlotLayout> {
    std::size_t operator()(const vexmoor::SlotLayout& layout) const noexcept;
};
