/*
 * Checks the bookkeeping that places the palette window: where it first opens, how height and
 * width changes move it, how a user's drag is told apart from its own frame changes, and what it
 * saves per display. The fixture gives a fake window that logs every frame it is set to, and fixed
 * screens. The `open` and `close` helpers follow the controller's order. The panel is presented
 * while hidden, then marked visible. It is dismissed with a save callback, then hidden. Frames use
 * y growing upwards, so a rectangle's y is its bottom edge and its top is y + height.
 */
#include "Vexmoor/Palette/PalettePanelFrames.hpp"
#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteServices/Engine/LiveSystemServices.hpp"
#include "Vexmoor/Support/ScreenIdentity.hpp"
#include "Vexmoor/Support/ScreenSpace.hpp"
#include "Vexmoor/Support/Screens.hpp"

#include <QRect>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace vexmoor {
namespace {

// The window as the bookkeeping sees it; a drag is a frame change the
// bookkeeping did not make.
class PanelFramesWindow final : public PanelFrameWindow {
public:
    // The window starts hidden at the origin, so the first placement is never a no-op.
    Rect current{0, 0, 680, 200};
    bool visible = false;
    // Each set frame is logged with its height-changed flag, so tests can count no-ops and see
    // whether the shadow is redrawn.
    std::vector<std::pair<Rect, bool>> sets;

    Rect frame() const override { return current; }
    bool isVisible() const override { return visible; }
    // Storing the frame lets the bookkeeping read back what it set. `drag` changes `current`
    // without a set.
    void setFrame(const Rect& frame, bool heightChanged) override {
        current = frame;
        sets.emplace_back(frame, heightChanged);
    }
};

Screen panelFramesScreen(Rect frame, Rect visible, const char* connector) {
    // The connector makes each display's key distinct; clearing `device` leaves a screen without a
    // key.
    return {.frame = frame, .visibleFrame = visible, .device = {"Acme", "Panel", "0001", connector}};
}

// A 1920 × 1080 primary display whose visible frame starts at y 0 and is
// 1055 high, and a 1440 × 900 display to its right.
class PalettePanelFramesTest : public ::testing::Test {
protected:
    PalettePanelFramesTest() {
        // Worked opening on the primary: x = (1920 − 680) / 2 = 620. The top is 1080 − 1080 / 5 =
        // 864, so y = 864 − 400 = 464.
        screens.list = {panelFramesScreen({0, 0, 1920, 1080}, {0, 0, 1920, 1055}, "DP-1"),
                        panelFramesScreen({1920, 0, 1440, 900}, {1920, 0, 1440, 875}, "DP-2")};
        // The mouse is on the primary, which the toast anchor uses before any opening.
        screens.mouse = Point{100, 100};
        frames.onVisibleFrameChange = [this] { ++visibleChanges; };
    }

    // The optional key is dereferenced, so this is only called while the screen's `device` is set.
    std::string keyOf(std::size_t index) const { return *ScreenIdentity::displayKey(screens.list[index]); }

    // Opens on a hidden panel and shows it, as the controller does.
    void open(std::optional<Rect> anchor = std::nullopt, double height = 400) {
        // The panel is still hidden here, and hidden and visible panels are resized differently.
        frames.present(anchor, height, settings);
        window.visible = true;
    }
    void close() {
        frames.dismissing(settings, [this](const std::string& key, const Settings::Position& position) {
            saved.emplace_back(key, position);
        });
        window.visible = false;
    }
    void drag(double dx, double dy) {
        window.current.x += dx;
        window.current.y += dy;
        // Only this call reports the move. The frame changed without a set, so it counts as the
        // user's drag.
        frames.windowMoved();
    }

