#pragma once

#include <sys/types.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace vexmoor::test {

// A private X server for one test suite: Xvfb on a free display number of
// its own, which it gives back when it goes. It never resets, so a keymap
// set with setxkbmap stays when that client leaves.
class XvfbServer {
public:
    // Nothing, with the reason in `why`, when Xvfb is not installed or
    // would not start. `screen` is Xvfb's WIDTHxHEIGHTxDEPTH.
    static std::unique_ptr<XvfbServer> start(std::string& why, const std::string& screen = "1280x800x24");
    // Whether a program the tests run on the server is on the PATH.
    static bool installed(const std::string& program);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& displayName() const { return name_; }
    // Ends the server at once, as a crash would.
    void kill();
    // Runs setxkbmap on this server with the arguments; true when it
    // succeeded.
    bool setxkbmap(const std::vector<std::string>& arguments) const;
    // The same with xrandr (monitors, for one).
    bool xrandr(const std::vector<std::string>& arguments) const;

private:
    bool runOnServer(const std::string& program, const std::vector<std::string>& arguments) const;
    XvfbServer(pid_t pid, std::string name) : pid_(pid), name_(std::move(name)) {}
    pid_t pid_ = -1;
    std::string name_;
};

// A second client of the server, standing for the user and other
// applications: it presses keys through XTest, grabs keys, makes windows
// and sets the window manager's root properties.
class TestDisplay {
public:
    explicit TestDisplay(const std::string& name);
    ~TestDisplay();
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    _XDisplay* get() const { return display_; }
    unsigned long root() const;

    // X keycodes of the keys pressed first, then the key, then all
    // released in reverse order.
    void tap(unsigned keycode, const std::vector<unsigned>& modifierKeycodes = {});
    void press(unsigned keycode);
    void release(unsigned keycode);
    // Moves the pointer to (x, y) on the root window and clicks button 1.
    void click(int x, int y);
    // The X error code of a grab on the root window (0 when it succeeded).
    int grabKey(unsigned keycode, unsigned modifiers);
    // A mapped top-level window with _NET_WM_PID and, unless none, a
    // _NET_WM_WINDOW_TYPE (an atom name such as "_NET_WM_WINDOW_TYPE_DOCK").
    unsigned long createWindow(std::optional<std::int32_t> pid, int x, int y, unsigned width, unsigned height,
                               const std::string& type = "");
    void unmapWindow(unsigned long window);
    void destroyWindow(unsigned long window);
    // _NET_ACTIVE_WINDOW on the root; none removes the property.
    void setActiveWindow(std::optional<unsigned long> window);
    // _NET_CLIENT_LIST_STACKING, bottom to top.
    void setStacking(const std::vector<unsigned long>& windows);
    void lockGroup(unsigned group);
    void sync();

private:
    _XDisplay* display_ = nullptr;
};

}  // namespace vexmoor::test

// Fixtures that share one server per suite skip their tests when it could
// not be started.
#define VEXMOOR_REQUIRE_XVFB(server, why) \
    if (!(server)) GTEST_SKIP() << "no X server for this test: " << (why)
