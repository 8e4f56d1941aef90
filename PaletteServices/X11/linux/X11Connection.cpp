#include "PaletteServices/X11/X11Connection.hpp"

#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/X11/linux/X11Support.hpp"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>

namespace vexmoor {

struct X11Connection::Subscriber {
    EventHandler handler;
    bool active = true;
};

struct X11ConnectionAccess {
    static void exitHandler(Display*, void* connection) { static_cast<X11Connection*>(connection)->markLost(); }
};

X11Connection::Subscription& X11Connection::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        end();
        subscriber_ = std::move(other.subscriber_);
    }
    return *this;
}

void X11Connection::Subscription::end() {
    if (subscriber_) subscriber_->active = false;
    subscriber_.reset();
}

std::shared_ptr<X11Connection> X11Connection::open(Executor& executor, std::optional<std::string> displayName) {
    if (!displayName) {
        const char* fromEnvironment = std::getenv("DISPLAY");
        if (!fromEnvironment || !*fromEnvironment)
            return std::shared_ptr<X11Connection>(new X11Connection(executor, nullptr, "", "DISPLAY is not set"));
        displayName = fromEnvironment;
    }
    installX11ErrorHandlers();
    Display* display = XOpenDisplay(displayName->c_str());
    if (!display) {
        Log("x11").error("cannot open display " + *displayName);
        return std::shared_ptr<X11Connection>(
            new X11Connection(executor, nullptr, *displayName, "cannot open display \"" + *displayName + "\""));
    }
    auto connection = std::shared_ptr<X11Connection>(new X11Connection(executor, display, *displayName, ""));
    XSetIOErrorExitHandler(display, &X11ConnectionAccess::exitHandler, connection.get());
    std::weak_ptr<X11Connection> weak = connection;
    connection->watch_ = executor.watch(ConnectionNumber(display), FdEvent::readable, [weak] {
        if (auto self = weak.lock()) self->dispatchPending();
    });
    return connection;
}

X11Connection::X11Connection(Executor& executor, Display* display, std::string name, std::string reason)
    : executor_(executor), display_(display), name_(std::move(name)), unavailableReason_(std::move(reason)) {
    if (display_) root_ = DefaultRootWindow(display_);
}

X11Connection::~X11Connection() {
    watch_.remove();
    if (!display_) return;
    // After an I/O error Xlib only frees what it holds; nothing is sent.
    XCloseDisplay(display_);
}

std::string X11Connection::status() const {
    if (isAvailable()) return "connected to " + name_;
    if (lost_) return "not available: the X server at " + name_ + " closed the connection";
    return "not available: " + unavailableReason_;
}

X11Connection::Subscription X11Connection::subscribe(EventHandler handler) {
    auto subscriber = std::make_shared<Subscriber>();
    subscriber->handler = std::move(handler);
    subscribers_.push_back(subscriber);
    return Subscription(std::move(subscriber));
}

void X11Connection::selectRootInput(long mask) {
    if (!isAvailable() || (rootMask_ & mask) == mask) return;
    rootMask_ |= mask;
    XSelectInput(display_, root_, rootMask_);
    XFlush(display_);
}

unsigned long X11Connection::atom(const std::string& name) {
    if (!isAvailable()) return None;
    {
        std::lock_guard lock(atomsMutex_);
        if (auto it = atoms_.find(name); it != atoms_.end()) return it->second;
    }
    // Interned without the mutex held: a caller inside an error trap holds
    // the display's lock, and another thread may wait for it while interning.
    const Atom atom = XInternAtom(display_, name.c_str(), False);
    std::lock_guard lock(atomsMutex_);
    atoms_.emplace(name, atom);
    return atom;
}

void X11Connection::dispatchSoon() {
    if (!isAvailable() || dispatchPosted_.exchange(true)) return;
    executor_.post([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->dispatchPosted_ = false;
            self->dispatchPending();
        }
    });
}

void X11Connection::dispatchPending() {
    if (!display_ || lost_) return handleLoss();
    // XPending reads what arrived; events a reply wait queued count too.
    while (!lost_ && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        // A handler may subscribe or end subscriptions: go over a copy.
        const auto subscribers = subscribers_;
        for (const auto& subscriber : subscribers)
            if (subscriber->active) subscriber->handler(event);
    }
    std::erase_if(subscribers_, [](const auto& subscriber) { return !subscriber->active; });
    if (lost_) handleLoss();
}

void X11Connection::markLost() { lost_ = true; }

void X11Connection::handleLoss() {
    if (!watch_.isActive()) return;
    // The descriptor stays readable at end of file: stop watching it.
    watch_.remove();
    Log("x11").error("x11 connection lost: " + name_);
}

}  // namespace vexmoor
