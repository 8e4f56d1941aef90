#pragma once

#include "PaletteCore/Learning/UsageEvent.hpp"
#include "PaletteCore/Model/ContextSnapshot.hpp"
#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Model/PluginChain.hpp"
#include "PaletteCore/Persistence/Settings.hpp"
#include "PaletteCore/Session/CatalogLookup.hpp"
#include "PaletteCore/Session/SlotLayout.hpp"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace vexmoor {

class PaletteEngineAPI;

// What every row behaviour reads of the current context: one snapshot per
// render or key press, so the footer and the keys agree.
struct SessionFacts {
    // The selected track's insert slots as last reported.
    SlotLayout layout;
    std::string trackName;  // empty without a track
    // Why nothing can be inserted on the selected track now.
    std::optional<std::string> trackGateReason;
    // Why slot commands other than clearing cannot run with the script.
    std::optional<std::string> slotViewerGateReason;
    bool isInstrumentTrack = false;
    bool isRecordingMacro = false;
    Settings::PluginTarget defaultTarget = Settings::PluginTarget::afterLast;
    bool hasAudioSelection = false;  // offline processing is possible
    // The bucket recorded with runs started from the palette.
    UsageContext usageContext;
    // Upper-cased uids of the plug-ins Cubase offers as process commands;
    // the catalog lookup's own set. Null counts as empty.
    std::shared_ptr<const std::unordered_set<std::string>> processPluginUIDs;
    std::unordered_map<ItemRef, PluginChain> chains;

    // From the live context, the context the palette opened under (the
    // usage bucket comes from that one) and the engine.
    static SessionFacts make(const ContextSnapshot& live, const ContextSnapshot& opening, PaletteEngineAPI& engine,
                             const CatalogLookup& lookup);

    // The live context has a track that Cubase has not confirmed yet.
    static bool isTrackUncertain(const ContextSnapshot& live);

    // Audio is selected and the plug-in `ref` names is offered as a process
    // command.
    bool canProcessAudio(const ItemRef& ref) const;
};

}  // namespace vexmoor
