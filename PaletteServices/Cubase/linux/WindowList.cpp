#include "PaletteServices/Cubase/WindowList.hpp"

#include "PaletteServices/X11/X11Connection.hpp"
#include "PaletteServices/X11/linux/X11Support.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <limits>

namespace vexmoor::WindowList {
namespace {

// Far more top-level windows than any desktop has.
constexpr std::size_t maxWindows = 4096;
constexpr std::size_t maxStates = 32;

struct Atoms {
    Atom stacking, pid, type, state, hidden, normal, dialog, desktop;
    explicit Atoms(X11Connection& x11)
        : stacking(x11.atom("_NET_CLIENT_LIST_STACKING")),
          pid(x11.atom("_NET_WM_PID")),
          type(x11.atom("_NET_WM_WINDOW_TYPE")),
          state(x11.atom("_NET_WM_STATE")),
          hidden(x11.atom("_NET_WM_STATE_HIDDEN")),
          normal(x11.atom("_NET_WM_WINDOW_TYPE_NORMAL")),
          dialog(x11.atom("_NET_WM_WINDOW_TYPE_DIALOG")),
          desktop(x11.atom("_NET_WM_WINDOW_TYPE_DESKTOP")) {}
};

// One window, or nothing when it is not on screen or went meanwhile.
std::optional<WindowInfo> describe(Display* display, Window root, Window window, const Atoms& atoms) {
    // A trap per window: the main thread is kept waiting for one window at
    // most, never for the whole list.
    X11ErrorTrap trap(display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return std::nullopt;
    const auto states = readProperty32(display, window, atoms.state, XA_ATOM, maxStates);
    if (states && std::find(states->begin(), states->end(), atoms.hidden) != states->end()) return std::nullopt;
    const auto types = readProperty32(display, window, atoms.type, XA_ATOM, 1);
    const Atom type = types && !types->empty() ? types->front() : None;
    if (type == atoms.desktop) return std::nullopt;

    WindowInfo info;
    info.layer = (type == None || type == atoms.normal || type == atoms.dialog) ? 0 : 1;
    if (const auto pids = readProperty32(display, window, atoms.pid, XA_CARDINAL);
        pids && !pids->empty() && pids->front() <= static_cast<unsigned long>(std::numeric_limits<std::int32_t>::max()))
        info.ownerPID = static_cast<std::int32_t>(pids->front());
    int x = 0;
    int y = 0;
    Window child = None;
    if (XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child))
        info.bounds = Rect{.x = static_cast<double>(x),
                           .y = static_cast<double>(y),
                           .width = static_cast<double>(attributes.width),
                           .height = static_cast<double>(attributes.height)};
    if (trap.sync() != Success) return std::nullopt;
    return info;
}

}  // namespace

std::vector<WindowInfo> onScreenWindows(X11Connection& x11) {
    std::vector<WindowInfo> windows;
    Display* display = x11.display();
    if (!display) return windows;
    const Atoms atoms(x11);
    std::optional<std::vector<unsigned long>> stacking;
    {
        X11ErrorTrap trap(display);
        stacking = readProperty32(display, x11.rootWindow(), atoms.stacking, XA_WINDOW, maxWindows);
    }
    if (stacking) {
        // The stacking list runs bottom to top.
        for (auto it = stacking->rbegin(); it != stacking->rend(); ++it)
            if (auto info = describe(display, x11.rootWindow(), *it, atoms)) windows.push_back(std::move(*info));
    }
    x11.dispatchSoon();
    return windows;
}

CubaseWindowTracker::BoundsReader boundsReader(std::shared_ptr<X11Connection> x11) {
    return [x11 = std::move(x11)](std::int32_t pid) -> std::optional<Rect> {
        const auto windows = onScreenWindows(*x11);
        return CubaseWindowLocator::largestWindowBounds(pid, windows);
    };
}

}  // namespace vexmoor::WindowList
