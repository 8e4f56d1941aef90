#pragma once

#include "PaletteCore/Support/Geometry.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

// What a display says about itself; any field may be empty.
struct DisplayDevice {
    std::string manufacturer;
    std::string model;
    std::string serialNumber;
    std::string connector;  // the output's name, such as "DP-1"
    friend bool operator==(const DisplayDevice&, const DisplayDevice&) = default;
};

// One screen in screen space: points, y growing upwards, origin at the
// bottom-left corner of the primary screen when it sits at the desktop's
// top-left corner (ScreenSpace.hpp has the whole rule).
struct Screen {
    Rect frame;
    // The frame less the panels and docks of the desktop.
    Rect visibleFrame;
    DisplayDevice device;
    friend bool operator==(const Screen&, const Screen&) = default;
};

// The desktop's screens as the palette and the window locator see them.
// Main thread only.
class Screens {
public:
    virtual ~Screens() = default;
    // In the system's order, the primary screen first.
    virtual std::vector<Screen> screens() const = 0;
    // The screen of the active window; none when no window of ours is active.
    virtual std::optional<Screen> mainScreen() const = 0;
    // In screen space; none when the pointer cannot be read.
    virtual std::optional<Point> mouseLocation() const = 0;
};

// A fixed desktop for tests and previews.
class FixedScreens final : public Screens {
public:
    std::vector<Screen> list;
    std::optional<std::size_t> mainIndex;
    std::optional<Point> mouse;

    std::vector<Screen> screens() const override { return list; }
    std::optional<Screen> mainScreen() const override {
        if (!mainIndex || *mainIndex >= list.size()) return std::nullopt;
        return list[*mainIndex];
    }
    std::optional<Point> mouseLocation() const override { return mouse; }
};

}  // namespace vexmoor
