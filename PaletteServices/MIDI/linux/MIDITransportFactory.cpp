#include "PaletteServices/MIDI/MIDITransportFactory.hpp"

#include "PaletteServices/MIDI/CompositeMIDITransport.hpp"
#include "PaletteServices/MIDI/MIDISocketBridge.hpp"
#include "PaletteServices/System/Log.hpp"

#include <vector>

#ifdef VEXMOOR_HAVE_ALSA
#include "PaletteServices/MIDI/linux/ALSASequencerTransport.hpp"
#endif

namespace vexmoor {

std::unique_ptr<MIDITransport> makeMIDITransport([[maybe_unused]] const MIDIPortConfiguration& configuration,
                                                 const AppPaths& paths) {
    std::vector<std::unique_ptr<MIDITransport>> parts;
    parts.push_back(std::make_unique<MIDISocketBridge>(paths.root / MIDISocketBridge::socketFileName));
#ifdef VEXMOOR_HAVE_ALSA
    if (const auto problem = ALSASequencerTransport::sequencerProblem()) {
        Log("midi").error("midi sequencer not available: " + problem->description());
    } else {
        // The data folder is the variant's own, so is this lock.
        parts.push_back(std::make_unique<ALSASequencerTransport>(configuration, paths.root / "midi.lock"));
    }
#endif
    if (parts.size() == 1) return std::move(parts.front());
    return std::make_unique<CompositeMIDITransport>(std::move(parts));
}

}  // namespace vexmoor
