#pragma once

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteCore/Engine/PaletteRequest.hpp"
#include "PaletteCore/Presentation/PalettePresenting.hpp"

#include <memory>
#include <optional>
#include <string_view>

namespace vexmoor {

enum class EngineTiming;
class PaletteEngine;
class PaletteSession;

// What the bridge needs of the engine.
class PaletteBridgeEngine {
public:
    virtual ~PaletteBridgeEngine() = default;
    virtual bool isPaletteVisible() const = 0;
    virtual void setPaletteVisible(bool visible) = 0;
    virtual void recordTiming(EngineTiming timing, double milliseconds) = 0;
    virtual void performToastAction(std::string_view id) = 0;
};

// The app's engine as the bridge sees it (its members of those names).
class LivePaletteBridgeEngine final : public PaletteBridgeEngine {
public:
    explicit LivePaletteBridgeEngine(std::shared_ptr<PaletteEngine> engine) : engine_(std::move(engine)) {}
    bool isPaletteVisible() const override;
    void setPaletteVisible(bool visible) override;
    void recordTiming(EngineTiming timing, double milliseconds) override;
    void performToastAction(std::string_view id) override;

private:
    std::shared_ptr<PaletteEngine> engine_;
};

// Sits between the palette logic and the palette window: the session's
// presenter, the panel's input sink and the target of the engine's palette
// requests. It passes everything through and adds three things: it times
// how fast the palette opens and answers keystrokes (on the boot-time
// clock), tells the engine whether the palette is on screen, and sends
// toast buttons to the engine, never to the session.
//
// Made once at start-up and kept for the life of the process. Main thread
// only.
class PaletteBridge final : public PalettePresenting, public PaletteControlling {
public:
    // `clock` must outlive the bridge.
    PaletteBridge(std::shared_ptr<PaletteBridgeEngine> engine, std::shared_ptr<PalettePresenting> panel,
                  const Clock& clock);

    // Assigned once the session exists; held weakly.
    void setSession(std::weak_ptr<PaletteSession> session) { session_ = std::move(session); }

    // Open, toggle and close requests of the engine.
    void handle(const PaletteRequest& request);
    // The panel's window became the key window.
    void panelBecameKey();

    bool isVisible() const override;
    void present(const PaletteViewState& state, const std::optional<ScreenRect>& anchorScreenFrame) override;
    void update(const PaletteViewState& state) override;
    void dismiss() override;
    void perform(const PaletteEffect& effect) override;
    void show(const Toast& toast) override;
    void dismissToast(std::string_view id) override;

    void handle(const PaletteInput& input) override;

    // Start of the opening being timed for the key window, if any.
    const std::optional<BootClock::time_point>& openStartedAt() const { return openStartedAt_; }

private:
    double millisecondsSince(BootClock::time_point start) const;

    std::shared_ptr<PaletteBridgeEngine> engine_;
    std::shared_ptr<PalettePresenting> panel_;
    std::weak_ptr<PaletteSession> session_;
    std::optional<BootClock::time_point> openStartedAt_;
    const Clock* clock_;
};

}  // namespace vexmoor
