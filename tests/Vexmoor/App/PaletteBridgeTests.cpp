/*
 * Tests PaletteBridge, which sits between a PaletteSession and both the engine and the panel:
 * requests and input go through the bridge to the session, the session presents through the bridge
 * to the panel, and the bridge reports timings and toast actions to the engine. The bridge reads a
 * ManualClock that only the slow panel and the tests advance, so each recorded duration is an
 * exact sum of presenting and update costs. The fixture builds the bridge before the session that
 * presents through it, then links the two back in its constructor. A shared CallLog shows how
 * engine visibility changes interleave with panel calls.
 */
#include "Vexmoor/App/PaletteBridge.hpp"
#include "Vexmoor/App/widgets/KeyWindowObserver.hpp"

#include "PaletteCore/Async/ManualClock.hpp"
#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "PaletteCore/Session/PaletteSession.hpp"
#include "PaletteServices/Engine/EngineTiming.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The engine side and the panel write into one log, so the order of their
// calls shows.
struct CallLog {
    // Both fakes append here in call order; only visibility, present, dismiss and toast calls are
    // logged, not updates, effects or timings.
    std::vector<std::string> calls;
};

// Records what the bridge reports instead of acting on it: visibility flips go to the shared log,
// while timings and toast actions go to its own vectors for direct checks.
class FakeBridgeEngine final : public PaletteBridgeEngine {
public:
    explicit FakeBridgeEngine(CallLog& log) : log_(log) {}
    bool isPaletteVisible() const override { return visible; }
    void setPaletteVisible(bool v) override {
        visible = v;
        log_.calls.push_back(v ? "engine visible" : "engine hidden");
    }
    void recordTiming(EngineTiming timing, double milliseconds) override {
        timings.emplace_back(timing, milliseconds);
    }
    void performToastAction(std::string_view id) override { toastActions.emplace_back(id); }

    bool visible = false;
    // Pairs of timing kind and milliseconds in the order the bridge sent them; several tests clear
    // it after opening so only later measurements remain.
    std::vector<std::pair<EngineTiming, double>> timings;
    std::vector<std::string> toastActions;

private:
    CallLog& log_;
};

// A panel whose work takes time on the manual clock: presenting 7 ms, each
// update 3 ms.
class SlowPanel final : public PalettePresenting {
public:
    SlowPanel(CallLog& log, ManualClock& clock) : log_(log), clock_(clock) {}
    bool isVisible() const override { return visible; }
    void present(const PaletteViewState&, const std::optional<ScreenRect>&) override {
        // Advancing the shared clock is what gives the bridge a nonzero duration; these 7 ms land
        // in the hotkey-to-results figure.
        clock_.advance(7ms);
        visible = true;
        log_.calls.push_back("panel present");
    }
    void update(const PaletteViewState&) override {
        // Each update costs 3 ms and is counted, so a test can rebuild an expected duration as 3.0
        // times the number of updates.
        clock_.advance(3ms);
        ++updates;
    }
    void dismiss() override {
        visible = false;
        log_.calls.push_back("panel dismiss");
    }
    // Effects are kept for comparison rather than logged, so they never disturb the order checks
    // on the log.
    void perform(const PaletteEffect& effect) override { effects.push_back(effect); }
    void show(const Toast& toast) override { log_.calls.push_back("toast " + toast.id); }
    void dismissToast(std::string_view id) override { log_.calls.push_back("dismiss toast " + std::string(id)); }

    bool visible = false;
    int updates = 0;
    std::vector<PaletteEffect> effects;

private:
    CallLog& log_;
    ManualClock& clock_;
};

class PaletteBridgeTest : public ::testing::Test {
protected:
    // Members are built in declaration order and the session, declared last, needs the bridge as
    // its presenter, so the link from bridge back to session can only be made here once everything
    // exists.
    PaletteBridgeTest() {
        bridge->setSession(session);
    }

    // Drops the milliseconds so a test can match just the sequence of timing kinds.
    std::vector<EngineTiming> timingKinds() const {
        std::vector<EngineTiming> kinds;
        for (const auto& [kind, ms] : engine->timings) kinds.push_back(kind);
        return kinds;
    }

