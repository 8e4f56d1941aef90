// The recorder against the app's real hot keys on a private X server: while
// it records, the palette combination is free for any other client.
#include "PaletteServices/Engine/PaletteEngine.hpp"
#include "PaletteServices/HotKeys/HotKeyCenter.hpp"
#include "PaletteServices/HotKeys/X11HotKeySystem.hpp"
#include "PaletteServices/X11/X11Connection.hpp"
#include "Vexmoor/Controls/widgets/HotkeyRecorderView.hpp"
#include "kit/EngineTestKit.hpp"
#include "support/XvfbServer.hpp"

// gtest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <X11/Xlib.h>
// Xlib's event-type macro would hide Qt's enumerator of the same name.
#undef KeyPress

namespace vexmoor {
namespace {

// The tests hold only if the engine's grab of recorderX11CommandP lands on keycode 33 with
// ControlMask, since that is the pair anotherClientCanGrab probes.
constexpr unsigned recorderX11KeyP = 33;       // X keycode of P on the server's evdev keymap
constexpr unsigned recorderX11Escape = 9;      // X keycode of Escape
const KeyCombo recorderX11CommandP{.keyCode = 35, .modifiers = KeyModifiers::command()};

class HotkeyRecorderX11Test : public ::testing::Test {
protected:
    // One server serves every test of the suite and goes after the last; the same `why` is passed
    // to start and to each SetUp's VEXMOOR_REQUIRE_XVFB check.
    static void SetUpTestSuite() { server = test::XvfbServer::start(why); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        VEXMOOR_REQUIRE_XVFB(server, why);
        // The user display is a separate client on the same server, so its grabs compete with the
        // engine's X11HotKeySystem grabs as another application's would.
        user = std::make_unique<test::TestDisplay>(server->displayName());
        services = std::make_unique<test::FakeEngineServices>();
        services->monitor->alreadyRunning(test::cubaseApplication(42), true);
        EngineDependencies dependencies = services->dependencies();
        // The connection runs on the fake time executor, so its queued work only moves when settle
        // drives runUntilIdle.
        x11 = X11Connection::open(services->time.executor, server->displayName());
        dependencies.hotKeys = std::make_shared<HotKeyCenter>(std::make_unique<X11HotKeySystem>(x11));
        engine = PaletteEngine::make(std::move(dependencies));
        engine->start();
        // Each settle carries the start, then the hot key change, to the X server; the first
        // assertion of a test needs the grab already in place.
        settle();
        engine->updateSettings([](Settings& settings) { settings.hotkey = recorderX11CommandP; });
        settle();
    }
    void TearDown() override {
        if (engine) {
            engine->stop();
            settle();
        }
    }
    void settle() {
        // Several rounds, since each drain may queue further work for the next; every round
        // empties the executor and flushes the usage store, then Qt's pending events run once.
        for (int round = 0; round < 4; ++round) {
            services->time.runUntilIdle();
            engine->usageStore().flush();
        }
        QApplication::processEvents();
    }
    // Whether another client could take Ctrl+P now; what it took it gives back.
    bool anotherClientCanGrab() {
        // The probe is a real grab: Success means no client holds Ctrl+P on the root window, and
        // the immediate ungrab and sync leave the key free again for the engine.
        const bool grabbed = user->grabKey(recorderX11KeyP, ControlMask) == Success;
        if (grabbed) {
            XUngrabKey(user->get(), recorderX11KeyP, ControlMask, user->root());
            user->sync();
        }
        return grabbed;
    }

    static inline std::unique_ptr<test::XvfbServer> server;
    static inline std::string why;
    std::unique_ptr<test::TestDisplay> user;
    std::unique_ptr<test::FakeEngineServices> services;
    std::shared_ptr<X11Connection> x11;
    std::shared_ptr<PaletteEngine> engine;
};

TEST_F(HotkeyRecorderX11Test, WhileRecordingThePaletteCombinationIsReleasedAndEscapeTakesItBack) {
    ASSERT_FALSE(anotherClientCanGrab()) << "the palette hot key is not grabbed to begin with";

    HotkeyRecorderView recorder(engine, KeyComboFormatter{[](std::uint16_t) { return std::nullopt; }});
    std::vector<std::optional<KeyCombo>> changes;
    recorder.setCombo(recorderX11CommandP);
    recorder.setOnChange([&](std::optional<KeyCombo> combo) { changes.push_back(combo); });
    recorder.show();
    // Starting to record must make the engine let go of its grab; settle carries that release to
    // the server before the probe.
    recorder.recordButton().click();
    settle();
    EXPECT_TRUE(anotherClientCanGrab());

    // Escape carries X keycode 9 as its native scan code; it ends recording with no change, so the
    // combination is grabbed again and onChange is never called.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, recorderX11Escape, 0, 0);
    QApplication::sendEvent(&recorder.recordButton(), &escape);
    settle();
    EXPECT_FALSE(recorder.model().isRecording());
    EXPECT_FALSE(anotherClientCanGrab());
    EXPECT_TRUE(changes.empty());
}

TEST_F(HotkeyRecorderX11Test, ARecorderThatGoesWhileRecordingGivesThePaletteCombinationBack) {
    {
        HotkeyRecorderView recorder(engine, KeyComboFormatter{[](std::uint16_t) { return std::nullopt; }});
        recorder.show();
        recorder.recordButton().click();
        settle();
        EXPECT_TRUE(anotherClientCanGrab());
    }
    settle();
    EXPECT_FALSE(anotherClientCanGrab());
}

}  // namespace
}  // namespace vexmoor
