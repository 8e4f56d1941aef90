/*
 * Answers questions about a track's slots from a snapshot of reported slot states, keyed by index,
 * with the insert count clamped to 0…ScriptRequest::maxSlot. Each slot is known empty, known
 * occupied or unknown when no state was reported. The range scans in lastOccupied, firstGap and
 * chainCapacity stop with unknown or nullopt at the first unreported slot they need, rather than
 * guess. target builds on firstGap and lastOccupied.
 */
#include "PaletteCore/Session/SlotLayout.hpp"

#include "PaletteCore/Protocol/ScriptRequest.hpp"
#include "PaletteCore/Support/Hashing.hpp"

#include <algorithm>

namespace vexmoor {

SlotLayout::SlotLayout(const std::vector<SlotState>& slots, std::int64_t count)
    : insertCount(std::clamp<std::int64_t>(count, 0, ScriptRequest::maxSlot)) {
    // insert_or_assign lets a later state with the same index replace an earlier one, so the key
    // always equals the stored state's index.
    for (const SlotState& slot : slots) states.insert_or_assign(slot.index, slot);
}

SlotLayout::Occupancy SlotLayout::occupancy(std::int64_t index) const {
    const auto found = states.find(index);
    if (found == states.end()) return Occupancy::unknown();
    if (found->second.isEmpty()) return Occupancy::empty();
    return Occupancy::occupied(found->second);
}

std::optional<SlotState> SlotLayout::occupant(std::int64_t index) const {
    const auto found = states.find(index);
    if (found == states.end() || found->second.isEmpty()) return std::nullopt;
    return found->second;
}

bool SlotLayout::isKnownEmpty(std::int64_t index) const {
    const auto found = states.find(index);
    return found != states.end() && found->second.isEmpty();
}

// Scans downward from insertCount; e.g. with 4 slots, 4 and 3 empty and 2 occupied, it gives 2. If
// slot 4 is unreported it gives nullopt even when the rest are known. If all are known empty, or
// there are none, it gives 0.
std::optional<std::int64_t> SlotLayout::lastOccupied() const {
    for (std::int64_t slot = insertCount; slot >= 1; --slot) {
        const auto found = states.find(slot);
        if (found == states.end()) return std::nullopt;
        if (!found->second.isEmpty()) return slot;
    }
    return 0;
}

// Scans upward. An unreported slot before any gap gives unknown, and every slot occupied gives
// full; insertCount 0 also gives full.
SlotLayout::Target SlotLayout::firstGap() const {
    for (std::int64_t slot = 1; slot <= insertCount; ++slot) {
        const auto found = states.find(slot);
        if (found == states.end()) return Target::unknown();
        if (found->second.isEmpty()) return Target::slot(slot);
    }
    return Target::full();
}

// Any placement other than firstGap appends after the last occupied slot. For example, with last 2
// of 4 it gives slot 3, with last 4 of 4 it gives full, and with last 0 it gives slot 1.
SlotLayout::Target SlotLayout::target(Settings::PluginTarget placement) const {
    if (placement == Settings::PluginTarget::firstGap) return firstGap();
    const auto last = lastOccupied();
    if (!last) return Target::unknown();
    if (*last < insertCount) return Target::slot(*last + 1);
    return Target::full();
}

// Counts the empty slots in start…start+count−1, clipped to 1…insertCount. For example, with start
// 3, count 3, insertCount 4, slot 3 empty and slot 4 occupied, it gives 1. A non-positive count
// gives 0.
std::optional<std::int64_t> SlotLayout::chainCapacity(std::int64_t start, std::int64_t count) const {
    if (count <= 0) return 0;
    std::int64_t free = 0;
    // Only the slots inside 1...insertCount are visited; the distance from
    // `start` is taken unsigned, which is exact for any pair of values.
    for (std::int64_t slot = std::max<std::int64_t>(start, 1); slot <= insertCount; ++slot) {
        const auto offset = static_cast<std::uint64_t>(slot) - static_cast<std::uint64_t>(start);
        if (offset >= static_cast<std::uint64_t>(count)) break;
        const auto found = states.find(slot);
        // One unreported slot in the range makes the whole capacity unknown.
        if (found == states.end()) return std::nullopt;
        if (found->second.isEmpty()) ++free;
    }
    return free;
}

namespace {

std::size_t hashSlotState(const SlotState& s) {
    return hashFields(s.index, s.pluginName, s.vendor, s.uid, s.isBypassed, s.isOn, s.isEditorOpen);
}

}  // namespace

}  // namespace vexmoor

std::size_t std::hash<vexmoor::SlotLayout::Occupancy>::operator()(
    const vexmoor::SlotLayout::Occupancy& occupancy) const noexcept {
    using Kind = vexmoor::SlotLayout::Occupancy::Kind;
    // Empty and unknown carry no state, so only occupied mixes in the slot state.
    std::size_t seed = vexmoor::hashFields(occupancy.kind);
    if (occupancy.kind == Kind::occupied) vexmoor::hashCombine(seed, vexmoor::hashSlotState(occupancy.state));
    return seed;
}

std::size_t std::hash<vexmoor::SlotLayout::Target>::operator()(
    const vexmoor::SlotLayout::Target& target) const noexcept {
    using Kind = vexmoor::SlotLayout::Target::Kind;
    // slotNumber is hashed only for the slot kind, so unknown and full hash by kind alone.
    return target.kind == Kind::slot ? vexmoor::hashFields(target.kind, target.slotNumber)
                                     : vexmoor::hashFields(target.kind);
}

std::size_t std::hash<vexmoor::SlotLayout>::operator()(const vexmoor::SlotLayout& layout) const noexcept {
    // The map's keys are not hashed separately, because each key equals its state's index, which
    // hashSlotState already covers.
    std::size_t seed = vexmoor::hashFields(layout.insertCount, layout.states.size());
    for (const auto& [index, state] : layout.states) vexmoor::hashCombine(seed, vexmoor::hashSlotState(state));
    return seed;
}