    CallLog log;
    ManualClock clock;
    ManualExecutor executor;
    std::shared_ptr<FakeBridgeEngine> engine = std::make_shared<FakeBridgeEngine>(log);
    std::shared_ptr<SlowPanel> panel = std::make_shared<SlowPanel>(log, clock);
    // The bridge and the panel share one clock, so time passes only through panel work or an
    // explicit advance.
    std::shared_ptr<PaletteBridge> bridge = std::make_shared<PaletteBridge>(engine, panel, clock);
    std::shared_ptr<PreviewEngine> preview = std::make_shared<PreviewEngine>();
    std::shared_ptr<PaletteSession> session =
        PaletteSession::make(preview, bridge, [] { return Date{}; }, executor);
};

// Toggling open records hotkeyToResults at once; with 7 ms for present and 3 ms per update, two
// updates would give 13 ms. Twenty more milliseconds before the panel becomes key add up to 33 ms
// for hotkeyToKeyWindow.
TEST_F(PaletteBridgeTest, OpeningTimesResultsAndOnlyTheFirstBecomingKey) {
    bridge->handle(PaletteRequest::toggle());
    ASSERT_TRUE(session->isOpen());
    ASSERT_EQ(engine->timings.size(), 1u);
    EXPECT_EQ(engine->timings[0].first, EngineTiming::hotkeyToResults);
    // Everything the session did while opening: presenting and its updates.
    const double opening = 7.0 + 3.0 * panel->updates;
    EXPECT_DOUBLE_EQ(engine->timings[0].second, opening);

    clock.advance(20ms);
    bridge->panelBecameKey();
    bridge->panelBecameKey();
    ASSERT_EQ(engine->timings.size(), 2u);
    EXPECT_EQ(engine->timings[1].first, EngineTiming::hotkeyToKeyWindow);
    EXPECT_DOUBLE_EQ(engine->timings[1].second, opening + 20.0);
    // The first becomes-key call uses up the start time, which is why the second call recorded
    // nothing.
    EXPECT_FALSE(bridge->openStartedAt());
}

TEST_F(PaletteBridgeTest, FractionsOfAMillisecondAreKept) {
    bridge->handle(PaletteRequest::toggle());
    // 1234567 ns must reach the engine as 1.234567 ms on top of the opening time, not rounded to
    // whole milliseconds.
    clock.advance(1234567ns);
    bridge->panelBecameKey();
    ASSERT_EQ(engine->timings.size(), 2u);
    EXPECT_DOUBLE_EQ(engine->timings[1].second, engine->timings[0].second + 1.234567);
}

TEST_F(PaletteBridgeTest, RequestsWhileOpenPassThroughAndRecordNothing) {
    bridge->handle(PaletteRequest::toggle());
    engine->timings.clear();

    // Open with text re-presents with the new query.
    bridge->handle(PaletteRequest::open("rev"));
    EXPECT_TRUE(session->isOpen());
    EXPECT_EQ(session->state().query, "rev");
    EXPECT_FALSE(bridge->openStartedAt());

    bridge->handle(PaletteRequest::close());
    EXPECT_FALSE(session->isOpen());
    bridge->panelBecameKey();
    EXPECT_THAT(engine->timings, IsEmpty());
}

// Closing a palette that never opened sets no start, so a stray becomes-key event has nothing to
// measure.
TEST_F(PaletteBridgeTest, CloseWhileClosedRecordsNothingAndLeavesNoStart) {
    bridge->handle(PaletteRequest::close());
    EXPECT_FALSE(session->isOpen());
    EXPECT_FALSE(bridge->openStartedAt());
    bridge->panelBecameKey();
    EXPECT_THAT(engine->timings, IsEmpty());
}

// The second toggle closes the panel before it becomes key; the start is dropped then, so the late
// becomes-key call adds no second timing.
TEST_F(PaletteBridgeTest, DismissedBeforeBecomingKeyDropsTheStart) {
    bridge->handle(PaletteRequest::toggle());
    bridge->handle(PaletteRequest::toggle());
    EXPECT_FALSE(session->isOpen());
    bridge->panelBecameKey();
    EXPECT_THAT(timingKinds(), ElementsAre(EngineTiming::hotkeyToResults));
}

// The engine is told the palette is visible before the panel presents and hidden only after the
// panel dismisses.
TEST_F(PaletteBridgeTest, EngineVisibilityBracketsThePanel) {
    bridge->handle(PaletteRequest::toggle());
    bridge->handle(PaletteRequest::close());
    EXPECT_THAT(log.calls, ElementsAre("engine visible", "panel present", "panel dismiss", "engine hidden"));
    EXPECT_FALSE(engine->visible);
}