    FixedScreens screens;
    PanelFramesWindow window;
    // `screens` and `window` are declared first, so both exist before `frames` takes them.
    PalettePanelFrames frames{window, screens};
    Settings settings;
    std::vector<std::pair<std::string, Settings::Position>> saved;
    int visibleChanges = 0;
};

TEST_F(PalettePanelFramesTest, FirstOpeningIsCentredAFifthBelowTheTopAndClampedInWidth) {
    struct Case {
        const char* name;
        std::int64_t width;
        std::optional<Screen> only;  // replaces the desktop when set
        Rect expected;
    } cases[] = {
        {"settings width", 680, std::nullopt, {620, 464, 680, 400}},
        {"never below 560", 500, std::nullopt, {680, 464, 560, 400}},
        {"never wider than the visible frame less 16", 3000,
         panelFramesScreen({0, 0, 1440, 900}, {0, 0, 1440, 875}, "eDP-1"), {8, 320, 1424, 400}},
        {"560 even on a narrower display, left edge inside", 680,
         panelFramesScreen({0, 0, 500, 800}, {0, 0, 500, 800}, "eDP-1"), {8, 240, 560, 400}},
    };
    // A fresh window and bookkeeping per case keep earlier widths and positions out.
    for (const auto& c : cases) {
        FixedScreens desktop = screens;
        if (c.only) desktop.list = {*c.only};
        PanelFramesWindow fresh;
        PalettePanelFrames book{fresh, desktop};
        Settings s;
        s.palette.width = c.width;
        book.present(std::nullopt, 400, s);
        EXPECT_EQ(fresh.current, c.expected) << c.name;
        EXPECT_EQ(book.placedFrame(), c.expected) << c.name;
    }
}

TEST_F(PalettePanelFramesTest, TheAnchorPicksTheScreenAndTheFallbackIsTheLaptopSizedOrigin) {
    // x = 1920 + (1440 − 680) / 2 = 2300, and y = 900 − 180 − 400 = 320.
    open(Rect{1920, 0, 1440, 900});
    EXPECT_EQ(window.current, (Rect{2300, 320, 680, 400})) << "centred on Cubase's screen";

    FixedScreens none;
    PanelFramesWindow fresh;
    PalettePanelFrames book{fresh, none};
    // With no screens a 1440 × 900 area at the origin is assumed, so x = (1440 − 680) / 2 = 380.
    book.present(std::nullopt, 400, settings);
    EXPECT_EQ(fresh.current, (Rect{380, 320, 680, 400})) << "no screen at all: 1440 × 900 at the origin";
}

// The app hands the engine its displays' frames; the engine finds the one
// showing most of Cubase's window, and the palette opens there. The
// desktop is given as X11 and Qt see it (root coordinates, y down): a
// 2560 × 1440 display on top of the 1920 × 1080 primary, so that neither
// starts at the root's origin in both directions.
TEST_F(PalettePanelFramesTest, ThePaletteOpensOnTheDisplayShowingCubase) {
    const QRect primary(0, 1440, 1920, 1080);
    const QRect upper(0, 0, 2560, 1440);
    const double primaryHeight = primary.height();
    // Converting with the primary's height flips the y-down rects into the y-up space used for
    // placement.
    screens.list = {panelFramesScreen(ScreenSpace::fromQt(primary, primaryHeight),
                                      ScreenSpace::fromQt(primary, primaryHeight), "DP-1"),
                    panelFramesScreen(ScreenSpace::fromQt(upper, primaryHeight),
                                      ScreenSpace::fromQt(upper, primaryHeight), "DP-2")};
    struct Row {
        const char* name;
        Rect window;  // Cubase's main window in root coordinates
        std::size_t display;
    };
    // The seam is at root y 1440. Mostly below: 1300..2100 has 660 below and 140 above. Mostly
    // above: 1000..1800 has 440 above and 360 below.
    const Row rows[] = {
        {"on the upper display", {100, 100, 1200, 800}, 1},
        {"on the primary below it", {100, 1500, 1200, 800}, 0},
        {"across the seam, mostly below", {100, 1300, 1200, 800}, 0},
        {"across the seam, mostly above", {100, 1000, 1200, 800}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ManualExecutor main;
        LiveSystemServices services(main, {.readBounds = [&row](std::int32_t) { return std::optional(row.window); },
                                           .screens = [this] { return ScreenIdentity::frames(screens); }});
        // The first call starts the read of the window; its answer lands.
        std::optional<Rect> anchor = services.screenFrame(42);
        // The loop stops once the read is done, or after about 500 ms. Running the executor
        // delivers the answer.
        for (int i = 0; i < 500 && services.cubaseWindows().isReading(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            main.runUntilIdle();
        }
        anchor = services.screenFrame(42);
        ASSERT_EQ(anchor, screens.list[row.display].frame);

        // `open` expects a hidden panel, and the previous row left it visible.
        window.visible = false;
        open(anchor);
        const Rect& display = screens.list[row.display].frame;
        EXPECT_GE(window.current.minX(), display.minX());
        EXPECT_LE(window.current.maxX(), display.maxX());
        EXPECT_GE(window.current.minY(), display.minY());
        EXPECT_LE(window.current.maxY(), display.maxY());
    }
}

TEST_F(PalettePanelFramesTest, UpdatesChangeOnlyTheHeightAndKeepTheTopEdge) {
    open();
    drag(-100, 30);
    frames.update(250, settings);
    // After the drag the top is 494 + 400 = 894, so the new y is 894 − 250 = 644.
    EXPECT_EQ(window.current, (Rect{520, 644, 680, 250}));
    EXPECT_TRUE(window.sets.back().second) << "a new height redraws the shadow";
    const auto setsBefore = window.sets.size();
    frames.update(250, settings);
    frames.present(std::nullopt, 250, settings);
    EXPECT_EQ(window.sets.size(), setsBefore) << "an unchanged height sets nothing";
    // Across the opening, the drag and the three calls, the callback ran only once.
    EXPECT_EQ(visibleChanges, 1);

    // A visible panel near the bottom grows upwards only as far as the
    // clamping lets it: the top stays unless the bottom would leave.
    window.current = {620, 20, 680, 100};
    frames.resizeHeight(400);
    // Keeping the top edge at 120 would put y at −280. The bottom is held 8 inside the visible
    // frame, so y becomes 8.
    EXPECT_EQ(window.current, (Rect{620, 8, 680, 400}));

    // Hidden: top-left corner kept, settings width, screen not consulted.
    window.visible = false;
    settings.palette.width = 500;
    frames.update(300, settings);
    // Width 500 is raised to 560. The top-left corner is kept: top 408, so y = 408 − 300 = 108.
    EXPECT_EQ(window.current, (Rect{620, 108, 560, 300}));
}

TEST_F(PalettePanelFramesTest, HandlesKeepTheOppositeEdgeAndRememberTheWidthPerDisplay) {
    open();
    frames.resize(900, PaletteLayout::Edge::right, false, settings);
    EXPECT_EQ(window.current, (Rect{620, 464, 900, 400}));
    EXPECT_TRUE(frames.resizedWidths().empty()) << "only a finished drag is remembered";
    frames.resize(700, PaletteLayout::Edge::left, true, settings);
    // The right edge stays at 620 + 900 = 1520, so x = 1520 − 700 = 820.
    EXPECT_EQ(window.current, (Rect{820, 464, 700, 400})) << "left handle keeps the right edge";
    frames.resize(200, PaletteLayout::Edge::left, false, settings);
    EXPECT_EQ(window.current.width, 560);
    frames.resize(5000, PaletteLayout::Edge::right, true, settings);
    // 1920 − 16 = 1904.
    EXPECT_EQ(window.current.width, 1904) << "limited to the visible width less 16";
    EXPECT_FALSE(window.sets.back().second) << "a width change keeps the shadow";
    // This finished 900 is what display 0 remembers.
    frames.resize(900, PaletteLayout::Edge::right, true, settings);
    close();

    open();
    // x = (1920 − 900) / 2 = 510.
    EXPECT_EQ(window.current, (Rect{510, 464, 900, 400})) << "this display opens at its dragged width";
    close();
    open(Rect{1920, 0, 1440, 900});
    EXPECT_EQ(window.current.width, 680) << "another display keeps the settings width";
    close();

    settings.palette.width = 720;
    open();
    EXPECT_EQ(window.current.width, 720) << "a new settings width overrides the drag";
    // The entry stays stored with 680 beside the dragged 900, but the width now in settings is
    // 720, so it is not used.
    EXPECT_EQ(frames.resizedWidths().at(keyOf(0)), (PalettePanelFrames::ResizedWidth{680, 900}));
}

TEST_F(PalettePanelFramesTest, ADraggedPositionIsSavedOnDismissalAndReopensThere) {
    open();
    frames.update(300, settings);
    // A height update made by the bookkeeping does not count as a move.
    EXPECT_FALSE(frames.movedByUser()) << "our own frame changes are no drag";
    drag(-400, 0);
    EXPECT_TRUE(frames.movedByUser());
    close();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].first, keyOf(0));
    // The saved corner is x 220 and the top edge, 564 + 300 = 864.
    EXPECT_EQ(saved[0].second, (Settings::Position{220, 864}));
    settings.palette.positions[saved[0].first] = saved[0].second;

    open(std::nullopt, 300);
    // The top comes back at 864, so y = 864 − 300 = 564.
    EXPECT_EQ(window.current, (Rect{220, 564, 680, 300}));
    close();
    EXPECT_EQ(saved.size(), 1u) << "no move, nothing saved";

    open(Rect{1920, 0, 1440, 900}, 300);
    // y = 900 − 180 − 300 = 420.
    EXPECT_EQ(window.current, (Rect{2300, 420, 680, 300})) << "another display still opens centred";
    close();

    // The display shrank: the saved corner is pulled inside.
    settings.palette.positions[keyOf(0)] = {1800, 2000};
    open(std::nullopt, 300);
    // x is held at 1920 − 8 − 680 = 1232. The top is held at 1055 − 8 = 1047, so y = 1047 − 300 =
    // 747.
    EXPECT_EQ(window.current, (Rect{1232, 747, 680, 300}));
    close();
}

TEST_F(PalettePanelFramesTest, NothingIsSavedWhenRememberingIsOffOrTheDisplayHasNoKey) {
    settings.palette.rememberPosition = false;
    // The stored corner would put the panel far from centre, so the centred result shows it was
    // ignored.
    settings.palette.positions[keyOf(0)] = {10, 1000};
    open();
    EXPECT_EQ(window.current, (Rect{620, 464, 680, 400})) << "saved positions are not read either";
    drag(50, 50);
    close();
    EXPECT_TRUE(saved.empty());

    settings.palette.rememberPosition = true;
    // Without a device the display has no key to read or save under.
    screens.list[0].device = {};
    open();
    EXPECT_EQ(window.current, (Rect{620, 464, 680, 400}));
    drag(50, 50);
    close();
    EXPECT_TRUE(saved.empty());
}

TEST_F(PalettePanelFramesTest, ToastAnchorFollowsTheVisiblePanelThenItsLastFrame) {
    const ToastAnchor before = frames.toastAnchor();
    EXPECT_EQ(before.paletteFrame, std::nullopt);
    // Before any opening there is no palette frame, so the mouse's screen is used.
    EXPECT_EQ(before.visibleFrame, (Rect{0, 0, 1920, 1055})) << "the mouse's screen";

    open(Rect{1920, 0, 1440, 900});
    EXPECT_EQ(frames.toastAnchor(), (ToastAnchor{Rect{2300, 320, 680, 400}, true, {1920, 0, 1440, 875}}));
    close();
    // The anchor keeps the frame and screen of the last opening, and only its visible flag
    // changes.
    EXPECT_EQ(frames.toastAnchor(), (ToastAnchor{Rect{2300, 320, 680, 400}, false, {1920, 0, 1440, 875}}))
        << "hidden: the last frame's screen, not the mouse's";
}

}  // namespace
}  // namespace vexmoor
