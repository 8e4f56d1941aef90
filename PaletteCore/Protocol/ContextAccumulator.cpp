#include "PaletteCore/Protocol/ContextAccumulator.hpp"

#include "PaletteCore/Protocol/ScriptRequest.hpp"

#include <algorithm>

namespace vexmoor {
namespace {

using Update = ScriptMessage::ContextUpdate;

// Slot states and listed slots elsewhere are dropped: no request can address
// them, and keeping them would let any writer to the port grow the context.
bool isAddressableSlot(std::int64_t index) {
    return index >= ScriptRequest::minSlot && index <= ScriptRequest::maxSlot;
}

SlotState emptySlotState(std::int64_t index) { return SlotState{.index = index}; }

void sortByIndex(std::vector<SlotState>& slots) {
    std::stable_sort(slots.begin(), slots.end(),
                     [](const SlotState& a, const SlotState& b) { return a.index < b.index; });
}

void mergeTrack(const Update::Track& from, TrackInfo& into) {
    if (from.uid) into.uid = from.uid->empty() ? std::nullopt : from.uid;
    if (from.name) into.name = *from.name;
    if (from.color && from.color->size() == 4) {
        const auto& c = *from.color;
        into.color = RGBA{.red = c[0], .green = c[1], .blue = c[2], .alpha = c[3]};
    }
    if (from.type) {
        into.rawType = from.type;
        into.kind = ContextAccumulator::trackKind(from.type);
    }
}

void mergeSwitches(const Update::TrackStateFields& from, TrackInfo& into) {
    if (from.mute) into.isMuted = from.mute;
    if (from.solo) into.isSoloed = from.solo;
    if (from.rec) into.isRecordEnabled = from.rec;
    if (from.monitor) into.isMonitoring = from.monitor;
    if (from.editor) into.isEditorOpen = from.editor;
    if (from.instrument) into.isInstrumentOpen = from.instrument;
}

}  // namespace

TrackKind ContextAccumulator::trackKind(const std::optional<std::string>& directAccessType) {
    if (directAccessType)
        for (const auto& [name, kind] : trackKinds)
            if (name == *directAccessType) return kind;
    return TrackKind::unknown;
}

bool ContextAccumulator::apply(const ScriptMessage& message) {
    const auto* update = message.as<ScriptMessage::ContextUpdate>();
    const auto* list = message.as<ScriptMessage::SlotList>();
    if (!update && !list) return false;
    const ContextSnapshot before = snapshot;
    if (update)
        apply(*update);
    else
        apply(*list);
    return snapshot != before;
}

void ContextAccumulator::apply(const ScriptMessage::ContextUpdate& u) {
    if (u.epoch != snapshot.epoch || (u.isFull && !u.tag)) {
        snapshot.track.reset();
        snapshot.transport.reset();
        clearSlots();
    } else if (u.isFull) {
        // The answer to a context request: the slots are not part of it.
        snapshot.track.reset();
        snapshot.transport.reset();
    }
    snapshot.epoch = u.epoch;
    snapshot.settled = u.settled;

    if (u.track || u.trackState) {
        TrackInfo track = snapshot.track.value_or(TrackInfo{});
        if (u.track) mergeTrack(*u.track, track);
        if (u.trackState) mergeSwitches(*u.trackState, track);
        if (track == TrackInfo{})
            snapshot.track.reset();
        else
            snapshot.track = std::move(track);
    }

    if (u.transport) {
        const auto& t = *u.transport;
        const bool anySwitch = t.play || t.rec || t.cycle || t.metronome;
        if (snapshot.transport || anySwitch) {
            const TransportState current = snapshot.transport.value_or(TransportState{});
            snapshot.transport = TransportState{
                .isPlaying = t.play.value_or(current.isPlaying),
                .isRecording = t.rec.value_or(current.isRecording),
                .isCycleOn = t.cycle.value_or(current.isCycleOn),
                .isMetronomeOn = t.metronome.value_or(current.isMetronomeOn),
            };
        }
    }

    if (u.slotStates)
        for (const auto& fields : *u.slotStates) merge(fields);
}

void ContextAccumulator::merge(const Update::SlotStateFields& f) {
    if (!isAddressableSlot(f.index)) return;

    auto listed = std::find_if(snapshot.slots.begin(), snapshot.slots.end(),
                               [&](const SlotState& s) { return s.index == f.index; });
    SlotState state;
    if (listed != snapshot.slots.end()) {
        state = *listed;
    } else if (auto waiting = slotsOfUnknownOccupancy_.find(f.index); waiting != slotsOfUnknownOccupancy_.end()) {
        state = waiting->second;
    } else {
        state = emptySlotState(f.index);
    }

    if (f.name) state.pluginName = *f.name;
    if (f.vendor) state.vendor = *f.vendor;
    if (f.bypass) state.isBypassed = f.bypass;
    if (f.on) state.isOn = f.on;
    if (f.edit) state.isEditorOpen = f.edit;

    if (listed != snapshot.slots.end()) {
        *listed = std::move(state);
    } else if (f.name) {
        // A name is what makes a slot known to be occupied.
        slotsOfUnknownOccupancy_.erase(f.index);
        snapshot.slots.push_back(std::move(state));
        sortByIndex(snapshot.slots);
    } else {
        slotsOfUnknownOccupancy_[f.index] = std::move(state);
    }
}

void ContextAccumulator::apply(const ScriptMessage::SlotList& l) {
    if (l.epoch && *l.epoch != snapshot.epoch) return;

    std::map<std::int64_t, SlotState> known;
    for (const auto& s : snapshot.slots) known.emplace(s.index, s);  // the first of a repeated index wins
    for (const auto& [index, s] : slotsOfUnknownOccupancy_) known.emplace(index, s);
    slotsOfUnknownOccupancy_.clear();

    std::vector<SlotState> slots;
    slots.reserve(l.slots.size());
    for (const auto& s : l.slots) {
        if (!isAddressableSlot(s.index)) continue;
        auto base = known.find(s.index);
        SlotState state = base != known.end() ? base->second : emptySlotState(s.index);
        if (s.isEmpty) {
            state.pluginName.clear();
            state.vendor.clear();
            state.uid.reset();
        } else {
            if (s.name && !s.name->empty()) {
                if (*s.name != state.pluginName) state.vendor.clear();
                state.pluginName = *s.name;
            } else if (state.pluginName.empty()) {
                // assign, not = "?": g++ 12 reports a false -Wrestrict for that.
                state.pluginName.assign(1, '?');
            }
            state.uid = s.uid;
        }
        slots.push_back(std::move(state));
    }
    sortByIndex(slots);
    snapshot.slots = std::move(slots);
}

void ContextAccumulator::reset() {
    snapshot.epoch = 0;
    snapshot.settled = false;
    snapshot.track.reset();
    snapshot.transport.reset();
    clearSlots();
}

void ContextAccumulator::clearSlots() {
    snapshot.slots.clear();
    slotsOfUnknownOccupancy_.clear();
}

}  // namespace vexmoor
