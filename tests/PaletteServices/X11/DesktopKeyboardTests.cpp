#include "PaletteServices/X11/DesktopKeyboard.hpp"
#include "PaletteServices/X11/X11Connection.hpp"

#include "support/ServicesTestSupport.hpp"
#include "support/XvfbServer.hpp"

// gtest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;

// Another application's window that has the keyboard and counts the
// Escape presses it receives.
class DesktopKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = test::XvfbServer::start(why);
        VEXMOOR_REQUIRE_XVFB(server, why);
        x11 = X11Connection::open(loop, server->displayName());
        ASSERT_TRUE(x11->isAvailable());
        other = std::make_unique<test::TestDisplay>(server->displayName());
        window = other->createWindow(std::nullopt, 10, 10, 200, 100);
        XSelectInput(other->get(), window, KeyPressMask);
        XSetInputFocus(other->get(), window, RevertToParent, CurrentTime);
        other->sync();
        escape = XKeysymToKeycode(other->get(), XK_Escape);
    }

    int escapesReceivedByOther() {
        int count = 0;
        XSync(other->get(), False);
        while (XPending(other->get()) > 0) {
            XEvent event;
            XNextEvent(other->get(), &event);
            if (event.type == KeyPress && event.xkey.keycode == escape) ++count;
        }
        return count;
    }

    std::string why;
    std::unique_ptr<test::XvfbServer> server;
    RunLoop loop;
    std::shared_ptr<X11Connection> x11;
    std::unique_ptr<test::TestDisplay> other;
    unsigned long window = 0;
    unsigned escape = 0;
};

TEST_F(DesktopKeyboardTest, EscapeElsewhereIsHeardOnlyWhileListeningAndStillReachesItsWindow) {
    X11EscapeListener listener(x11);
    int heard = 0;
    ASSERT_TRUE(listener.start([&](unsigned long) { ++heard; }));
    EXPECT_TRUE(listener.start([&](unsigned long) { heard += 100; })) << "the first handler stays";

    other->tap(escape);
    ASSERT_TRUE(test::runUntil(loop, [&] { return heard == 1; }));
    other->tap(XKeysymToKeycode(other->get(), XK_a));
    other->tap(escape);
    ASSERT_TRUE(test::runUntil(loop, [&] { return heard == 2; }));
    EXPECT_EQ(escapesReceivedByOther(), 2) << "the presses are not taken from the focused window";

    listener.stop();
    EXPECT_FALSE(listener.isListening());
    other->tap(escape);
    test::runFor(loop, 100ms);
    EXPECT_EQ(heard, 2);

    ASSERT_TRUE(listener.start([&](unsigned long) { heard += 10; })) << "a later start listens again";
    other->tap(escape);
    ASSERT_TRUE(test::runUntil(loop, [&] { return heard == 12; }));
}

TEST_F(DesktopKeyboardTest, FocusGoesBackToTheWindowThatHadItUnlessItWent) {
    X11WindowFocus focus(x11);
    focus.remember();
    const unsigned long ours = other->createWindow(std::nullopt, 300, 10, 200, 100);
    XSetInputFocus(other->get(), ours, RevertToParent, CurrentTime);
    other->sync();
    focus.handBack();
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(other->get(), &focused, &revert);
    EXPECT_EQ(focused, window);

    focus.remember();
    XSetInputFocus(other->get(), ours, RevertToParent, CurrentTime);
    other->destroyWindow(window);
    other->sync();
    focus.handBack();  // BadWindow is an answer, not the end of the process
    focus.handBack();  // once per note
    XGetInputFocus(other->get(), &focused, &revert);
    EXPECT_EQ(focused, ours);
}

TEST(DesktopKeyboardWithoutXTest, NothingListensWithoutAServer) {
    RunLoop loop;
    X11EscapeListener listener(X11Connection::open(loop, std::string(":99999")));
    EXPECT_FALSE(listener.start([](unsigned long) {}));
    EXPECT_FALSE(listener.isListening());
    X11WindowFocus focus(nullptr);
    focus.remember();
    focus.handBack();
}

}  // namespace
}  // namespace vexmoor
