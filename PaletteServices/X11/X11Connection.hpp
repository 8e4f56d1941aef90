#pragma once

#include "PaletteCore/Async/Executor.hpp"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Xlib's own types, declared so that no Xlib header (and none of its macros)
// reaches the code that includes this one.
struct _XDisplay;
union _XEvent;

namespace vexmoor {

// The one connection to the X server that the hot keys, the keyboard
// layout, the front-most application and the window bounds share. Events
// are read on the executor's thread when the descriptor is ready and handed
// to every subscriber.
//
// Without a display (DISPLAY unset, no server, or a server that went away)
// the connection is not available: it says why in status(), and every
// service built on it works on without X instead of failing. Xlib's
// default handlers, which end the process on a protocol or I/O error, are
// replaced for the whole process when the first connection opens.
//
// Executor thread only, except that requests may come from a worker thread
// inside an X11ErrorTrap (see linux/X11Support.hpp), which holds the
// display's lock.
class X11Connection : public std::enable_shared_from_this<X11Connection> {
public:
    using EventHandler = std::function<void(const _XEvent&)>;
    struct Subscriber;

    // The subscriber hears events until the value goes.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { end(); }
        void end();

    private:
        friend class X11Connection;
        explicit Subscription(std::shared_ptr<Subscriber> subscriber) : subscriber_(std::move(subscriber)) {}
        std::shared_ptr<Subscriber> subscriber_;
    };

    // Opens `displayName`, or the display DISPLAY names when none is given.
    // Never throws: a display that cannot be opened gives a connection that
    // is not available.
    static std::shared_ptr<X11Connection> open(Executor& executor,
                                               std::optional<std::string> displayName = std::nullopt);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    bool isAvailable() const { return display_ != nullptr && !lost_.load(); }
    // "connected to :5", or "not available: " and the reason.
    std::string status() const;
    // Null when not available.
    _XDisplay* display() const { return isAvailable() ? display_ : nullptr; }
    unsigned long rootWindow() const { return root_; }

    // Handlers run in subscription order; one may end any subscription.
    Subscription subscribe(EventHandler handler);
    // Adds to the event mask this client selects on the root window.
    void selectRootInput(long mask);
    // The atom of a name, interned once. Any thread; 0 when not available.
    unsigned long atom(const std::string& name);
    // Events that Xlib read while waiting for a reply sit in its queue
    // without the descriptor turning ready: call this after such requests
    // so they are handed out on the next turn. Any thread.
    void dispatchSoon();
    // Reads and hands out everything the server sent so far.
    void dispatchPending();

private:
    friend struct X11ConnectionAccess;
    X11Connection(Executor& executor, _XDisplay* display, std::string name, std::string reason);
    // Called from Xlib's I/O error path, on whatever thread noticed it.
    void markLost();
    void handleLoss();

    Executor& executor_;
    _XDisplay* display_ = nullptr;
    std::string name_;
    std::string unavailableReason_;
    unsigned long root_ = 0;
    long rootMask_ = 0;
    std::atomic<bool> lost_{false};
    std::atomic<bool> dispatchPosted_{false};
    FdWatch watch_;
    std::vector<std::shared_ptr<Subscriber>> subscribers_;
    std::mutex atomsMutex_;
    std::map<std::string, unsigned long, std::less<>> atoms_;
};

}  // namespace vexmoor
