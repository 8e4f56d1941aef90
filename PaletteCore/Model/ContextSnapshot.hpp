#pragma once

#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

// The raw strings are stored: they are parts of the learning context keys.
enum class SelectionKind { unknown, nothing, audio, midi, mixed, other };
enum class WindowKind {
    unknown,
    project,
    keyEditor,
    drumEditor,
    scoreEditor,
    listEditor,
    sampleEditor,
    audioPartEditor,
    patternEditor,
    mixConsole,
    other,
};
enum class TrackKind { unknown, audio, instrument, sampler, drum, midi, group, fx, vca, folder, input, output, other };

template <>
struct EnumTraits<SelectionKind> {
    static constexpr std::string_view typeName = "SelectionKind";
    static constexpr EnumCase<SelectionKind> cases[] = {
        {SelectionKind::unknown, "unknown"}, {SelectionKind::nothing, "none"}, {SelectionKind::audio, "audio"},
        {SelectionKind::midi, "midi"},       {SelectionKind::mixed, "mixed"},  {SelectionKind::other, "other"},
    };
};

template <>
struct EnumTraits<WindowKind> {
    static constexpr std::string_view typeName = "WindowKind";
    static constexpr EnumCase<WindowKind> cases[] = {
        {WindowKind::unknown, "unknown"},
        {WindowKind::project, "project"},
        {WindowKind::keyEditor, "keyEditor"},
        {WindowKind::drumEditor, "drumEditor"},
        {WindowKind::scoreEditor, "scoreEditor"},
        {WindowKind::listEditor, "listEditor"},
        {WindowKind::sampleEditor, "sampleEditor"},
        {WindowKind::audioPartEditor, "audioPartEditor"},
        {WindowKind::patternEditor, "patternEditor"},
        {WindowKind::mixConsole, "mixConsole"},
        {WindowKind::other, "other"},
    };
};

template <>
struct EnumTraits<TrackKind> {
    static constexpr std::string_view typeName = "TrackKind";
    static constexpr EnumCase<TrackKind> cases[] = {
        {TrackKind::unknown, "unknown"}, {TrackKind::audio, "audio"}, {TrackKind::instrument, "instrument"},
        {TrackKind::sampler, "sampler"}, {TrackKind::drum, "drum"},   {TrackKind::midi, "midi"},
        {TrackKind::group, "group"},     {TrackKind::fx, "fx"},       {TrackKind::vca, "vca"},
        {TrackKind::folder, "folder"},   {TrackKind::input, "input"}, {TrackKind::output, "output"},
        {TrackKind::other, "other"},
    };
};

// Components as the script reports them; no range is enforced.
struct RGBA {
    double red = 0, green = 0, blue = 0, alpha = 0;
    friend bool operator==(const RGBA&, const RGBA&) = default;
};

// An absent optional means never reported or unreadable, not false.
struct TrackInfo {
    std::optional<std::string> uid;
    std::string name;
    std::optional<RGBA> color;
    TrackKind kind = TrackKind::unknown;
    std::optional<std::string> rawType;
    std::optional<bool> isMuted;
    std::optional<bool> isSoloed;
    std::optional<bool> isRecordEnabled;
    std::optional<bool> isMonitoring;
    std::optional<bool> isEditorOpen;
    std::optional<bool> isInstrumentOpen;

    friend bool operator==(const TrackInfo&, const TrackInfo&) = default;
};

struct SlotState {
    std::int64_t index = 0;
    std::string pluginName;  // empty for an empty slot
    std::string vendor;
    std::optional<std::string> uid;
    std::optional<bool> isBypassed;
    std::optional<bool> isOn;
    std::optional<bool> isEditorOpen;

    bool isEmpty() const { return pluginName.empty(); }
    friend bool operator==(const SlotState&, const SlotState&) = default;
};

struct TransportState {
    bool isPlaying = false;
    bool isRecording = false;
    bool isCycleOn = false;
    bool isMetronomeOn = false;
    friend bool operator==(const TransportState&, const TransportState&) = default;
};

// What Cubase is doing at one moment. The default value is the empty snapshot.
struct ContextSnapshot {
    std::int64_t epoch = 0;
    bool settled = false;
    std::optional<TrackInfo> track;
    std::vector<SlotState> slots;
    std::optional<TransportState> transport;
    SelectionKind selection = SelectionKind::unknown;
    WindowKind window = WindowKind::unknown;
    std::optional<std::string> lastUndo;
    bool isCubaseFrontmost = false;

    static const ContextSnapshot& empty();
    friend bool operator==(const ContextSnapshot&, const ContextSnapshot&) = default;
};

template <>
struct JSONCodec<RGBA> {
    static Json encode(const RGBA& c);
    static RGBA decode(const Json& json);
};
template <>
struct JSONCodec<TrackInfo> {
    static Json encode(const TrackInfo& t);
    static TrackInfo decode(const Json& json);
};
template <>
struct JSONCodec<SlotState> {
    static Json encode(const SlotState& s);
    static SlotState decode(const Json& json);
};
template <>
struct JSONCodec<TransportState> {
    static Json encode(const TransportState& t);
    static TransportState decode(const Json& json);
};
template <>
struct JSONCodec<ContextSnapshot> {
    static Json encode(const ContextSnapshot& s);
    static ContextSnapshot decode(const Json& json);
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::RGBA> {
    std::size_t operator()(const vexmoor::RGBA& c) const noexcept {
        return vexmoor::hashFields(c.red, c.green, c.blue, c.alpha);
    }
};

VEXMOOR_HASH_FIELDS(vexmoor::TrackInfo, t, t.uid, t.name, t.color, t.kind, t.rawType, t.isMuted, t.isSoloed,
                    t.isRecordEnabled, t.isMonitoring, t.isEditorOpen, t.isInstrumentOpen);
VEXMOOR_HASH_FIELDS(vexmoor::SlotState, s, s.index, s.pluginName, s.vendor, s.uid, s.isBypassed, s.isOn,
                    s.isEditorOpen);
VEXMOOR_HASH_FIELDS(vexmoor::TransportState, t, t.isPlaying, t.isRecording, t.isCycleOn, t.isMetronomeOn);
VEXMOOR_HASH_FIELDS(vexmoor::ContextSnapshot, s, s.epoch, s.settled, s.track, s.slots, s.transport, s.selection,
                    s.window, s.lastUndo, s.isCubaseFrontmost);
