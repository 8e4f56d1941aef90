#pragma once

#include <functional>
#include <memory>

namespace vexmoor {

class X11Connection;

// Gives the keyboard back to the window that had it before one of ours
// took it. Main thread only.
class WindowFocusHandBack {
public:
    virtual ~WindowFocusHandBack() = default;
    // Notes the window that has the keyboard now.
    virtual void remember() = 0;
    // Focuses the noted window again when it still exists; once per note.
    virtual void handBack() = 0;
};

// Hears Escape pressed in any application without taking it from there.
// Main thread only.
class GlobalEscapeListening {
public:
    virtual ~GlobalEscapeListening() = default;
    // The handler gets the press's server time (milliseconds), the same
    // time the focused window's key event carries. False when the desktop
    // cannot tell (no X server, no XInput 2); a listener already started
    // keeps its first handler.
    virtual bool start(std::function<void(unsigned long time)> handler) = 0;
    virtual void stop() = 0;
    virtual bool isListening() const = 0;
};

// The X server's input focus, read before the palette shows and set back
// after it hides.
class X11WindowFocus final : public WindowFocusHandBack {
public:
    explicit X11WindowFocus(std::shared_ptr<X11Connection> connection);
    void remember() override;
    void handBack() override;

private:
    std::shared_ptr<X11Connection> connection_;
    unsigned long remembered_ = 0;
};

// XInput 2 raw key presses on the root window: every client's keys reach
// it while they still go to their window.
class X11EscapeListener final : public GlobalEscapeListening {
public:
    explicit X11EscapeListener(std::shared_ptr<X11Connection> connection);
    ~X11EscapeListener() override;
    X11EscapeListener(const X11EscapeListener&) = delete;
    X11EscapeListener& operator=(const X11EscapeListener&) = delete;

    bool start(std::function<void(unsigned long time)> handler) override;
    void stop() override;
    bool isListening() const override;

private:
    struct State;
    std::shared_ptr<X11Connection> connection_;
    std::unique_ptr<State> state_;
};

}  // namespace vexmoor
