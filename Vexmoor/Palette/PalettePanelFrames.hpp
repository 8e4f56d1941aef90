#pragma once

#include "Vexmoor/Palette/PaletteLayout.hpp"
#include "Vexmoor/Toasts/ToastPlacement.hpp"

#include "PaletteCore/Persistence/Settings.hpp"
#include "PaletteCore/Support/Geometry.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace vexmoor {

class Screens;

// The palette window's frame as the bookkeeping reads and sets it, in
// screen space (y up).
class PanelFrameWindow {
public:
    virtual ~PanelFrameWindow() = default;
    virtual Rect frame() const = 0;
    virtual bool isVisible() const = 0;
    // `heightChanged` asks for the shadow to be redrawn.
    virtual void setFrame(const Rect& frame, bool heightChanged) = 0;
};

// Where the palette goes and how wide it is: the placement per display on
// opening, height changes that keep the top edge, widths dragged with the
// edge handles (per display, in memory), and positions the user dragged it
// to, saved under the display's key when it is dismissed. Main thread only.
class PalettePanelFrames {
public:
    static constexpr double minimumWidth = 560;
    static constexpr Rect fallbackFrame{0, 0, 1440, 900};

    struct ResizedWidth {
        std::int64_t base = 0;  // the settings width in force when it was dragged
        double width = 0;
        friend bool operator==(const ResizedWidth&, const ResizedWidth&) = default;
    };
    using SavePosition = std::function<void(const std::string& displayKey, const Settings::Position& position)>;

    // Both must outlive the bookkeeping.
    PalettePanelFrames(PanelFrameWindow& window, const Screens& screens);

    // Called after the frame of a visible panel changed (toasts follow it).
    std::function<void()> onVisibleFrameChange;

    // A hidden panel is placed on the anchor's screen (Cubase's), else the
    // mouse's; a visible one only takes the new height.
    void present(const std::optional<Rect>& anchorScreenFrame, double height, const Settings& settings);
    // A visible panel takes the height; a hidden one keeps its top-left
    // corner and takes the settings width.
    void update(double height, const Settings& settings);
    // Keeps the left and top edges, inside the panel's screen.
    void resizeHeight(double height);
    // A handle's proposed width; the other edge stays. A finished drag is
    // remembered for the panel's display.
    void resize(double width, PaletteLayout::Edge edge, bool ended, const Settings& settings);
    // The window moved: a move away from where it was placed is the user's.
    void windowMoved();
    // Before the panel is ordered out: saves a dragged position (when the
    // settings ask for it) and keeps the frame for the toasts.
    void dismissing(const Settings& settings, const SavePosition& savePosition);

    ToastAnchor toastAnchor() const;

    const std::optional<Rect>& placedFrame() const { return placedFrame_; }
    bool movedByUser() const { return movedByUser_; }
    const std::optional<Rect>& lastFrame() const { return lastFrame_; }
    const std::map<std::string, ResizedWidth>& resizedWidths() const { return resizedWidths_; }

private:
    double requestedWidth(const std::optional<std::string>& displayKey, const Settings& settings) const;
    void setPanelFrame(const Rect& frame);

    PanelFrameWindow* window_;
    const Screens* screens_;
    std::optional<Rect> placedFrame_;
    bool movedByUser_ = false;
    std::optional<Rect> lastFrame_;
    std::map<std::string, ResizedWidth> resizedWidths_;
};

}  // namespace vexmoor
