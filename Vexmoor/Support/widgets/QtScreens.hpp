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
};

}  // namespace vexmoor
