#pragma once

#include "PaletteServices/Diagnostics/AccessibilityDiagnostics.hpp"
#include "PaletteServices/Diagnostics/LagStatistics.hpp"
#include "PaletteServices/Diagnostics/MenuSnapshot.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace vexmoor {

// The blocking work of the Accessibility diagnostics of the control socket,
// as five replaceable operations: the handlers never touch Accessibility
// themselves, so any backend with these operations can stand in. Holds no
// state; every operation may be called from any thread and may block for as
// long as the Accessibility calls behind it take.
struct CLIDiagnosticsBackend {
    using StopTest = std::function<bool()>;

    // diag ax, on the main thread: sends nothing to Cubase.
    std::function<AccessibilityDiagnostics::TrustReport()> trust;
    // diag ax.
    std::function<AccessibilityDiagnostics::WindowsReport(std::int32_t pid, const CubaseUITable& table)> windows;
    // diag selection.
    std::function<AccessibilityDiagnostics::SelectionReport(std::int32_t pid, const CubaseUITable& table)> selection;
    // diag snap.
    std::function<MenuSnapshot(std::int32_t pid)> menuSnapshot;
    // diag lag: samples for `seconds`, or fewer once `shouldStop` answers
    // true; it may be read while another thread sets what it reads.
    std::function<std::vector<LagSample>(std::int32_t pid, const CubaseUITable& table, double seconds,
                                         StopTest shouldStop)>
        measureLag;

    // Read passes of the selection report.
    static constexpr int selectionReads = 20;
    // Seconds between two reads of the lag probe.
    static constexpr double lagInterval = 0.005;

    // The readers over `environment`; their DiagnosticErrors pass out
    // unchanged.
    static CLIDiagnosticsBackend readers(AccessibilityDiagnostics::Environment environment);
    // The readers over the system's Accessibility: the app's backend.
    static const CLIDiagnosticsBackend& live();
};

}  // namespace vexmoor
