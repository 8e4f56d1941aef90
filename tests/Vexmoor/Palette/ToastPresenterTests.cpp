/*
 * Checks the toast layout arithmetic and then the presenter that drives it. ToastPlacement is
 * tested as pure functions: size from measured metrics, the stack's frames and size, and the
 * stack's frame relative to a palette anchor. The presenter tests hand it a recording fake surface
 * (the presenter owns it; the fixture keeps a raw pointer) and a fake Escape monitor. Expiry
 * timers run on a ManualExecutor, so time moves only when a test calls advance. The onAction hook
 * records whether the reported toast was still listed when the report arrived, which makes the
 * order of dismissal and report visible.
 */
#include "Vexmoor/Support/OneShotScheduler.hpp"
#include "Vexmoor/Toasts/ToastPlacement.hpp"
#include "Vexmoor/Toasts/ToastPresenter.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;

// Text 6 points a character on 15-point lines; a button of 60 × 22.
ToastMetrics toastFakeMetrics(const Toast& toast) {
    // Measures 6 points per character, so a 4-character "Done" has a natural width of 24 and
    // always fits the 240-point minimum.
    const double natural = 6.0 * static_cast<double>(toast.text.size());
    ToastMetrics metrics;
    metrics.naturalTextWidth = natural;
    // Counts whole lines at the width it is asked for: 720 points at 402 gives ceil(1.79) = 2
    // lines, 30 points; a result below one line still counts as one.
    metrics.textHeight = [natural](double width) { return 15.0 * std::max(1.0, std::ceil(natural / width)); };
    // Only a toast with an action title gets a button block; without one the metrics keep whatever
    // default the button field has.
    if (toast.actionTitle) metrics.button = ToastSize{60, 22};
    return metrics;
}

// Metrics are given as {button, natural text width, text height at a width}. The expected numbers
// imply a 240 × 38 minimum, 48 points of horizontal chrome, 20 of vertical padding around text and
// 16 around a button.
TEST(ToastPlacementTest, SizesFollowTheTextAndTheButton) {
    // Filled only by the wrapping case's measurer, so the last expectation shows what width that
    // case asked for.
    std::vector<double> askedWidths;
    struct Case {
        const char* name;
        ToastMetrics metrics;
        ToastSize expected;
    } cases[] = {
        {"short line", {std::nullopt, 60, [](double) { return 15.0; }}, {240, 38}},
        {"18-point line still 38", {std::nullopt, 60, [](double) { return 17.2; }}, {240, 38}},
        {"natural width rounded up", {std::nullopt, 250.2, [](double) { return 15.0; }}, {299, 38}},
        {"button block sets the height", {ToastSize{60, 30}, 100, [](double) { return 15.0; }}, {240, 46}},
        {"button widens the chrome", {ToastSize{60, 22}, 300, [](double) { return 15.0; }}, {418, 38}},
        {"too long wraps at 520", {std::nullopt, 900, [&](double w) { askedWidths.push_back(w); return 45.0; }},
         {520, 65}},
        {"no cell measures nothing", {std::nullopt, 0, nullptr}, {240, 38}},
    };
    // Traces: 250.2 + 48 = 298.2, rounded up to 299; 30 + 16 = 46; 300 + 48 + 60 = 408, so 418
    // leaves 10 between text and button; 900 + 48 exceeds 520, so it wraps and 45 + 20 = 65.
    for (const auto& c : cases) EXPECT_EQ(ToastPlacement::size(c.metrics), c.expected) << c.name;
    // One call at 520 − 48 = 472 shows the wrapped text is measured once, inside the chrome; the
    // case with a null measurer passes only if that measurer is never called.
    EXPECT_EQ(askedWidths, std::vector<double>{472}) << "wrapped within the width less the chrome";
}

// Every frame takes the widest width, and frames sit 6 apart: y = 0, 38 + 6 = 44, 44 + 52 + 6 =
// 102, total 102 + 38 = 140.
TEST(ToastPlacementTest, StacksTakeTheWidestWidthSixApart) {
    const std::vector<ToastSize> sizes{{240, 38}, {300, 52}, {520, 38}};
    EXPECT_EQ(ToastPlacement::stackFrames(sizes),
              (std::vector<Rect>{{0, 0, 520, 38}, {0, 44, 520, 52}, {0, 102, 520, 38}}));
    EXPECT_EQ(ToastPlacement::stackSize(sizes), (ToastSize{520, 140}));
    // An empty stack still reports the minimum width with zero height.
    EXPECT_EQ(ToastPlacement::stackSize({}), (ToastSize{240, 0}));
}

