#pragma once

#include "PaletteCore/Support/Hashing.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vexmoor {

// The engine's latency samples in milliseconds, oldest first, and the
// app's memory footprint when it could be read.
struct EngineStats {
    // Per list: a new sample beyond this drops the oldest.
    static constexpr std::size_t maxSamples = 200;

    std::vector<double> hotkeyToKeyWindow;   // hot key → palette window is key
    std::vector<double> hotkeyToResults;     // hot key → first rows shown
    std::vector<double> keystrokeToResults;  // keystroke → its rows shown
    std::vector<double> contextSnapshot;     // one context snapshot
    std::optional<std::uint64_t> physicalFootprintBytes;

    friend bool operator==(const EngineStats&, const EngineStats&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::EngineStats> {
    std::size_t operator()(const vexmoor::EngineStats& s) const noexcept {
        return vexmoor::hashFields(s.hotkeyToKeyWindow, s.hotkeyToResults, s.keystrokeToResults, s.contextSnapshot,
                                   s.physicalFootprintBytes);
    }
};
