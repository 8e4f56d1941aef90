/*
 * Works out how many insert slots a placement of several plug-ins would lack, from the selected
 * track's slot list. It first finds the highest listed slot and the set of occupied slots, then
 * counts the usable slots for the placement kind. It returns the shortfall, never below zero.
 */
#include "PaletteServices/Engine/ExecutionPlan.hpp"

#include <set>

namespace vexmoor {

std::int64_t missingInsertSlots(const std::vector<ScriptSlotList::Slot>& slots, std::int64_t count,
                                PluginPlacement placement) {
    std::int64_t last = 0;
    std::set<std::int64_t> occupied;
    for (const auto& slot : slots) {
        if (slot.index <= 0) continue;
        last = std::max(last, slot.index);
        if (!slot.isEmpty) occupied.insert(slot.index);
    }
    if (last == 0 || count <= 0) return 0;

    std::int64_t free = 0;
    switch (placement.kind) {
        case PluginPlacement::Kind::ifEmpty:
        case PluginPlacement::Kind::replace: {
            const std::int64_t first = placement.slotNumber;
            // Walks at most up to the last slot, so no sum can overflow.
            for (std::int64_t offset = 0; offset < count; ++offset) {
                if (first > last - offset) break;
                const std::int64_t slot = first + offset;
                if (slot < 1) continue;
                // In replace mode only the starting slot is taken over even when occupied, and
                // later slots must be empty. Example: slots 1 to 4 with 2 and 3 occupied, replace
                // from 2 with count 3: slot 2 counts, 3 does not, 4 counts, so free is 2 and 1
                // slot is missing.
                const bool replaced = placement.kind == PluginPlacement::Kind::replace && offset == 0;
                if (replaced || !occupied.contains(slot)) ++free;
            }
            break;
        }
        case PluginPlacement::Kind::firstGap:
            free = last - static_cast<std::int64_t>(occupied.size());
            break;
        case PluginPlacement::Kind::afterLast:
            // Only slots above the highest occupied one are usable; last 8 with slot 5 occupied
            // leaves 3.
            free = last - (occupied.empty() ? 0 : *occupied.rbegin());
            break;
    }
    return std::max<std::int64_t>(count - free, 0);
}

}  // namespace vexmoor
