#pragma once

#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteServices/MIDI/MIDIPortConfiguration.hpp"
#include "PaletteServices/MIDI/MIDITransport.hpp"

#include <memory>

namespace vexmoor {

// The ports the engine opens, not yet open: the socket bridge in the data
// folder, always, and the system's MIDI ports where the system has them.
// Make a new one for every opening.
std::unique_ptr<MIDITransport> makeMIDITransport(const MIDIPortConfiguration& configuration, const AppPaths& paths);

}  // namespace vexmoor
