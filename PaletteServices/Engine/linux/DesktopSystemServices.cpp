#include "PaletteServices/Engine/LiveSystemServices.hpp"

#include "PaletteServices/Cubase/WindowList.hpp"
#include "PaletteServices/HotKeys/KeyboardLayout.hpp"
#include "PaletteServices/X11/X11Connection.hpp"

#include <X11/Xlib.h>

namespace vexmoor {
namespace {

// The root window as one screen: all monitors together, at the origin.
std::vector<Rect> rootScreen(X11Connection& x11) {
    Display* display = x11.display();
    if (!display) return {};
    const int screen = DefaultScreen(display);
    return {Rect{.width = static_cast<double>(DisplayWidth(display, screen)),
                 .height = static_cast<double>(DisplayHeight(display, screen))}};
}

}  // namespace

std::shared_ptr<LiveSystemServices> LiveSystemServices::desktop(Executor& main, std::shared_ptr<X11Connection> x11,
                                                                ScreenFrames screens,
                                                                std::function<Rect(const Rect&)> fromWindowList) {
    auto layout = std::make_shared<KeyboardLayout>(main, x11, [] {});
    if (!screens) screens = [x11] { return rootScreen(*x11); };
    return std::make_shared<LiveSystemServices>(
        main, Parts{.readBounds = WindowList::boundsReader(x11),
                    .screens = std::move(screens),
                    .fromWindowList = std::move(fromWindowList),
                    .keyCharacter = [layout](std::uint16_t keyCode,
                                             KeyModifiers modifiers) { return layout->character(keyCode, modifiers); }});
}

}  // namespace vexmoor
