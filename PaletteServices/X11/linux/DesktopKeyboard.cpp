#include "PaletteServices/X11/DesktopKeyboard.hpp"

#include "PaletteServices/X11/X11Connection.hpp"
#include "PaletteServices/X11/linux/X11Support.hpp"

#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <cstring>

namespace vexmoor {

X11WindowFocus::X11WindowFocus(std::shared_ptr<X11Connection> connection) : connection_(std::move(connection)) {}

void X11WindowFocus::remember() {
    remembered_ = 0;
    Display* display = connection_ ? connection_->display() : nullptr;
    if (!display) return;
    X11ErrorTrap trap(display);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (trap.sync() == Success && focus != None && focus != PointerRoot) remembered_ = focus;
}

void X11WindowFocus::handBack() {
    const Window window = remembered_;
    remembered_ = 0;
    Display* display = connection_ ? connection_->display() : nullptr;
    if (!display || window == 0) return;
    // A window that went or was unmapped answers BadWindow or BadMatch:
    // the keyboard then stays where the window manager puts it.
    X11ErrorTrap trap(display);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    trap.sync();
}

struct X11EscapeListener::State {
    int opcode = 0;
    unsigned escapeKeycode = 0;
    std::function<void(unsigned long time)> handler;
    X11Connection::Subscription subscription;
};

X11EscapeListener::X11EscapeListener(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)), state_(std::make_unique<State>()) {}

X11EscapeListener::~X11EscapeListener() { stop(); }

bool X11EscapeListener::isListening() const { return static_cast<bool>(state_->handler); }

bool X11EscapeListener::start(std::function<void(unsigned long time)> handler) {
    if (state_->handler) return true;
    Display* display = connection_ ? connection_->display() : nullptr;
    if (!display) return false;
    int event = 0;
    int error = 0;
    if (!XQueryExtension(display, "XInputExtension", &state_->opcode, &event, &error)) return false;
    int major = 2;
    int minor = 0;
    if (XIQueryVersion(display, &major, &minor) != Success) return false;
    state_->escapeKeycode = XKeysymToKeycode(display, XK_Escape);
    if (state_->escapeKeycode == 0) return false;

    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    X11ErrorTrap trap(display);
    XISelectEvents(display, connection_->rootWindow(), &mask, 1);
    if (trap.sync() != Success) return false;

    state_->handler = std::move(handler);
    State* state = state_.get();
    state_->subscription = connection_->subscribe([state, display](const XEvent& received) {
        if (received.type != GenericEvent || received.xcookie.extension != state->opcode) return;
        XEvent copy = received;
        if (!XGetEventData(display, &copy.xcookie)) return;
        bool escape = false;
        unsigned long time = 0;
        if (copy.xcookie.evtype == XI_RawKeyPress) {
            const auto* raw = static_cast<const XIRawEvent*>(copy.xcookie.data);
            // A held key repeats; only the first press counts.
            escape = static_cast<unsigned>(raw->detail) == state->escapeKeycode &&
                     (raw->flags & XIKeyRepeat) == 0;
            time = raw->time;
        }
        XFreeEventData(display, &copy.xcookie);
        if (escape && state->handler) {
            auto handler = state->handler;
            handler(time);
        }
    });
    connection_->dispatchSoon();
    return true;
}

void X11EscapeListener::stop() {
    if (!state_->handler) return;
    state_->handler = nullptr;
    state_->subscription.end();
    Display* display = connection_ ? connection_->display() : nullptr;
    if (!display) return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    X11ErrorTrap trap(display);
    XISelectEvents(display, connection_->rootWindow(), &mask, 1);
    trap.sync();
}

}  // namespace vexmoor
