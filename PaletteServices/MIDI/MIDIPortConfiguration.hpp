#pragma once

#include "PaletteCore/Model/AppVariant.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vexmoor {

// The name of the MIDI client and of both ports, and the fixed unique ids of
// the two endpoints. ALSA has no settable ids: there a lock file stands in
// for "id already taken".
struct MIDIPortConfiguration {
    std::string name;
    std::optional<std::int32_t> sourceUniqueID;
    std::optional<std::int32_t> destinationUniqueID;

    // The ports of a build variant: "Vexmoor" or "Vexmoor Dev" with their ids.
    static MIDIPortConfiguration production(AppVariant variant);

    friend bool operator==(const MIDIPortConfiguration&, const MIDIPortConfiguration&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::MIDIPortConfiguration> {
    std::size_t operator()(const vexmoor::MIDIPortConfiguration& configuration) const noexcept;
};
