/*
 * Checks the palette window controller from the outside: which keys it swallows and forwards, that
 * preparing the window keeps it hidden, that the query field is rewritten only for a new revision,
 * that switched-off success toasts are dropped, and how keyboard focus is handed back on
 * dismissal. The fixture wires one controller to a recording input sink, a single fixed screen, a
 * toast presenter driven by a manual executor, and a settings value read through a lambda, so a
 * test can change settings between calls. Key presses are built from key codes translated to
 * native X keycodes, as the controller receives them.
 */
#include "Vexmoor/Palette/widgets/PaletteContentView.hpp"
#include "Vexmoor/Palette/widgets/PalettePanelController.hpp"
#include "Vexmoor/Support/OneShotScheduler.hpp"
#include "Vexmoor/Support/Screens.hpp"
#include "Vexmoor/Toasts/ToastPresenter.hpp"
#include "Vexmoor/Toasts/widgets/ToastWidgets.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Shortcuts/EvdevKeyCodes.hpp"
#include "PaletteServices/X11/DesktopKeyboard.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace vexmoor {
namespace {

// Records each input the controller forwards, in order; tests clear it before each case so the
// size is the count for one key.
class PanelControllerInputs final : public PaletteControlling {
public:
    std::vector<PaletteInput> inputs;
    void handle(const PaletteInput& input) override { inputs.push_back(input); }
};

// The event carries Qt::Key_unknown and only a native scan code (evdev code plus the X keycode
// offset), so the controller has to recognise keys by native code. A key code with no evdev
// mapping falls back to evdev 0, which leaves just the offset.
QKeyEvent panelControllerKey(std::uint16_t macKey, bool autoRepeat = false,
                             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const auto evdev = EvdevKeyCodes::evdevCode(macKey);
    return QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, modifiers, evdev.value_or(0) + EvdevKeyCodes::xKeycodeOffset,
                     0, 0, QString(), autoRepeat);
}

// Appends each call's name and a space to one string, so a case compares the whole sequence, e.g.
// "remember handBack ".
class PanelControllerFocus final : public WindowFocusHandBack {
public:
    std::string calls;
    void remember() override { calls += "remember "; }
    void handBack() override { calls += "handBack "; }
};

class PalettePanelControllerTest : public ::testing::Test {
protected:
    PalettePanelControllerTest() {
        // One screen whose usable area is 25 pixels shorter than its frame (1080 − 1055).
        screens.list = {{.frame = {0, 0, 1920, 1080}, .visibleFrame = {0, 0, 1920, 1055}}};
        auto surface = std::make_unique<ToastWindowSurface>();
        toasts = std::make_shared<ToastPresenter>(std::move(surface), std::make_shared<MainQueueScheduler>(executor),
                                                  nullptr, false);
        // The settings lambda captures this, so every call reads the fixture's current settings;
        // that is what lets a test switch success toasts off after construction. No focus
        // hand-back is given here.
        panel = std::make_unique<PalettePanelController>(inputs, [this] { return settings; }, nullptr, toasts,
                                                         screens, nullptr);
    }

    // A search-mode state; the query only reaches the field when the revision is one the
    // controller has not seen.
    PaletteViewState stateWith(std::string query, std::int64_t revision) {
        PaletteViewState state;
        state.mode = PaletteMode::search();
        state.query = std::move(query);
        state.queryRevision = revision;
        return state;
    }

    ManualExecutor executor;
    FixedScreens screens;
    Settings settings;
    // Shared so the controller and the test hold the same recorder.
    std::shared_ptr<PanelControllerInputs> inputs = std::make_shared<PanelControllerInputs>();
    std::shared_ptr<ToastPresenter> toasts;
    std::unique_ptr<PalettePanelController> panel;
};

TEST_F(PalettePanelControllerTest, HeldKeysRepeatOnlyForMovingAndTheRestActOnce) {
    constexpr std::uint16_t down = 125, returnKey = 36, escape = 53, letterA = 0, tab = 48;
    struct Case {
        const char* name;
        QKeyEvent event;
        bool consumed;
        std::size_t inputs;
    } cases[] = {
        {"down", panelControllerKey(down), true, 1},
        {"held down repeats", panelControllerKey(down, true), true, 1},
        {"return", panelControllerKey(returnKey), true, 1},
        {"held return acts once", panelControllerKey(returnKey, true), true, 0},
        {"held escape acts once", panelControllerKey(escape, true), true, 0},
        {"a letter is the field's", panelControllerKey(letterA), false, 0},
        {"tab never moves focus", panelControllerKey(tab, false, Qt::ControlModifier), true, 0},
    };
    // Each case starts from an empty recorder, so the expected count belongs to that key alone.
    for (auto& c : cases) {
        inputs->inputs.clear();
        // The return value says whether the controller swallowed the event; false leaves it to the
        // text field.
        EXPECT_EQ(panel->handleKeyDown(c.event), c.consumed) << c.name;
        EXPECT_EQ(inputs->inputs.size(), c.inputs) << c.name;
    }
    // While an input method is composing, Return belongs to the composition and is not swallowed.
    panel->inputMethodComposing(true);
    EXPECT_FALSE(panel->handleKeyDown(panelControllerKey(returnKey))) << "a composition takes Return";
}

