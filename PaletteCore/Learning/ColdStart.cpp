#include "PaletteCore/Learning/ColdStart.hpp"

#include "PaletteCore/Support/Hashing.hpp"

#include <string_view>

namespace vexmoor {
namespace {

// "Category/Name" split at the first "/".
CommandKey key(std::string_view text) {
    const std::size_t slash = text.find('/');
    return {std::string(text.substr(0, slash)), std::string(text.substr(slash + 1))};
}

ColdStartTable::Row row(ContextPredicate predicate, std::initializer_list<std::string_view> commands) {
    ColdStartTable::Row out{std::move(predicate), {}};
    for (std::string_view command : commands) out.items.push_back(key(command));
    return out;
}

}  // namespace

const ColdStartTable& ColdStartTable::standard() {
    using P = ContextPredicate;
    static const ColdStartTable table{
        .rows =
            {
                row(P::selection(SelectionKind::audio),
                    {"Process/Normalize", "Audio/Fade In to Cursor", "Audio/Fade Out to Cursor", "Audio/Bounce",
                     "Editors/Open Sample Editor", "Edit/Split at Cursor", "Process/Reverse", "Audio/Detect Silence",
                     "Audio/Events to Part", "Hitpoints/Calculate", "Stem Separation/Separate Stems",
                     "Render in Place/Render"}),
                row(P::selection(SelectionKind::midi),
                    {"MIDI/Quantize", "MIDI/Legato", "Edit/Open Key Editor", "MIDI/Fixed Velocity",
                     "MIDI/Delete Overlaps (mono)", "MIDI/Quantize Lengths", "MIDI/Fixed Lengths",
                     "MIDI/Delete Doubles", "MIDI/Dissolve Part", "MIDI/Bounce", "MIDI Quantize/Set Quantize to 16th",
                     "Chords/Make Chords"}),
                row(P::selection(SelectionKind::nothing),
                    {"Transport/Insert Marker", "AddTrack/Audio", "AddTrack/Instrument", "AddTrack/OpenDialog",
                     "Macro/Zoom to Project", "File/Export Audio Mixdown", "Zoom/Zoom Full", "File/Save New Version"}),
                row(P::selection(SelectionKind::other),
                    {"Edit/Split Range", "Transport/Locators to Selection", "Zoom/Zoom to Selection",
                     "Transport/Loop Selection", "Edit/Duplicate", "Edit/Delete"}),
                row(P::window({WindowKind::mixConsole}),
                    {"MixConsole Snapshots/Save MixConsole Snapshot", "Mixer/Bypass: Inserts",
                     "Mixer/Windows: Close All Plug-Ins", "MixConsole History/Undo MixConsole Step",
                     "Mixer/Hide: Reveal All", "Mixer/Meters: Reset"}),
                row(P::window({WindowKind::keyEditor}),
                    {"MIDI/Quantize", "MIDI/Legato", "MIDI Quantize/Set Quantize to 16th", "MIDI/Fixed Velocity",
                     "Tool/Draw Tool", "Edit/Select All"}),
                row(P::window({WindowKind::sampleEditor}),
                    {"Hitpoints/Calculate", "Sample Editor/Bypass Warping", "Audio Realtime Processing/Unstretch Audio",
                     "Process/Normalize", "Sample Editor/VariAudio - Reanalyze"}),
                row(P::playing(), {"Transport/Insert Marker", "Transport/Cycle", "Transport/Locate Next Marker"}),
                row(P::recording(), {"Transport/Stop", "Transport/Insert Marker"}),
                row(P::track({TrackKind::instrument, TrackKind::sampler, TrackKind::drum}),
                    {"Edit/Edit VST Instrument"}),
                row(P::track({TrackKind::folder}),
                    {"Project/Folding: Toggle Selected Track", "Project/Folding: Unfold Tracks"}),
            },
        .rankWeight = defaultRankWeight,
    };
    return table;
}

std::unordered_map<ItemRef, double> ColdStartTable::weights(const RankingContext& context) const {
    std::unordered_map<ItemRef, double> out;
    for (const Row& row : rows) {
        if (!row.predicate.holds(context)) continue;
        for (std::size_t p = 0; p < row.items.size(); ++p)
            out[ItemRef::command(row.items[p])] += rankWeight / static_cast<double>(p + 1);
    }
    return out;
}

std::vector<CommandKey> ColdStartTable::citedCommands() const {
    std::vector<CommandKey> out;
    for (const Row& row : rows) out.insert(out.end(), row.items.begin(), row.items.end());
    return out;
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::ColdStartTable::Row>::operator()(
    const vexmoor::ColdStartTable::Row& row) const {
    std::size_t seed = std::hash<vexmoor::ContextPredicate>{}(row.predicate);
    vexmoor::hashCombine(seed, row.items.size());
    for (const auto& key : row.items) vexmoor::hashAppend(seed, key);
    return seed;
}

std::size_t std::hash<vexmoor::ColdStartTable>::operator()(const vexmoor::ColdStartTable& table) const {
    std::size_t seed = std::hash<double>{}(table.rankWeight);
    for (const auto& row : table.rows) vexmoor::hashAppend(seed, row);
    return seed;
}
