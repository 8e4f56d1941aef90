#pragma once

#include "PaletteServices/Diagnostics/AccessibilityDiagnostics.hpp"
#include "PaletteServices/Diagnostics/LagStatistics.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace vexmoor {

// Reads the title of Cubase's undo item over and over, timing each read:
// how quickly Cubase answers Accessibility while the user works. Blocks for
// the whole run; meant for a thread of its own.
class LagProbe {
public:
    // Seconds: the messaging time-out of the reads.
    static constexpr float timeout = 2.0f;

    // Finds the undo item. Throws DiagnosticError notTrusted,
    // menuBarUnavailable, or menuItemNotFound with the table's undo path.
    LagProbe(AccessibilityDiagnostics::Environment environment, std::int32_t pid, const CubaseUITable& table);

    // Samples in the order taken, on the environment's boot-time clock, for
    // `duration` seconds with a pause of `interval` after each read. A read
    // that fails still counts: its duration is often the time-out itself.
    // `shouldStop` is asked before the first read and after each pause.
    std::vector<LagSample> run(double duration, double interval, const std::function<bool()>& shouldStop) const;

private:
    double uptime() const;

    AccessibilityDiagnostics::Environment environment_;
    AXElement item_;
};

}  // namespace vexmoor