TEST_F(PalettePanelControllerTest, APreparedWindowStaysHiddenUntilPresented) {
    // Taken before preparing so the test can check that preparing leaves the window size as it
    // was.
    const QSize size = panel->panel().size();
    panel->prepareWindow();
    EXPECT_FALSE(panel->isVisible()) << "preparing never flashes the palette";
    EXPECT_NE(panel->panel().windowHandle(), nullptr) << "the native window exists before the first hot key";
    // The samples painted on the way leave nothing behind.
    EXPECT_EQ(panel->contentView().listView().model()->rowCount(), 0);
    EXPECT_EQ(panel->contentView().field().text(), "");
    EXPECT_EQ(panel->panel().size(), size);
    // Revision 1 is new to the controller, so presenting both shows the window and writes the
    // query.
    panel->present(stateWith("quant", 1), std::nullopt);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->contentView().field().text(), "quant");
}

TEST_F(PalettePanelControllerTest, TheFieldIsRewrittenOnlyForANewQueryRevision) {
    QLineEdit& field = panel->contentView().field();
    panel->update(stateWith("quant", 1));
    EXPECT_EQ(field.text(), "quant");
    field.setText("quantize");  // the user typed on
    // Same revision 1 as before, so the field is left alone.
    panel->update(stateWith("quant", 1));
    EXPECT_EQ(field.text(), "quantize") << "same revision, the user's text stays";
    // Revision 2 is new, so the field is rewritten even though the query is empty.
    panel->update(stateWith("", 2));
    EXPECT_EQ(field.text(), "") << "the session reset the query";
}

TEST_F(PalettePanelControllerTest, SuccessToastsSwitchedOffAreNotShownAndRemoveTheirId) {
    Toast toast;
    toast.id = "result";
    toast.kind = Toast::Kind::error;
    toast.text = "Failed";
    panel->show(toast);
    ASSERT_EQ(toasts->toasts().size(), 1u);
    settings.toasts.success = false;
    toast.kind = Toast::Kind::success;
    panel->show(toast);
    // Empty because the success toast reuses the id "result": with success toasts off it is not
    // shown and the earlier error with that id is removed too.
    EXPECT_TRUE(toasts->toasts().empty());
    settings.toasts.success = true;
    panel->show(toast);
    EXPECT_EQ(toasts->toasts().size(), 1u);
}

// The keyboard goes back to the window that had it when the palette goes,
// except when another window took it, which is what closed the palette.
TEST_F(PalettePanelControllerTest, TheKeyboardGoesBackUnlessAnotherWindowTookIt) {
    auto focus = std::make_shared<PanelControllerFocus>();
    // A second controller with the focus recorder; the fixture's controller has no focus
    // hand-back.
    PalettePanelController controller(inputs, [this] { return settings; }, nullptr, toasts, screens, focus);
    // Delivers the window event straight to the panel widget, synchronously, as if the window
    // system had sent it.
    const auto windowEvent = [&controller](QEvent::Type type) {
        QEvent event(type);
        QApplication::sendEvent(&controller.panel(), &event);
    };
    // Counts only the resigned-key inputs the controller forwarded.
    const auto resigned = [this] {
        return std::count_if(inputs->inputs.begin(), inputs->inputs.end(),
                             [](const PaletteInput& input) { return input.kind() == PaletteInput::Kind::resignedKey; });
    };
    struct Case {
        const char* name;
        std::vector<QEvent::Type> whileOpen;
        long resignations;
        std::string calls;
    } cases[] = {
        {"closed from the palette", {}, 0, "remember handBack "},
        {"another window took the keyboard", {QEvent::WindowDeactivate}, 1, "remember "},
        {"closed from the palette after a taken one", {}, 0, "remember handBack "},
        {"taken, then given back to the palette",
         {QEvent::WindowDeactivate, QEvent::WindowActivate},
         1,
         "remember handBack "},
    };
    // All cases run in order on the same controller, so a later case also checks that an earlier
    // session left no state behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        focus->calls.clear();
        inputs->inputs.clear();
        controller.present(stateWith("", 1), std::nullopt);
        for (const auto type : c.whileOpen) windowEvent(type);
        EXPECT_EQ(resigned(), c.resignations);
        controller.dismiss();
        EXPECT_EQ(focus->calls, c.calls);
    }
    // After the last dismissal the palette is hidden, so a deactivation must forward nothing.
    inputs->inputs.clear();
    windowEvent(QEvent::WindowDeactivate);
    EXPECT_EQ(resigned(), 0) << "a hidden palette resigns nothing";
}

}  // namespace
}  // namespace vexmoor
