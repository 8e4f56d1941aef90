#pragma once

#include "PaletteServices/Cubase/CubaseWindowLocator.hpp"
#include "PaletteServices/Cubase/CubaseWindowTracker.hpp"

#include <memory>
#include <vector>

namespace vexmoor {

class X11Connection;

namespace WindowList {

// The desktop's on-screen windows, front to back, from the window
// manager's stacking list (_NET_CLIENT_LIST_STACKING), each with its owner
// (_NET_WM_PID) and its bounds on the root window. Normal and dialog
// windows are on layer 0, docks, panels and the like above it; desktop
// windows and hidden or unmapped ones are left out. Empty without a
// display or a window manager. Any thread.
std::vector<WindowInfo> onScreenWindows(X11Connection& x11);

// The tracker's reader: the largest window of the process in that list.
CubaseWindowTracker::BoundsReader boundsReader(std::shared_ptr<X11Connection> x11);

}  // namespace WindowList

}  // namespace vexmoor
