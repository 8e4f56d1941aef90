#include "PaletteServices/MIDI/MIDIPortConfiguration.hpp"

#include "PaletteCore/Support/Hashing.hpp"

namespace vexmoor {

MIDIPortConfiguration MIDIPortConfiguration::production(AppVariant variant) {
    return {
        .name = std::string(midiPortName(variant)),
        .sourceUniqueID = midiSourceUniqueID(variant),
        .destinationUniqueID = midiDestinationUniqueID(variant),
    };
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::MIDIPortConfiguration>::operator()(
    const vexmoor::MIDIPortConfiguration& configuration) const noexcept {
    using vexmoor::hashAppend;
    std::size_t seed = 0;
    hashAppend(seed, configuration.name);
    hashAppend(seed, configuration.sourceUniqueID);
    hashAppend(seed, configuration.destinationUniqueID);
    return seed;
}