// Frames use y growing upward: "below" the palette means a smaller y. The stack is centred on the
// palette, x = 620 + (680 − 240) / 2 = 840, and kept 8 from the visible edges.
TEST(ToastPlacementTest, TheStackHangsBelowThePaletteOrAboveItNearTheBottom) {
    // The Rects here read as {x, y, width, height}.
    const Rect visible{0, 0, 1920, 1055};
    const Rect palette{620, 464, 680, 400};
    struct Case {
        const char* name;
        ToastAnchor anchor;
        ToastSize size;
        Rect expected;
    } cases[] = {
        {"8 below the visible palette", {palette, true, visible}, {240, 38}, {840, 418, 240, 38}},
        {"above it near the bottom", {Rect{620, 20, 680, 400}, true, visible}, {240, 38}, {840, 428, 240, 38}},
        {"exactly room below stays below", {Rect{620, 54, 680, 400}, true, visible}, {240, 38}, {840, 8, 240, 38}},
        {"hidden: where the palette's top was", {palette, false, visible}, {240, 38}, {840, 826, 240, 38}},
        {"no palette: 12 below the top, centred", {std::nullopt, false, visible}, {240, 38}, {840, 1005, 240, 38}},
        {"half points round away from zero", {Rect{0, 464, 681, 400}, true, visible}, {240, 38}, {221, 418, 240, 38}},
        {"kept inside the visible frame", {Rect{-300, 464, 400, 400}, true, visible}, {240, 38}, {8, 418, 240, 38}},
    };
    // Traces: below is 464 − 8 − 38 = 418; palette at y 20 would put the stack at −26, so it goes
    // above at 20 + 400 + 8 = 428; y 54 gives exactly 8, still inside the margin. Hidden puts the
    // stack's top at the palette's top, 864 − 38 = 826. With no palette it sits 12 below the
    // visible top, 1055 − 12 − 38 = 1005. The 681-wide palette gives 220.5, rounded to 221. −300 +
    // 80 = −220 is clamped to 8.
    for (const auto& c : cases) EXPECT_EQ(ToastPlacement::frame(c.size, c.anchor), c.expected) << c.name;
}

// Records every call: views mirror the presenter's list by index, panelFrames keeps each panel
// frame in order, and the counters tell how often the panel was ordered front or out.
class ToastFakeSurface final : public ToastSurface {
public:
    struct View {
        Toast toast;
        std::function<void()> onClick;
        std::function<void()> onAction;
        Rect frame;
    };
    std::vector<View> views;
    std::vector<Rect> panelFrames;
    bool visible = false;
    int orderedFront = 0;
    int orderedOut = 0;
    std::optional<Appearance> look;

    // Stores the callbacks so tests can press a toast's button or click it later, even after the
    // view is gone.
    void append(const Toast& toast, std::function<void()> onClick, std::function<void()> onAction) override {
        views.push_back({toast, std::move(onClick), std::move(onAction), {}});
    }
    void configure(std::size_t index, const Toast& toast) override { views.at(index).toast = toast; }
    void remove(std::size_t index) override { views.erase(views.begin() + static_cast<std::ptrdiff_t>(index)); }
    // Measures from the view's current toast, so a configure that replaces the toast changes its
    // measured size.
    ToastMetrics metrics(std::size_t index) const override { return toastFakeMetrics(views.at(index).toast); }
    void setToastFrame(std::size_t index, const Rect& frame) override { views.at(index).frame = frame; }
    void setPanelFrame(const Rect& frame) override { panelFrames.push_back(frame); }
    bool isPanelVisible() const override { return visible; }
    void orderFront() override {
        ++orderedFront;
        visible = true;
    }
    void orderOut() override {
        ++orderedOut;
        visible = false;
    }
    std::optional<Appearance> appearance() const override { return look; }
    void setAppearance(std::optional<Appearance> appearance) override { look = appearance; }
};

// Keeps only the first handler until stop clears it; starts counts every start call, including
// ones whose handler is ignored.
class ToastFakeEscape final : public ToastEscapeMonitoring {
public:
    std::function<void()> handler;
    int starts = 0;
    void start(std::function<void()> h) override {
        ++starts;
        if (!handler) handler = std::move(h);
    }
    void stop() override { handler = nullptr; }
};

Toast toastOf(const char* id, Toast::Kind kind, const char* text = "Done",
              std::optional<std::string> actionTitle = std::nullopt) {
    Toast toast;
    toast.id = id;
    toast.kind = kind;
    toast.text = text;
    toast.actionTitle = std::move(actionTitle);
    return toast;
}

