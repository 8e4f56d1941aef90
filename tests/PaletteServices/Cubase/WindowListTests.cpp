#include "PaletteServices/Cubase/WindowList.hpp"

#include "PaletteServices/X11/X11Connection.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/XvfbServer.hpp"

#include <gtest/gtest.h>

// The window list of a private X server whose stacking list the test keeps,
// as a window manager would.
namespace vexmoor {
namespace {

using namespace std::chrono_literals;

class WindowListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = test::XvfbServer::start(why); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        VEXMOOR_REQUIRE_XVFB(server, why);
        windowManager = std::make_unique<test::TestDisplay>(server->displayName());
        x11 = X11Connection::open(loop, server->displayName());
        ASSERT_TRUE(x11->isAvailable());
    }

    static inline std::unique_ptr<test::XvfbServer> server;
    static inline std::string why;
    RunLoop loop;
    std::unique_ptr<test::TestDisplay> windowManager;
    std::shared_ptr<X11Connection> x11;
};

TEST_F(WindowListTest, ListsOnScreenWindowsFrontToBack) {
    const auto back = windowManager->createWindow(10, 0, 0, 300, 200);
    const auto dock = windowManager->createWindow(10, 0, 770, 1280, 30, "_NET_WM_WINDOW_TYPE_DOCK");
    const auto desktop = windowManager->createWindow(10, 0, 0, 1280, 800, "_NET_WM_WINDOW_TYPE_DESKTOP");
    const auto front = windowManager->createWindow(11, 100, 50, 640, 480, "_NET_WM_WINDOW_TYPE_DIALOG");
    const auto unmapped = windowManager->createWindow(10, 0, 0, 50, 50);
    windowManager->unmapWindow(unmapped);
    const auto gone = windowManager->createWindow(10, 0, 0, 50, 50);
    windowManager->destroyWindow(gone);
    windowManager->setStacking({desktop, back, gone, unmapped, dock, front});

    const auto windows = WindowList::onScreenWindows(*x11);
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[0], (WindowInfo{.ownerPID = 11, .layer = 0, .bounds = Rect{100, 50, 640, 480}}));
    EXPECT_EQ(windows[1], (WindowInfo{.ownerPID = 10, .layer = 1, .bounds = Rect{0, 770, 1280, 30}}));
    EXPECT_EQ(windows[2], (WindowInfo{.ownerPID = 10, .layer = 0, .bounds = Rect{0, 0, 300, 200}}));
}

TEST_F(WindowListTest, TheTrackerReadsTheLargestWindowOfTheProcess) {
    const auto small = windowManager->createWindow(20, 0, 0, 200, 100);
    const auto large = windowManager->createWindow(20, 300, 200, 900, 500);
    const auto other = windowManager->createWindow(21, 0, 0, 1280, 800);
    windowManager->setStacking({other, large, small});

    CubaseWindowTracker tracker(loop, WindowList::boundsReader(x11));
    EXPECT_EQ(tracker.latestBounds(20, 5s), (Rect{300, 200, 900, 500}));
    EXPECT_EQ(tracker.latestBounds(22, 5s), std::nullopt);
}

TEST(WindowListNoDisplayTest, IsEmptyWithoutADisplay) {
    RunLoop loop;
    auto x11 = X11Connection::open(loop, std::string(":99999"));
    EXPECT_TRUE(WindowList::onScreenWindows(*x11).empty());
}

}  // namespace
}  // namespace vexmoor
