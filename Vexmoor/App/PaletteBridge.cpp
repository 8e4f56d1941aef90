/*
 * Engine requests and panel input go on to the weakly held session, and presenter calls go on to
 * the panel. Around these calls the bridge stamps start times on the injected monotonic clock and
 * reports three latencies to the engine. An opening is timed twice: from the request until the
 * session is open, and from the request until the panel window becomes key. For the second timing,
 * openStartedAt_ must survive until panelBecameKey, a dismiss or a later request clears it.
 */
#include "Vexmoor/App/PaletteBridge.hpp"

#include "PaletteCore/Session/PaletteSession.hpp"
#include "PaletteServices/Engine/EngineTiming.hpp"

#include <chrono>

namespace vexmoor {

PaletteBridge::PaletteBridge(std::shared_ptr<PaletteBridgeEngine> engine, std::shared_ptr<PalettePresenting> panel,
                             const Clock& clock)
    : engine_(std::move(engine)), panel_(std::move(panel)), clock_(&clock) {}

// Gives fractional milliseconds from start to now, so for example 12.5 ms stays 12.5 rather than
// rounding to 12.
double PaletteBridge::millisecondsSince(BootClock::time_point start) const {
    return std::chrono::duration<double, std::milli>(clock_->monotonicNow() - start).count();
}

void PaletteBridge::handle(const PaletteRequest& request) {
    const auto session = session_.lock();
    // Before setSession, or once the session is gone, requests are dropped and nothing is timed.
    if (!session) return;
    if (!session->isOpen()) {
        const auto start = clock_->monotonicNow();
        // Set before the session runs: the window may become key while it
        // is still opening.
        openStartedAt_ = start;
        session->handle(request);
        if (session->isOpen()) {
            engine_->recordTiming(EngineTiming::hotkeyToResults, millisecondsSince(start));
            return;
        }
        // This request did not leave the session open (for example it closed at once), so there is
        // no opening for panelBecameKey to time.
        openStartedAt_.reset();
        return;
    }
    session->handle(request);
    // A request to an open session closes or toggles it, so any key-window timing still pending is
    // abandoned.
    openStartedAt_.reset();
}

void PaletteBridge::panelBecameKey() {
    if (!openStartedAt_) return;
    const auto start = *openStartedAt_;
    openStartedAt_.reset();
    engine_->recordTiming(EngineTiming::hotkeyToKeyWindow, millisecondsSince(start));
}

bool PaletteBridge::isVisible() const { return panel_->isVisible(); }

void PaletteBridge::present(const PaletteViewState& state, const std::optional<ScreenRect>& anchorScreenFrame) {
    engine_->setPaletteVisible(true);
    panel_->present(state, anchorScreenFrame);
}

void PaletteBridge::update(const PaletteViewState& state) { panel_->update(state); }

void PaletteBridge::dismiss() {
    panel_->dismiss();
    engine_->setPaletteVisible(false);
    openStartedAt_.reset();
}

void PaletteBridge::perform(const PaletteEffect& effect) { panel_->perform(effect); }
void PaletteBridge::show(const Toast& toast) { panel_->show(toast); }
void PaletteBridge::dismissToast(std::string_view id) { panel_->dismissToast(id); }

void PaletteBridge::handle(const PaletteInput& input) {
    // Toast buttons reach the engine even when no session exists, and the session never sees them.
    if (const auto* toast = input.as<PaletteInput::ToastAction>()) {
        engine_->performToastAction(toast->id);
        return;
    }
    const auto session = session_.lock();
    if (input.kind() == PaletteInput::Kind::textChanged) {
        const auto start = clock_->monotonicNow();
        if (session) session->handle(input);
        // The keystroke timing is recorded whether or not a session handled the input.
        engine_->recordTiming(EngineTiming::keystrokeToResults, millisecondsSince(start));
        return;
    }
    if (session) session->handle(input);
}

}  // namespace vexmoor
