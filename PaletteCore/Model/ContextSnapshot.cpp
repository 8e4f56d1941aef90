#include "PaletteCore/Model/ContextSnapshot.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

namespace vexmoor {

const ContextSnapshot& ContextSnapshot::empty() {
    static const ContextSnapshot snapshot;
    return snapshot;
}

Json JSONCodec<RGBA>::encode(const RGBA& c) {
    return JSONObjectWriter().set("red", c.red).set("green", c.green).set("blue", c.blue).set("alpha", c.alpha).take();
}

RGBA JSONCodec<RGBA>::decode(const Json& json) {
    JSONObjectReader r(json);
    return {.red = r.required<double>("red"),
            .green = r.required<double>("green"),
            .blue = r.required<double>("blue"),
            .alpha = r.required<double>("alpha")};
}

Json JSONCodec<TrackInfo>::encode(const TrackInfo& t) {
    return JSONObjectWriter()
        .setOptional("uid", t.uid)
        .set("name", t.name)
        .setOptional("color", t.color)
        .set("kind", t.kind)
        .setOptional("rawType", t.rawType)
        .setOptional("isMuted", t.isMuted)
        .setOptional("isSoloed", t.isSoloed)
        .setOptional("isRecordEnabled", t.isRecordEnabled)
        .setOptional("isMonitoring", t.isMonitoring)
        .setOptional("isEditorOpen", t.isEditorOpen)
        .setOptional("isInstrumentOpen", t.isInstrumentOpen)
        .take();
}

TrackInfo JSONCodec<TrackInfo>::decode(const Json& json) {
    JSONObjectReader r(json);
    return {.uid = r.optional<std::string>("uid"),
            .name = r.required<std::string>("name"),
            .color = r.optional<RGBA>("color"),
            .kind = r.required<TrackKind>("kind"),
            .rawType = r.optional<std::string>("rawType"),
            .isMuted = r.optional<bool>("isMuted"),
            .isSoloed = r.optional<bool>("isSoloed"),
            .isRecordEnabled = r.optional<bool>("isRecordEnabled"),
            .isMonitoring = r.optional<bool>("isMonitoring"),
            .isEditorOpen = r.optional<bool>("isEditorOpen"),
            .isInstrumentOpen = r.optional<bool>("isInstrumentOpen")};
}

Json JSONCodec<SlotState>::encode(const SlotState& s) {
    return JSONObjectWriter()
        .set("index", s.index)
        .set("pluginName", s.pluginName)
        .set("vendor", s.vendor)
        .setOptional("uid", s.uid)
        .setOptional("isBypassed", s.isBypassed)
        .setOptional("isOn", s.isOn)
        .setOptional("isEditorOpen", s.isEditorOpen)
        .take();
}

SlotState JSONCodec<SlotState>::decode(const Json& json) {
    JSONObjectReader r(json);
    return {.index = r.required<std::int64_t>("index"),
            .pluginName = r.required<std::string>("pluginName"),
            .vendor = r.required<std::string>("vendor"),
            .uid = r.optional<std::string>("uid"),
            .isBypassed = r.optional<bool>("isBypassed"),
            .isOn = r.optional<bool>("isOn"),
            .isEditorOpen = r.optional<bool>("isEditorOpen")};
}

Json JSONCodec<TransportState>::encode(const TransportState& t) {
    return JSONObjectWriter()
        .set("isPlaying", t.isPlaying)
        .set("isRecording", t.isRecording)
        .set("isCycleOn", t.isCycleOn)
        .set("isMetronomeOn", t.isMetronomeOn)
        .take();
}

TransportState JSONCodec<TransportState>::decode(const Json& json) {
    JSONObjectReader r(json);
    return {.isPlaying = r.required<bool>("isPlaying"),
            .isRecording = r.required<bool>("isRecording"),
            .isCycleOn = r.required<bool>("isCycleOn"),
            .isMetronomeOn = r.required<bool>("isMetronomeOn")};
}

Json JSONCodec<ContextSnapshot>::encode(const ContextSnapshot& s) {
    return JSONObjectWriter()
        .set("epoch", s.epoch)
        .set("settled", s.settled)
        .setOptional("track", s.track)
        .set("slots", s.slots)
        .setOptional("transport", s.transport)
        .set("selection", s.selection)
        .set("window", s.window)
        .setOptional("lastUndo", s.lastUndo)
        .set("isCubaseFrontmost", s.isCubaseFrontmost)
        .take();
}

ContextSnapshot JSONCodec<ContextSnapshot>::decode(const Json& json) {
    JSONObjectReader r(json);
    return {.epoch = r.required<std::int64_t>("epoch"),
            .settled = r.required<bool>("settled"),
            .track = r.optional<TrackInfo>("track"),
            .slots = r.required<std::vector<SlotState>>("slots"),
            .transport = r.optional<TransportState>("transport"),
            .selection = r.required<SelectionKind>("selection"),
            .window = r.required<WindowKind>("window"),
            .lastUndo = r.optional<std::string>("lastUndo"),
            .isCubaseFrontmost = r.required<bool>("isCubaseFrontmost")};
}

}  // namespace vexmoor
