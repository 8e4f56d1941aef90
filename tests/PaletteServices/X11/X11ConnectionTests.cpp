#include "PaletteServices/X11/X11Connection.hpp"

#include "support/ServicesTestSupport.hpp"
#include "support/XvfbServer.hpp"

// gtest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;

// DISPLAY as the test sets it, the old value back afterwards.
class DisplayVariable {
public:
    explicit DisplayVariable(const char* value) {
        if (const char* old = std::getenv("DISPLAY")) saved_ = old;
        if (value)
            ::setenv("DISPLAY", value, 1);
        else
            ::unsetenv("DISPLAY");
    }
    ~DisplayVariable() {
        if (saved_)
            ::setenv("DISPLAY", saved_->c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }

private:
    std::optional<std::string> saved_;
};

TEST(X11ConnectionTest, WithoutADisplayItSaysWhy) {
    RunLoop loop;
    const struct {
        const char* name;
        std::function<std::shared_ptr<X11Connection>()> open;
        std::string status;
    } rows[] = {
        {"DISPLAY unset",
         [&] {
             DisplayVariable unset(nullptr);
             return X11Connection::open(loop);
         },
         "not available: DISPLAY is not set"},
        {"DISPLAY empty",
         [&] {
             DisplayVariable empty("");
             return X11Connection::open(loop);
         },
         "not available: DISPLAY is not set"},
        {"no server there", [&] { return X11Connection::open(loop, std::string(":99999")); },
         "not available: cannot open display \":99999\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto x11 = row.open();
        EXPECT_FALSE(x11->isAvailable());
        EXPECT_EQ(x11->display(), nullptr);
        EXPECT_EQ(x11->status(), row.status);
        EXPECT_EQ(x11->atom("_NET_ACTIVE_WINDOW"), 0ul);
        // Nothing to hand out, nothing to fail.
        auto subscription = x11->subscribe([](const XEvent&) { ADD_FAILURE() << "an event without a display"; });
        x11->selectRootInput(PropertyChangeMask);
        x11->dispatchSoon();
        test::runFor(loop, 10ms);
    }
}

class X11ConnectionDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = test::XvfbServer::start(why);
        VEXMOOR_REQUIRE_XVFB(server, why);
        x11 = X11Connection::open(loop, server->displayName());
        ASSERT_TRUE(x11->isAvailable());
    }

    std::string why;
    std::unique_ptr<test::XvfbServer> server;
    RunLoop loop;
    std::shared_ptr<X11Connection> x11;
};

TEST_F(X11ConnectionDisplayTest, HandsEventsToEverySubscriberUntilItsSubscriptionEnds) {
    EXPECT_EQ(x11->status(), "connected to " + server->displayName());
    x11->selectRootInput(PropertyChangeMask);
    int first = 0;
    int second = 0;
    X11Connection::Subscription firstSubscription;
    firstSubscription = x11->subscribe([&](const XEvent& event) {
        if (event.type != PropertyNotify) return;
        ++first;
        firstSubscription.end();  // from inside its own handler
    });
    auto secondSubscription = x11->subscribe([&](const XEvent& event) { second += event.type == PropertyNotify; });

    test::TestDisplay other(server->displayName());
    const Atom name = XInternAtom(other.get(), "VEXMOOR_TEST", False);
    for (int i = 0; i < 2; ++i) {
        const unsigned char value = 'x';
        XChangeProperty(other.get(), other.root(), name, XA_STRING, 8, PropModeReplace, &value, 1);
        other.sync();
        ASSERT_TRUE(test::runUntil(loop, [&] { return second == i + 1; }));
    }
    EXPECT_EQ(first, 1);
}

TEST_F(X11ConnectionDisplayTest, AServerThatGoesAwayLeavesTheConnectionNotAvailable) {
    int events = 0;
    auto subscription = x11->subscribe([&](const XEvent&) { ++events; });
    server->kill();
    ASSERT_TRUE(test::runUntil(loop, [&] { return !x11->isAvailable(); }));
    EXPECT_EQ(x11->display(), nullptr);
    EXPECT_NE(x11->status().find("closed the connection"), std::string::npos) << x11->status();
    // The dead descriptor is no longer watched, so the loop rests.
    EXPECT_EQ(loop.runOnce(0ms), 0u);
    x11->dispatchSoon();
    x11->selectRootInput(PropertyChangeMask);
    test::runFor(loop, 10ms);
}

}  // namespace
}  // namespace vexmoor
