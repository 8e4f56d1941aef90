/*
 * Times repeated title reads of Cubase's undo item. The constructor copies the environment with
 * the probe's own time-out and finds the item once; run then reads it until the deadline or a stop
 * request, pausing after each read.
 */
#include "PaletteServices/Diagnostics/LagProbe.hpp"

#include "PaletteServices/Diagnostics/DiagnosticError.hpp"

#include <chrono>
#include <cmath>

namespace vexmoor {

namespace {

AccessibilityDiagnostics::Environment withProbeTimeout(AccessibilityDiagnostics::Environment environment) {
    environment.client.timeout = LagProbe::timeout;
    return environment;
}

AXElement undoItem(const AccessibilityDiagnostics::Environment& environment, std::int32_t pid,
                   const CubaseUITable& table) {
    const AXElement bar = AccessibilityDiagnostics::menuBar(environment, pid);
    auto item = environment.client.menuItem(bar, table.undoPath);
    // A failed lookup and a lookup that finds nothing both throw menuItemNotFound with the table's
    // undo path; menuBar throws first on missing trust or an unreadable bar.
    if (!item.ok() || !item.value()) throw DiagnosticError::menuItemNotFound(table.undoPath);
    return *std::move(item).value();
}

}  // namespace

LagProbe::LagProbe(AccessibilityDiagnostics::Environment environment, std::int32_t pid, const CubaseUITable& table)
    : environment_(withProbeTimeout(std::move(environment))), item_(undoItem(environment_, pid, table)) {}

double LagProbe::uptime() const {
    // Needs a clock in the environment; its monotonic time since its epoch, as seconds in a
    // double.
    return std::chrono::duration<double>(environment_.clock->monotonicNow().time_since_epoch()).count();
}

std::vector<LagSample> LagProbe::run(double duration, double interval, const std::function<bool()>& shouldStop) const {
    std::vector<LagSample> samples;
    // The deadline is fixed before the first stop test, so time spent there counts against the
    // duration.
    const double deadline = uptime() + duration;
    if (shouldStop()) return samples;
    const auto pause = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(std::isfinite(interval) && interval > 0 ? interval : 0));
    for (;;) {
        const double start = uptime();
        // Also ends a run whose duration is not a number.
        if (!(deadline > start)) break;
        (void)environment_.client.string(item_, AXAttribute::title);
        // Only the time is kept; a read that starts before the deadline is still taken and may end
        // after it.
        samples.push_back({.start = start, .duration = uptime() - start});
        environment_.sleep(pause);
        if (shouldStop()) break;
    }
    return samples;
}

}  // namespace vexmoor
