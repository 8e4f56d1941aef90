/*
 * Adapts the Accessibility readers to the five backend operations, binding one environment into
 * each and fixing the selection read count and lag pause from the backend's constants.
 */
#include "PaletteServices/Diagnostics/CLIDiagnosticsBackend.hpp"

#include "PaletteServices/Diagnostics/LagProbe.hpp"

namespace vexmoor {

// Each lambda captures its own copy of `environment`, so the backend does not depend on the
// argument once built.
CLIDiagnosticsBackend CLIDiagnosticsBackend::readers(AccessibilityDiagnostics::Environment environment) {
    return {
        .trust = [environment] { return AccessibilityDiagnostics::trust(environment); },
        .windows =
            [environment](std::int32_t pid, const CubaseUITable& table) {
                return AccessibilityDiagnostics::windows(environment, pid, table);
            },
        .selection =
            [environment](std::int32_t pid, const CubaseUITable& table) {
                return AccessibilityDiagnostics::selection(environment, pid, table, selectionReads);
            },
        .menuSnapshot =
            [environment](std::int32_t pid) { return AccessibilityDiagnostics::menuSnapshot(environment, pid); },
        .measureLag =
            [environment](std::int32_t pid, const CubaseUITable& table, double seconds, StopTest shouldStop) {
                // A fresh probe per call, so the undo item is looked up anew each measurement and
                // a lookup failure throws before any sample.
                return LagProbe(environment, pid, table).run(seconds, lagInterval, shouldStop);
            },
    };
}

const CLIDiagnosticsBackend& CLIDiagnosticsBackend::live() {
    // Built on the first call only; the language runs this initialization once even under
    // concurrent first calls.
    static const CLIDiagnosticsBackend backend = readers(AccessibilityDiagnostics::Environment::live());
    return backend;
}

}  // namespace vexmoor
