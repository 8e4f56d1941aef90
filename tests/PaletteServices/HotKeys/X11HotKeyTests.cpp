#include "PaletteServices/HotKeys/HotKeyCenter.hpp"
#include "PaletteServices/HotKeys/X11HotKeySystem.hpp"

#include "support/ServicesTestSupport.hpp"
#include "support/XvfbServer.hpp"

// gtest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

// Hot keys grabbed on a private X server, pressed through XTest by a second
// client that also plays the other applications.
namespace vexmoor {
namespace {

using namespace std::chrono_literals;

// X keycodes of the server's evdev keymap.
constexpr unsigned keyP = 33;
constexpr unsigned controlL = 37;
constexpr unsigned superL = 133;
constexpr unsigned shiftL = 50;
constexpr unsigned capsLock = 66;
constexpr unsigned numLock = 77;

// Command is pressed as Ctrl, control as Super.
const KeyCombo grabbedCommandP{.keyCode = 35, .modifiers = KeyModifiers::command()};

class X11HotKeyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = test::XvfbServer::start(why); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        VEXMOOR_REQUIRE_XVFB(server, why);
        user = std::make_unique<test::TestDisplay>(server->displayName());
        x11 = X11Connection::open(loop, server->displayName());
        center = std::make_unique<HotKeyCenter>(std::make_unique<X11HotKeySystem>(x11));
    }

    std::int32_t tryRegister(KeyCombo combo, std::uint32_t id) {
        try {
            center->registerHotKey(combo, HotKeyID(id), [this, id] { fired.push_back(id); });
            return 0;
        } catch (const HotKeyError& error) {
            return error.status();
        }
    }
    // Turns the loop long enough for any press to arrive.
    std::vector<std::uint32_t> firedAfter(std::size_t count) {
        test::runUntil(
            loop, [&] { return fired.size() >= count; }, 2s);
        test::runFor(loop, 50ms);
        return std::exchange(fired, {});
    }

    static inline std::unique_ptr<test::XvfbServer> server;
    static inline std::string why;
    RunLoop loop;
    std::unique_ptr<test::TestDisplay> user;
    std::shared_ptr<X11Connection> x11;
    std::unique_ptr<HotKeyCenter> center;
    std::vector<std::uint32_t> fired;
};

TEST_F(X11HotKeyTest, FiresWhenItsCombinationIsPressed) {
    ASSERT_EQ(tryRegister(grabbedCommandP, 1), 0);
    user->tap(keyP, {controlL});
    EXPECT_EQ(firedAfter(1), std::vector<std::uint32_t>{1});

    user->tap(keyP);
    user->tap(keyP, {superL});
    user->tap(keyP, {controlL, shiftL});
    EXPECT_TRUE(firedAfter(0).empty());

    // The development build's hot key: Ctrl+Shift+Super+P.
    const KeyCombo allThree{.keyCode = 35,
                            .modifiers = KeyModifiers::command() | KeyModifiers::shift() | KeyModifiers::control()};
    ASSERT_EQ(tryRegister(allThree, 2), 0);
    user->tap(keyP, {controlL, shiftL, superL});
    EXPECT_EQ(firedAfter(1), std::vector<std::uint32_t>{2});
}

TEST_F(X11HotKeyTest, FiresWhateverCapsLockAndNumLockAre) {
    ASSERT_EQ(tryRegister(grabbedCommandP, 1), 0);
    const std::vector<std::vector<unsigned>> locks = {{capsLock}, {numLock}, {capsLock, numLock}};
    for (const auto& keys : locks) {
        for (unsigned key : keys) user->tap(key);  // locks on
        user->tap(keyP, {controlL});
        EXPECT_EQ(firedAfter(1), std::vector<std::uint32_t>{1}) << keys.size() << " locks";
        for (unsigned key : keys) user->tap(key);  // and off again
    }
}

TEST_F(X11HotKeyTest, AKeyHeldDownFiresOnce) {
    ASSERT_EQ(tryRegister(grabbedCommandP, 1), 0);
    user->press(controlL);
    user->press(keyP);
    user->press(keyP);  // repeats while held
    user->press(keyP);
    user->release(keyP);
    user->release(controlL);
    EXPECT_EQ(firedAfter(1), std::vector<std::uint32_t>{1});
    user->tap(keyP, {controlL});
    EXPECT_EQ(firedAfter(1), std::vector<std::uint32_t>{1});
}

TEST_F(X11HotKeyTest, ACombinationAnotherClientHoldsIsTaken) {
    ASSERT_EQ(user->grabKey(keyP, ControlMask), Success);
    EXPECT_EQ(tryRegister(grabbedCommandP, 1), HotKeyError::combinationTakenStatus);
    EXPECT_FALSE(center->isRegistered(HotKeyID(1)));
    EXPECT_EQ(center->statuses().at(HotKeyID(1)), HotKeyError::combinationTakenStatus);
}

TEST_F(X11HotKeyTest, AGrabRefusedHalfWayReleasesWhatItHeld) {
    // Only the Num Lock variant is taken: the plain and Caps Lock grabs
    // that came before it must be let go.
    ASSERT_EQ(user->grabKey(keyP, ControlMask | Mod2Mask), Success);
    EXPECT_EQ(tryRegister(grabbedCommandP, 1), HotKeyError::combinationTakenStatus);
    EXPECT_EQ(user->grabKey(keyP, ControlMask), Success);
    EXPECT_EQ(user->grabKey(keyP, ControlMask | LockMask), Success);
}

TEST_F(X11HotKeyTest, TheSameCombinationTwiceInTheAppIsTaken) {
    ASSERT_EQ(tryRegister(grabbedCommandP, 1), 0);
    EXPECT_EQ(tryRegister(grabbedCommandP, 2), HotKeyError::combinationTakenStatus);
    user->tap(keyP, {controlL});
    EXPECT_EQ(firedAfter(1), std::vector<std::uint32_t>{1});
    // Under its own id the combination may be registered again.
    EXPECT_EQ(tryRegister(grabbedCommandP, 1), 0);
}

TEST_F(X11HotKeyTest, UnregisteringLetsOthersHaveIt) {
    ASSERT_EQ(tryRegister(grabbedCommandP, 1), 0);
    EXPECT_EQ(user->grabKey(keyP, ControlMask), BadAccess);
    center->unregister(HotKeyID(1));
    EXPECT_EQ(user->grabKey(keyP, ControlMask), Success);
}

TEST_F(X11HotKeyTest, AKeyCodeWithoutAKeyIsInvalid) {
    EXPECT_EQ(tryRegister({.keyCode = 0x34, .modifiers = KeyModifiers::command()}, 1),
              HotKeyError::invalidHotKeyStatus);
    EXPECT_EQ(center->statuses().at(HotKeyID(1)), HotKeyError::invalidHotKeyStatus);
}

TEST(X11HotKeyNoDisplayTest, NothingCanBeRegisteredWithoutADisplay) {
    RunLoop loop;
    HotKeyCenter center(std::make_unique<X11HotKeySystem>(X11Connection::open(loop, std::string(":99999"))));
    try {
        center.registerHotKey(grabbedCommandP, HotKeyID(1), [] {});
        ADD_FAILURE() << "registered without a display";
    } catch (const HotKeyError& error) {
        EXPECT_EQ(error.status(), HotKeyError::noDisplayStatus);
    }
    EXPECT_TRUE(center.statuses().empty());
}

}  // namespace
}  // namespace vexmoor
