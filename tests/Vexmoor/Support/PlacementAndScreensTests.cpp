/*
 * Checks the pure geometry behind placing the palette. A window is clamped into a screen's visible
 * frame less an 8-point margin, and a rectangle is matched to the screen it overlaps most. The
 * screen under the mouse falls back to the main screen and then to the first. A display key is
 * derived from a screen's device fields. Rectangles are flipped between Qt's top-down coordinates
 * and the bottom-up screen space. Rect is x, y, width, height, with y growing upward.
 */
#include "Vexmoor/Support/PalettePlacement.hpp"
#include "Vexmoor/Support/ScreenIdentity.hpp"
#include "Vexmoor/Support/ScreenSpace.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace vexmoor {
namespace {

// One clamp example; its name is printed when that case fails.
struct ClampCase {
    const char* name;
    Rect window;
    Rect visible;
    Rect expected;
};

TEST(PalettePlacementTest, ClampsIntoTheVisibleFrameLessTheMargin) {
    const Rect laptop{0, 0, 1440, 875};
    // The margin is 8 on each side. Off the right edge, the largest x is 1440 - 8 - 600 = 832.
    // Above the top, the largest y is 875 - 8 - 500 = 367. A window too big for the frame is
    // pinned to its left or its top. A taller one therefore lands at 875 - 8 - 900 = -33. A frame
    // only 16 wide or high leaves nothing after both margins, so the window is left as it is,
    // while 17 still clamps.
    const ClampCase cases[] = {
        {"inside stays", {100, 100, 600, 400}, laptop, {100, 100, 600, 400}},
        {"off the left edge", {-100, 50, 600, 400}, laptop, {8, 50, 600, 400}},
        {"off the right edge", {1000, 50, 600, 400}, laptop, {832, 50, 600, 400}},
        {"above the top", {100, 600, 600, 500}, laptop, {100, 367, 600, 500}},
        {"below the bottom", {100, -40, 600, 400}, laptop, {100, 8, 600, 400}},
        {"wider keeps its left edge", {300, 50, 1500, 400}, laptop, {8, 50, 1500, 400}},
        {"taller keeps its top", {100, 0, 600, 900}, laptop, {100, 875 - 8 - 900, 600, 900}},
        {"second screen's frame", {1300, 1000, 600, 400}, {1440, 900, 1920, 1080}, {1448, 1000, 600, 400}},
        {"16 wide is empty", {-100, -100, 600, 400}, {0, 0, 16, 875}, {-100, -100, 600, 400}},
        {"16 high is empty", {-100, -100, 600, 400}, {0, 0, 1440, 16}, {-100, -100, 600, 400}},
        {"17 wide is not", {-100, 50, 600, 400}, {0, 0, 17, 875}, {8, 50, 600, 400}},
    };
    for (const auto& c : cases) EXPECT_EQ(PalettePlacement::clamped(c.window, c.visible), c.expected) << c.name;
}

// The visible frame equals the frame, and a default device carries no fields, which is what makes
// displayKey give nothing further down.
Screen screenAt(Rect frame, DisplayDevice device = {}) { return {.frame = frame, .visibleFrame = frame, .device = device}; }

TEST(ScreenIdentityTest, MatchesARectangleToTheScreenItOverlapsMost) {
    const Screen left = screenAt({0, 0, 1000, 800});
    const Screen right = screenAt({1000, 0, 1000, 800});
    const std::vector<Screen> screens{left, right};
    // "Mostly right" overlaps the right screen 200 wide and the left 100. The tie case overlaps
    // each by 100, and the first in the list wins. A rectangle that only touches an edge overlaps
    // by zero area and matches nothing.
    struct Case {
        const char* name;
        Rect rect;
        std::optional<Screen> expected;
    } cases[] = {
        {"mostly right", {900, 100, 300, 300}, right},
        {"mostly left", {800, 100, 300, 300}, left},
        {"exact tie goes to the first", {900, 100, 200, 300}, left},
        {"equal frame", {1000, 0, 1000, 800}, right},
        {"touching only", {2000, 0, 100, 100}, std::nullopt},
        {"outside", {5000, 5000, 10, 10}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ScreenIdentity::screen(c.rect, screens), c.expected) << c.name;
    // An empty screen list matches nothing.
    EXPECT_EQ(ScreenIdentity::screen(Rect{0, 0, 10, 10}, std::span<const Screen>{}), std::nullopt);
}

TEST(ScreenIdentityTest, AnEqualFrameWinsOverALargerOverlap) {
    // A screen mirrored inside a larger one: the exact frame is the answer.
    const Screen big = screenAt({0, 0, 2000, 2000});
    const Screen small = screenAt({0, 0, 1000, 1000});
    const std::vector<Screen> screens{big, small};
    // Both overlaps are 1000 × 1000, so the tie rule alone would pick the big screen listed first;
    // the exact frame has to be looked for before the overlap.
    EXPECT_EQ(ScreenIdentity::screen(Rect{0, 0, 1000, 1000}, screens), small);
}

TEST(ScreenIdentityTest, TheMouseScreenFallsBackToTheMainThenTheFirst) {
    FixedScreens desktop;
    desktop.list = {screenAt({0, 0, 1000, 800}), screenAt({1000, 0, 1000, 800})};
    desktop.mouse = Point{1500, 400};
    desktop.mainIndex = 0;
    EXPECT_EQ(ScreenIdentity::screenWithMouse(desktop), desktop.list[1]);
    // A mouse off every screen falls back to the main screen's index.
    desktop.mouse = Point{-50, -50};
    EXPECT_EQ(ScreenIdentity::screenWithMouse(desktop), desktop.list[0]);
    desktop.mainIndex = 1;
    EXPECT_EQ(ScreenIdentity::screenWithMouse(desktop), desktop.list[1]);
    // With neither a mouse point nor a main index, the first screen is the answer.
    desktop.mainIndex.reset();
    desktop.mouse.reset();
    EXPECT_EQ(ScreenIdentity::screenWithMouse(desktop), desktop.list[0]);
    // No screens at all gives no screen, never an error.
    desktop.list.clear();
    EXPECT_EQ(ScreenIdentity::screenWithMouse(desktop), std::nullopt);
}

// The key must look like an upper-case UUID. It must ignore the frame and change with each device
// field. Field boundaries count too: moving a character from one field into the next gives a
// different key.
TEST(ScreenIdentityTest, DisplayKeysAreStableUUIDShapedAndTellDisplaysApart) {
    const DisplayDevice dell{"DEL", "U2720Q", "ABC123", "DP-1"};
    const auto key = ScreenIdentity::displayKey(screenAt({0, 0, 10, 10}, dell));
    ASSERT_TRUE(key);
    EXPECT_TRUE(std::regex_match(*key, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << *key;
    // The frame and place do not matter; every device field does.
    EXPECT_EQ(ScreenIdentity::displayKey(screenAt({500, 20, 30, 30}, dell)), key);
    const DisplayDevice variants[] = {
        {"DEL", "U2720Q", "ABC124", "DP-1"},
        {"DEL", "U2720Q", "ABC123", "DP-2"},
        {"DEL", "U2720", "QABC123", "DP-1"},  // same bytes, other split
        {"", "DELU2720Q", "ABC123", "DP-1"},
    };
    for (const auto& device : variants) EXPECT_NE(ScreenIdentity::displayKey(screenAt({0, 0, 10, 10}, device)), key);
    // A connector alone is enough to make a key.
    EXPECT_TRUE(ScreenIdentity::displayKey(screenAt({0, 0, 10, 10}, {.connector = "HDMI-1"})));
    // A device with no fields gives no key.
    EXPECT_EQ(ScreenIdentity::displayKey(screenAt({0, 0, 10, 10})), std::nullopt);
}

// Screen-space y is the primary height less Qt's y less the height: 900 - 100 - 400 = 400.
TEST(ScreenSpaceTest, FlipsAgainstThePrimaryScreenOnce) {
    // A 1440 × 900 primary screen; a window 100 from the top is 100 + its
    // height below the top in screen space.
    EXPECT_EQ(ScreenSpace::fromQt(QRect(10, 100, 600, 400), 900), (Rect{10, 400, 600, 400}));
    // toQt undoes fromQt with the same primary height.
    EXPECT_EQ(ScreenSpace::toQt(Rect{10, 400, 600, 400}, 900), QRect(10, 100, 600, 400));
    // A screen above the primary one has negative Qt y.
    EXPECT_EQ(ScreenSpace::fromQt(QRect(0, -1080, 1920, 1080), 900), (Rect{0, 900, 1920, 1080}));
    // A point has no height, so its y is just 900 - 0.
    EXPECT_EQ(ScreenSpace::fromQt(QPoint(5, 0), 900), (Point{5, 900}));
    // The fractional x of 0.5 comes out as 1, and y is 900 - 0 - 10 = 890.
    EXPECT_EQ(ScreenSpace::toQt(Rect{0.5, 0, 10, 10}, 900), QRect(1, 890, 10, 10));
}

}  // namespace
}  // namespace vexmoor