// The presenter is built over the fake surface and a scheduler on the manual executor, so no timer
// fires on its own.
class ToastPresenterTest : public ::testing::Test {
protected:
    ToastPresenterTest() {
        auto owned = std::make_unique<ToastFakeSurface>();
        surface = owned.get();
        presenter = std::make_unique<ToastPresenter>(std::move(owned), std::make_shared<MainQueueScheduler>(executor),
                                                     escape, true);
        // Checks the listed ids at the moment of the report, which tells a report made before
        // dismissal from one made after.
        presenter->onAction = [this](const std::string& id) {
            const auto shown = ids();
            const bool stillShown = std::find(shown.begin(), shown.end(), id) != shown.end();
            actions.push_back(id + (stillShown ? " while shown" : " after dismissal"));
        };
    }

    std::vector<std::string> ids() const {
        std::vector<std::string> shown;
        for (const auto& toast : presenter->toasts()) shown.push_back(toast.id);
        return shown;
    }
    void show(const Toast& toast) { presenter->show(toast, anchor, std::nullopt); }

    ManualExecutor executor;
    std::shared_ptr<ToastFakeEscape> escape = std::make_shared<ToastFakeEscape>();
    ToastFakeSurface* surface = nullptr;
    std::unique_ptr<ToastPresenter> presenter;
    ToastAnchor anchor{Rect{620, 464, 680, 400}, true, {0, 0, 1920, 1055}};
    std::vector<std::string> actions;
};

// Each kind is shown and removed in turn from an empty list, so every case orders the panel front
// once and out once, three of each in all.
TEST_F(ToastPresenterTest, ExpiryDependsOnTheKind) {
    struct Case {
        Toast::Kind kind;
        std::chrono::milliseconds lifetime;  // 0: never
    } cases[] = {{Toast::Kind::success, 1200ms}, {Toast::Kind::error, 8000ms}, {Toast::Kind::progress, 0ms}};
    for (const auto& c : cases) {
        show(toastOf("result", c.kind));
        if (c.lifetime == 0ms) {
            // An hour passes without removing the progress toast; it has to be dismissed by hand
            // so the next case starts from empty.
            executor.advance(1h);
            EXPECT_EQ(ids(), std::vector<std::string>{"result"}) << "progress never expires";
            presenter->dismiss("result");
        } else {
            // 1 ms before the lifetime the toast is still listed; the last millisecond removes it,
            // pinning the boundary exactly.
            executor.advance(c.lifetime - 1ms);
            EXPECT_EQ(ids().size(), 1u) << static_cast<int>(c.kind);
            executor.advance(1ms);
            EXPECT_TRUE(ids().empty()) << static_cast<int>(c.kind);
        }
        EXPECT_FALSE(surface->visible) << "the last toast orders the panel out";
    }
    EXPECT_EQ(surface->orderedFront, 3);
    EXPECT_EQ(surface->orderedOut, 3);
}

TEST_F(ToastPresenterTest, ASameIdReplacesInPlaceAndRestartsItsExpiry) {
    show(toastOf("result", Toast::Kind::error, "Failed"));
    show(toastOf("sequence", Toast::Kind::progress, "Step 1 of 3"));
    EXPECT_TRUE(escape->handler) << "an error toast listens for Escape";
    // At 7 s the error's 8 s timer has not fired; the replacement must cancel it and start the
    // success toast's 1200 ms from here.
    executor.advance(7s);
    show(toastOf("result", Toast::Kind::success, "Ran Quantize"));
    EXPECT_EQ(ids(), (std::vector<std::string>{"result", "sequence"})) << "kept its place";
    EXPECT_EQ(surface->views[0].toast.kind, Toast::Kind::success);
    // Replacing the only error with a success stops Escape monitoring.
    EXPECT_FALSE(escape->handler) << "no error left";
    executor.advance(1199ms);
    EXPECT_EQ(ids().size(), 2u) << "the old 8 s timer was cancelled, the new one started";
    executor.advance(1ms);
    EXPECT_EQ(ids(), std::vector<std::string>{"sequence"});
    // "Step 1 of 3" is 66 points wide, so it keeps the 240 × 38 minimum and moves up to y 0 once
    // the first toast is gone.
    EXPECT_EQ(surface->views[0].frame, (Rect{0, 0, 240, 38})) << "the gap closed";
}

TEST_F(ToastPresenterTest, EscapeDismissesOnlyErrorToasts) {
    show(toastOf("result", Toast::Kind::error, "Failed"));
    show(toastOf("session.macro", Toast::Kind::error, "Not recorded"));
    show(toastOf("sequence", Toast::Kind::progress, "Step 1 of 3"));
    show(toastOf("session.library", Toast::Kind::success, "Added"));
    ASSERT_TRUE(escape->handler);
    // A copy of the handler is kept because stopping the monitor clears escape->handler, and the
    // second press needs the old one.
    auto pressEscape = escape->handler;
    pressEscape();
    // Both error toasts go at once; progress and success toasts stay in their order.
    EXPECT_EQ(ids(), (std::vector<std::string>{"sequence", "session.library"}));
    EXPECT_FALSE(escape->handler) << "stopped with the last error toast";
    pressEscape();
    EXPECT_EQ(ids().size(), 2u) << "a late Escape finds nothing";
}

