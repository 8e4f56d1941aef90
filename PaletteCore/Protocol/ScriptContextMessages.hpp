#pragma once

#include "PaletteCore/Protocol/ScriptTag.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

// "ctx": Cubase's context, whole (`isFull`) or only what changed. An absent
// field brings no news about its value.
struct ScriptContextUpdate {
    struct Track {
        std::optional<std::string> uid;  // empty means no identifier
        std::optional<std::string> name;
        // Red, green, blue, alpha; used only with exactly four components.
        std::optional<std::vector<double>> color;
        std::optional<std::string> type;  // the host's track type name
        friend bool operator==(const Track&, const Track&) = default;
    };
    struct TrackStateFields {
        std::optional<bool> mute;
        std::optional<bool> solo;
        std::optional<bool> rec;
        std::optional<bool> monitor;
        std::optional<bool> editor;
        std::optional<bool> instrument;
        friend bool operator==(const TrackStateFields&, const TrackStateFields&) = default;
    };
    struct Transport {
        std::optional<bool> play;
        std::optional<bool> rec;
        std::optional<bool> cycle;
        std::optional<bool> metronome;
        friend bool operator==(const Transport&, const Transport&) = default;
    };
    struct SlotStateFields {
        std::int64_t index = 0;  // numbered as in the slot arguments of requests
        std::optional<std::string> name;
        std::optional<std::string> vendor;
        std::optional<std::string> version;
        std::optional<std::string> format;
        std::optional<bool> bypass;
        std::optional<bool> on;
        std::optional<bool> edit;
        friend bool operator==(const SlotStateFields&, const SlotStateFields&) = default;
    };

    // Absent on updates the script pushes by itself.
    std::optional<ScriptTag> tag;
    bool isFull = false;
    std::int64_t epoch = 0;
    bool settled = false;
    std::optional<Track> track;
    std::optional<TrackStateFields> trackState;
    std::optional<Transport> transport;
    std::optional<std::vector<SlotStateFields>> slotStates;

    friend bool operator==(const ScriptContextUpdate&, const ScriptContextUpdate&) = default;
};

// "slots": which insert slots of the selected track are occupied. Taken as
// sent: duplicates, unsorted and out-of-range indexes are the consumer's.
struct ScriptSlotList {
    struct Slot {
        std::int64_t index = 0;
        bool isEmpty = false;
        std::optional<std::string> name;
        std::optional<std::string> uid;
        friend bool operator==(const Slot&, const Slot&) = default;
    };

    ScriptTag tag = ScriptTag::first();
    // The context epoch the list was taken in.
    std::optional<std::int64_t> epoch;
    std::vector<Slot> slots;

    friend bool operator==(const ScriptSlotList&, const ScriptSlotList&) = default;
};

}  // namespace vexmoor
