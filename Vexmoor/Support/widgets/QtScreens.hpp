#pragma once

#include "Vexmoor/Support/Screens.hpp"

namespace vexmoor {

// The desktop's screens through Qt (on X11, RandR outputs): frames and
// available areas converted to screen space against the primary screen,
// the screen of the focused window as the main screen, and the pointer.
class QtScreens final : public Screens {
public:
    std::vector<Screen> screens() const override;
    std::optional<Screen> mainScreen() const override;
    std::optional<Point> mouseLocation() const override;

    // Window-list bounds (the X server's pixels, y down) in Qt's desktop
    // coordinates, the space the frames above are flipped from. With a
    // device pixel ratio above 1 (Xft.dpi) Qt scales each screen about its
    // top-left corner; the bounds take the ratio of the screen holding
    // their centre, else of the primary screen.
    static Rect fromWindowList(const Rect& bounds);
};

}  // namespace vexmoor