TEST_F(ToastPresenterTest, TheButtonDismissesFirstThenReportsOnce) {
    show(toastOf("result", Toast::Kind::error, "Script not installed", "Install"));
    show(toastOf("other", Toast::Kind::progress, "Working"));
    // Copied before pressing: dismissal erases the view from the fake, which would leave the
    // reference dangling.
    auto pressButton = surface->views[0].onAction;
    pressButton();
    EXPECT_EQ(ids(), std::vector<std::string>{"other"});
    // The second press comes after the toast is gone and must report nothing more.
    pressButton();
    EXPECT_EQ(actions, std::vector<std::string>{"result after dismissal"}) << "reported once, after its own dismissal";

    // Index 0 is now the "other" toast, since the first view was erased.
    auto click = surface->views[0].onClick;
    click();
    EXPECT_TRUE(ids().empty());
    EXPECT_EQ(actions.size(), 1u) << "a click reports nothing";
}

TEST_F(ToastPresenterTest, TheStackIsLaidOutAndFollowsThePalette) {
    show(toastOf("a", Toast::Kind::progress, "One"));
    // 42 × 6 = 252, plus 48 of chrome, is 300, above the minimum.
    show(toastOf("b", Toast::Kind::progress, std::string(42, 'x').c_str()));                  // 252 + 48 = 300
    // 720 points of text plus button and chrome exceed 520, so the toast wraps at 520 to two
    // 15-point lines: 30 + 20 = 50.
    show(toastOf("c", Toast::Kind::progress, std::string(120, 'x').c_str(), "Open"));   // 520, two lines
    ASSERT_EQ(surface->views.size(), 3u);
    EXPECT_EQ(surface->views[0].frame, (Rect{0, 0, 520, 38}));
    EXPECT_EQ(surface->views[1].frame, (Rect{0, 44, 520, 38}));
    // The stack takes the widest width, 520; y = 0, 38 + 6 = 44, 44 + 38 + 6 = 88; height 88 + 50
    // = 138.
    EXPECT_EQ(surface->views[2].frame, (Rect{0, 88, 520, 50}));
    // x = 620 + (680 − 520) / 2 = 700, y = 464 − 8 − 138 = 318.
    EXPECT_EQ(surface->panelFrames.back(), (Rect{700, 318, 520, 138})) << "8 below the palette, 12 of gaps";

    const auto frameCount = surface->panelFrames.size();
    presenter->reposition(anchor);
    EXPECT_EQ(surface->panelFrames.size(), frameCount) << "an equal anchor moves nothing";
    presenter->reposition({Rect{620, 20, 680, 400}, true, {0, 0, 1920, 1055}});
    // 20 − 8 − 138 would leave the screen, so the stack goes above: 20 + 400 + 8 = 428.
    EXPECT_EQ(surface->panelFrames.back(), (Rect{700, 428, 520, 138})) << "above the palette near the bottom";

    presenter->dismiss("a");
    presenter->dismiss("b");
    presenter->dismiss("c");
    // Dismissing an id that is no longer listed is expected to do nothing.
    presenter->dismiss("c");
    const auto afterDismissal = surface->panelFrames.size();
    presenter->reposition(anchor);
    EXPECT_EQ(surface->panelFrames.size(), afterDismissal) << "no toasts: the anchor is not even stored";
    // The anchor still holds the last one stored while toasts were shown.
    EXPECT_EQ(presenter->anchor()->paletteFrame, (Rect{620, 20, 680, 400}));
}

TEST_F(ToastPresenterTest, AppearanceIsSetOnlyWhenItChangesAndLateTimersAfterThePresenterDoNothing) {
    // Showing the same id again with no appearance must clear the one set before.
    presenter->show(toastOf("result", Toast::Kind::success), anchor, Appearance::dark);
    EXPECT_EQ(surface->look, Appearance::dark);
    presenter->show(toastOf("result", Toast::Kind::success), anchor, std::nullopt);
    EXPECT_EQ(surface->look, std::nullopt);
    // Destroys the presenter while the success toast's expiry is still scheduled; advancing past
    // it must not touch the freed object.
    presenter.reset();
    executor.advance(10s);  // the expiry must not reach a presenter that is gone
    SUCCEED();
}

}  // namespace
}  // namespace vexmoor
