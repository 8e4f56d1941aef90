/*
 * Tests LiveSystemServices with its system hooks replaced by lambdas: window bounds, screen
 * frames, point conversion, the URL opener and key characters. screenFrame reads the window bounds
 * away from the main thread through cubaseWindows(). A call answers from what has landed so far,
 * and the read's result arrives only when the ManualExecutor runs its main-thread work. Each
 * screen test therefore calls once, polls isReading with runUntilIdle, and asks again. The screen
 * picked is the one showing most of the window once the window list's downward y has been turned
 * into screen space.
 */
#include "PaletteServices/Engine/LiveSystemServices.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "kit/LogLines.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// In screen space (y up): the primary at the origin, a second to its right,
// a third below the primary (from y 1080 down in the window list) and a
// fourth above it.
const std::vector<Rect> screens = {{.x = 0, .y = 0, .width = 1920, .height = 1080},
                                   {.x = 1920, .y = 0, .width = 1280, .height = 1024},
                                   {.x = 0, .y = -1080, .width = 1920, .height = 1080},
                                   {.x = 0, .y = 1080, .width = 1920, .height = 1200}};

// Each row gives a window in window-list coordinates and the screen expected. In "mostly on the
// second" the window spans x 1800 to 2600: 120 pixels fall on the primary and 680 on the second.
// In "mostly on the one below" it spans rows 900 to 1500: 180 fall on the primary and 420 below
// it. A window at x 5000 meets no screen.
TEST(LiveSystemServicesTest, TheScreenOfCubaseIsTheOneShowingMostOfItsWindow) {
    struct Row {
        const char* name;
        std::optional<Rect> window;  // as the window list gives it (y down)
        std::optional<Rect> screen;
    };
    const Row rows[] = {
        {"on the primary screen", Rect{.x = 100, .y = 50, .width = 800, .height = 600}, screens[0]},
        {"mostly on the second", Rect{.x = 1800, .y = 100, .width = 800, .height = 600}, screens[1]},
        {"on the one below the primary", Rect{.x = 100, .y = 1200, .width = 800, .height = 600}, screens[2]},
        {"mostly on the one below", Rect{.x = 100, .y = 900, .width = 800, .height = 600}, screens[2]},
        // The window list's y grows downwards: above the primary is negative.
        {"on the one above", Rect{.x = 100, .y = -1000, .width = 800, .height = 600}, screens[3]},
        {"on no screen", Rect{.x = 5000, .y = 100, .width = 800, .height = 600}, std::nullopt},
        {"no window", std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh executor and services for each row, so no answer from an earlier row is cached.
        ManualExecutor main;
        LiveSystemServices services(main, {.readBounds = [&](std::int32_t) { return row.window; },
                                           .screens = [] { return screens; }});
        // The first read may need more than the 2 ms allowed; its answer lands.
        auto frame = services.screenFrame(42);
        // Up to 500 polls of 1 ms give the background read about half a second. Each runUntilIdle
        // delivers a landed answer on the main thread.
        for (int i = 0; i < 500 && services.cubaseWindows().isReading(); ++i) {
            std::this_thread::sleep_for(1ms);
            main.runUntilIdle();
        }
        frame = services.screenFrame(42);
        EXPECT_EQ(frame, row.screen);
    }
}

// On a desktop at twice the pixels per point the window list's bounds are
// brought into points before they meet the frames.
TEST(LiveSystemServicesTest, WindowBoundsAreBroughtIntoTheFramesPointsFirst) {
    // The conversion halves every value, so x 2400 with width 800 becomes 1200 to 1600 points.
    // That lies wholly within the second frame, which spans 960 to 1920.
    ManualExecutor main;
    const std::vector<Rect> points = {{.x = 0, .y = 0, .width = 960, .height = 540},
                                      {.x = 960, .y = 0, .width = 960, .height = 540}};
    LiveSystemServices services(
        main, {.readBounds =
                   [](std::int32_t) { return std::optional(Rect{.x = 2400, .y = 200, .width = 800, .height = 600}); },
               .screens = [&points] { return points; },
               .fromWindowList =
                   [](const Rect& r) {
                       return Rect{.x = r.x / 2, .y = r.y / 2, .width = r.width / 2, .height = r.height / 2};
                   }});
    services.screenFrame(42);
    for (int i = 0; i < 500 && services.cubaseWindows().isReading(); ++i) {
        std::this_thread::sleep_for(1ms);
        main.runUntilIdle();
    }
    EXPECT_EQ(services.screenFrame(42), points[1]) << "2400 pixels in is 1200 points, on the second screen";
}

// readBounds blocks until the promise is set, so the first screenFrame finds the read still
// running and answers nullopt without waiting.
TEST(LiveSystemServicesTest, AReadStillUnderWayAnswersNoneUntilItLands) {
    ManualExecutor main;
    std::promise<void> release;
    // A shared_future lets the copied lambda wait on the same release.
    auto released = release.get_future().share();
    LiveSystemServices services(main, {.readBounds =
                                           [released](std::int32_t) {
                                               released.wait();
                                               return std::optional(Rect{.x = 10, .y = 10, .width = 100, .height = 100});
                                           },
                                       .screens = [] { return screens; }});
    EXPECT_EQ(services.screenFrame(42), std::nullopt);
    release.set_value();
    for (int i = 0; i < 500 && services.cubaseWindows().isReading(); ++i) {
        std::this_thread::sleep_for(1ms);
        main.runUntilIdle();
    }
    EXPECT_EQ(services.screenFrame(42), screens[0]);
}

TEST(LiveSystemServicesTest, SystemSettingsAddressesAreLoggedNotOpened) {
    test::LogCapture log;
    ManualExecutor main;
    // The opener names a program that does not exist, so any address actually handed to it fails.
    LiveSystemServices services(main, {.opener = "vexmoor-no-such-opener"});
    services.openAccessibilitySettings();
    // A settings-pane address with an upper-case scheme is still recognized. It is logged at info
    // level, and openURL returns false.
    EXPECT_FALSE(services.openURL("X-Apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders"));
    EXPECT_EQ(test::logLines(log, "system", LogLevel::info),
              (Lines{"no system settings pane to open: "
                     "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
                     "no system settings pane to open: "
                     "X-Apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders"}));
    EXPECT_TRUE(test::logLines(log, "system").empty()) << "no opener was started, so none failed";

    // Any other address does go to the missing opener. That fails, returns false and logs one
    // line.
    EXPECT_FALSE(services.openURL("https://tesk.ad"));
    EXPECT_EQ(test::logLines(log, "system").size(), 1u) << "other addresses go to the opener";
}

TEST(LiveSystemServicesTest, TheOtherAnswersOfThisSystem) {
    ManualExecutor main;
    // Answers "a" only for key code 0 with no modifiers, so the second call checks that modifiers
    // reach the hook.
    LiveSystemServices services(main, {.keyCharacter = [](std::uint16_t keyCode, KeyModifiers modifiers) {
                                           return keyCode == 0 && modifiers.isEmpty() ? std::optional<std::string>("a")
                                                                                      : std::nullopt;
                                       }});
    EXPECT_EQ(services.keyCharacter(0, {}), "a");
    EXPECT_EQ(services.keyCharacter(0, KeyModifiers::shift()), std::nullopt);
    // Without an Accessibility backend, trust stays false even after it is requested.
    EXPECT_FALSE(services.offersAccessibility()) << "no Accessibility backend here";
    EXPECT_FALSE(services.isAccessibilityTrusted());
    services.requestAccessibilityTrust();
    EXPECT_FALSE(services.isAccessibilityTrusted());

    // The activity handle stays active until end() is called on it.
    auto activity = services.beginActivity("Vexmoor sequence");
    EXPECT_TRUE(activity.isActive());
    activity.end();
    EXPECT_FALSE(activity.isActive());

    // Unlike the other answers, the footprint comes from this process itself, so only a positive
    // value is checked.
    const auto footprint = services.physicalFootprintBytes();
    ASSERT_TRUE(footprint.has_value());
    EXPECT_GT(*footprint, 0u);
}

}  // namespace
}  // namespace vexmoor
