/*
 * Builds the SessionFacts snapshot from the live context, the opening context, the engine and the
 * catalog lookup. The live snapshot supplies the slot layout, track name, insert gate and
 * audio-selection flag. The usage bucket is taken from the opening snapshot instead. The engine
 * adds the slot count, macro recording state, default target, script features and the chain map.
 */
#include "PaletteCore/Session/SessionFacts.hpp"

#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"

namespace vexmoor {
namespace {

bool isInstrumentKind(TrackKind kind) {
    return kind == TrackKind::instrument || kind == TrackKind::sampler || kind == TrackKind::drum;
}

bool hasNoInserts(TrackKind kind) {
    return kind == TrackKind::midi || kind == TrackKind::folder || kind == TrackKind::vca;
}

// Checks run in order and the first match wins: no track, then an unconfirmed track, then a track
// with no uid or of a kind without inserts.
std::optional<std::string> trackGate(const ContextSnapshot& live) {
    if (!live.track) return L("No track selected");
    if (SessionFacts::isTrackUncertain(live)) return L("Waiting for Cubase to confirm the track");
    if (!live.track->uid || hasNoInserts(live.track->kind)) return L("This track has no audio inserts");
    return std::nullopt;
}

}  // namespace

bool SessionFacts::isTrackUncertain(const ContextSnapshot& live) { return live.track && !live.settled; }

SessionFacts SessionFacts::make(const ContextSnapshot& live, const ContextSnapshot& opening, PaletteEngineAPI& engine,
                                const CatalogLookup& lookup) {
    // The usage bucket's track kind stays unknown unless the opening context was settled and had a
    // track.
    SessionFacts facts{
        .layout = SlotLayout(live.slots, engine.insertSlotCount()),
        .trackName = live.track ? live.track->name : std::string(),
        .trackGateReason = trackGate(live),
        .isInstrumentTrack = live.track && isInstrumentKind(live.track->kind),
        .isRecordingMacro = engine.recordingSteps().has_value(),
        .defaultTarget = engine.settings().plugins.defaultTarget,
        .hasAudioSelection = live.selection == SelectionKind::audio,
        .usageContext = {.selection = opening.selection,
                         .window = opening.window,
                         .track = opening.settled && opening.track ? opening.track->kind : TrackKind::unknown},
        .processPluginUIDs = lookup.processPluginUIDs,
    };
    const auto& hello = engine.status().script.loaded;
    // With no loaded script the slot viewer gate stays unset; only a loaded script lacking the
    // feature sets it.
    if (hello && !hello->features.contains("slotViewers"))
        facts.slotViewerGateReason = L("Needs a script with slot viewers");
    // insert_or_assign keeps the last chain when two chains share an id.
    for (const PluginChain& chain : engine.chains()) facts.chains.insert_or_assign(ItemRef::chain(chain.id), chain);
    return facts;
}

bool SessionFacts::canProcessAudio(const ItemRef& ref) const {
    const auto* plugin = ref.as<ItemRef::PluginRef>();
    // The uid is upper-cased to match the set's entries, and a null set gives false.
    return hasAudioSelection && plugin && processPluginUIDs &&
           processPluginUIDs->contains(unicode::uppercased(plugin->uid));
}

}  // namespace vexmoor
