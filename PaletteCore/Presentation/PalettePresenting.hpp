#pragma once

#include "PaletteCore/Presentation/PaletteInput.hpp"
#include "PaletteCore/Presentation/PaletteViewState.hpp"
#include "PaletteCore/Presentation/ScreenRect.hpp"
#include "PaletteCore/Presentation/Toast.hpp"

#include <optional>
#include <string_view>

// The two interfaces between the palette logic and the palette window.
// Neither side sees the other's types, so each can be built and exercised
// alone. Main thread only; each side holds the other weakly, and a call on
// a side that is gone is skipped while the caller goes on as if it had been
// made. There are no errors at this boundary.

namespace vexmoor {

// A palette front end. The palette logic presents, updates and dismisses
// the palette through it; the engine shows its toasts through it too.
class PalettePresenting {
public:
    virtual ~PalettePresenting() = default;

    // The window is on screen. The palette logic keeps its own open flag.
    virtual bool isVisible() const = 0;
    // Shows the palette as the key window with the query field focused,
    // placed relative to `anchorScreenFrame` (Cubase's window), or by the
    // front end's own rules when that is absent.
    virtual void present(const PaletteViewState& state, const std::optional<ScreenRect>& anchorScreenFrame) = 0;
    // Redraws with the new state; the query field follows QueryFieldRevision.
    virtual void update(const PaletteViewState& state) = 0;
    virtual void dismiss() = 0;
    virtual void perform(const PaletteEffect& effect) = 0;
    // A toast with the id of one on screen replaces it in place.
    virtual void show(const Toast& toast) = 0;
    // Nothing when no toast has this id.
    virtual void dismissToast(std::string_view id) = 0;
};

// The palette logic as the window sees it: every input, in the order the
// user produced it.
class PaletteControlling {
public:
    virtual ~PaletteControlling() = default;

    virtual void handle(const PaletteInput& input) = 0;
};

}  // namespace vexmoor
