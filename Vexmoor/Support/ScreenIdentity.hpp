#pragma once

#include "Vexmoor/Support/Screens.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

// Which screen a window belongs to, and a key per physical display under
// which the palette remembers its position and width.
namespace vexmoor::ScreenIdentity {

// The first screen whose frame equals `rect`; else the one it overlaps
// most, the earlier on a tie; none when it overlaps none.
std::optional<Screen> screen(const Rect& rect, std::span<const Screen> screens);
std::optional<Screen> screen(const Rect& rect, const Screens& screens);

// The first screen holding the mouse, else the main screen, else the first.
std::optional<Screen> screenWithMouse(const Screens& screens);

// An upper-case UUID-shaped text (8-4-4-4-12) derived from the display's
// manufacturer, model, serial number and connector, so it stays with the
// display across restarts and re-arrangements; none when all four are
// empty, so nothing is remembered for a display that cannot be told apart.
std::optional<std::string> displayKey(const Screen& screen);

// The screen frames, primary first, as the window locator takes them.
std::vector<Rect> frames(const Screens& screens);

}  // namespace vexmoor::ScreenIdentity