// Every textChanged records keystrokeToResults, even a repeat with an unchanged query.
TEST_F(PaletteBridgeTest, EveryTextChangeIsTimedEvenWhenTheQueryStaysTheSame) {
    bridge->handle(PaletteRequest::toggle());
    engine->timings.clear();
    const int updatesBefore = panel->updates;
    bridge->handle(PaletteInput::textChanged("q"));
    bridge->handle(PaletteInput::textChanged("q"));
    EXPECT_THAT(timingKinds(), ElementsAre(EngineTiming::keystrokeToResults, EngineTiming::keystrokeToResults));
    // The first change re-ranks and pushes a new state: its time covers that.
    EXPECT_GT(panel->updates, updatesBefore);
    // The first change's time is only the update cost it caused, e.g. one update gives 3.0 ms.
    EXPECT_DOUBLE_EQ(engine->timings[0].second, 3.0 * (panel->updates - updatesBefore));
    EXPECT_EQ(session->state().query, "q");
}

// A toast action reaches the engine alone: the closed session stays closed and the panel gets no
// update.
TEST_F(PaletteBridgeTest, ToastButtonsGoToTheEngineNeverToTheSession) {
    bridge->handle(PaletteInput::toastAction("result"));
    EXPECT_THAT(engine->toastActions, ElementsAre("result"));
    EXPECT_FALSE(session->isOpen());
    EXPECT_EQ(panel->updates, 0);
}

TEST_F(PaletteBridgeTest, OtherInputReachesTheSession) {
    bridge->handle(PaletteRequest::toggle());
    // Escape goes to the session, which closes the palette; the only timing is still the one from
    // opening.
    bridge->handle(PaletteInput::key(PaletteKey::of(PaletteKey::Kind::escape)));
    EXPECT_FALSE(session->isOpen());
    EXPECT_THAT(engine->timings.size(), 1u);
}

// The bridge does not keep the session alive: once the fixture drops it, requests and keys reach
// neither engine nor panel, while toast actions, which never go through the session, still arrive.
TEST_F(PaletteBridgeTest, WithoutASessionNothingHappens) {
    session.reset();
    bridge->handle(PaletteRequest::toggle());
    bridge->handle(PaletteInput::key(PaletteKey::of(PaletteKey::Kind::down)));
    EXPECT_FALSE(bridge->openStartedAt());
    EXPECT_THAT(engine->timings, IsEmpty());
    EXPECT_THAT(log.calls, IsEmpty());
    // A toast button still reaches the engine.
    bridge->handle(PaletteInput::toastAction("sequence"));
    EXPECT_THAT(engine->toastActions, ElementsAre("sequence"));
}

// perform, show and dismissToast pass straight to the panel, keeping their order.
TEST_F(PaletteBridgeTest, PresentingCallsAreForwarded) {
    bridge->perform(PaletteEffect::beep());
    bridge->show(Toast{.id = "result"});
    bridge->dismissToast("result");
    EXPECT_THAT(panel->effects, ElementsAre(PaletteEffect::beep()));
    EXPECT_THAT(log.calls, ElementsAre("toast result", "dismiss toast result"));
}

TEST_F(PaletteBridgeTest, TheWindowBecomingActiveIsTheKeyWindowMeasurement) {
    QWidget window;
    // The observer turns the window's WindowActivate event into panelBecameKey on the bridge.
    new KeyWindowObserver(window, bridge);
    bridge->handle(PaletteRequest::toggle());
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activate);
    EXPECT_THAT(timingKinds(), ElementsAre(EngineTiming::hotkeyToResults, EngineTiming::hotkeyToKeyWindow));

    // Once the bridge is gone the observer does nothing.
    std::weak_ptr<PaletteBridge> weak = bridge;
    bridge.reset();
    // The session was handed the bridge as its presenter, so it must go too before the weak
    // pointer can expire.
    session.reset();
    EXPECT_TRUE(weak.expired());
    QApplication::sendEvent(&window, &activate);
    // An activation after the bridge is gone must add nothing to the two timings already recorded.
    EXPECT_EQ(engine->timings.size(), 2u);
}

}  // namespace
}  // namespace vexmoor
