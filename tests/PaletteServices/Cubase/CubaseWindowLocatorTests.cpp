#include "PaletteServices/Cubase/CubaseWindowLocator.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vexmoor {
namespace {

WindowInfo window(std::int32_t pid, Rect bounds, std::int64_t layer = 0) {
    return {.ownerPID = pid, .layer = layer, .bounds = bounds};
}

TEST(CubaseWindowLocatorTest, LargestWindowOfTheProcess) {
    const Rect small{.x = 0, .y = 0, .width = 100, .height = 100};
    const Rect large{.x = 50, .y = 60, .width = 800, .height = 600};
    const Rect sameArea{.x = 10, .y = 10, .width = 600, .height = 800};
    const struct {
        const char* name;
        std::vector<WindowInfo> windows;
        std::optional<Rect> expected;
    } rows[] = {
        {"the largest wins", {window(7, small), window(7, large)}, large},
        {"on equal areas the front-most wins", {window(7, sameArea), window(7, large)}, sameArea},
        {"other processes do not count", {window(8, large), window(7, small)}, small},
        {"other layers do not count", {window(7, large, 25), window(7, small)}, small},
        {"empty windows do not count",
         {window(7, {.width = 0, .height = 900}), window(7, {.width = 900, .height = 0}), window(7, small)},
         small},
        {"a window missing a value does not count",
         {{.ownerPID = 7, .layer = std::nullopt, .bounds = large},
          {.ownerPID = std::nullopt, .layer = 0, .bounds = large},
          {.ownerPID = 7, .layer = 0, .bounds = std::nullopt}},
         std::nullopt},
        {"no window left", {window(8, large)}, std::nullopt},
        {"no windows", {}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CubaseWindowLocator::largestWindowBounds(7, row.windows), row.expected);
    }
}

TEST(CubaseWindowLocatorTest, WindowBoundsTurnIntoScreenSpace) {
    // A window at the window list's origin with height h sits at y = H - h.
    EXPECT_EQ(CubaseWindowLocator::screenSpaceRect({.x = 0, .y = 0, .width = 300, .height = 200}, 900),
              (Rect{.x = 0, .y = 700, .width = 300, .height = 200}));
    EXPECT_EQ(CubaseWindowLocator::screenSpaceRect({.x = -40, .y = 850, .width = 10, .height = 100}, 900),
              (Rect{.x = -40, .y = -50, .width = 10, .height = 100}));
}

TEST(CubaseWindowLocatorTest, ScreenWithTheLargestOverlap) {
    // The primary screen 1440x900, a second one to its right, a third above.
    const std::vector<Rect> screens = {
        {.x = 0, .y = 0, .width = 1440, .height = 900},
        {.x = 1440, .y = 0, .width = 1920, .height = 1080},
        {.x = 0, .y = 900, .width = 1440, .height = 900},
    };
    const struct {
        const char* name;
        Rect bounds;  // window-list space
        std::optional<std::size_t> expected;
    } rows[] = {
        {"inside the primary", {.x = 100, .y = 100, .width = 800, .height = 600}, 0},
        {"straddling, more on the second", {.x = 1340, .y = 100, .width = 800, .height = 600}, 1},
        {"straddling evenly: the first listed", {.x = 1040, .y = 100, .width = 800, .height = 600}, 0},
        // y grows downwards in the list: negative y lies above the primary.
        {"above the primary", {.x = 100, .y = -700, .width = 800, .height = 600}, 2},
        {"off every screen", {.x = 5000, .y = 100, .width = 800, .height = 600}, std::nullopt},
        {"touching an edge only", {.x = -800, .y = 100, .width = 800, .height = 600}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CubaseWindowLocator::screen(row.bounds, screens), row.expected);
    }
    EXPECT_EQ(CubaseWindowLocator::screen({.x = 0, .y = 0, .width = 10, .height = 10}, {}), std::nullopt);
}

TEST(CubaseWindowLocatorTest, ScreenWithTheMouse) {
    const std::vector<Rect> screens = {
        {.x = 0, .y = 0, .width = 1440, .height = 900},
        {.x = 1440, .y = 0, .width = 1920, .height = 1080},
    };
    const struct {
        const char* name;
        Point mouse;
        std::optional<std::size_t> expected;
    } rows[] = {
        {"inside", {.x = 700, .y = 400}, 0},
        {"the left edge counts", {.x = 0, .y = 400}, 0},
        {"the shared edge belongs to the right screen", {.x = 1440, .y = 400}, 1},
        {"the top edge counts", {.x = 700, .y = 900}, 0},
        {"the bottom edge does not", {.x = 700, .y = 0}, std::nullopt},
        {"outside", {.x = -1, .y = 400}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CubaseWindowLocator::screenWithMouse(row.mouse, screens), row.expected);
    }
}

}  // namespace
}  // namespace vexmoor
