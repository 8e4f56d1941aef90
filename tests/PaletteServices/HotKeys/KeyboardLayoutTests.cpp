#include "PaletteServices/HotKeys/KeyboardLayout.hpp"

#include "PaletteServices/X11/X11Connection.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/XvfbServer.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;

constexpr KeyModifiers none{};
const KeyModifiers shift = KeyModifiers::shift();
const KeyModifiers option = KeyModifiers::option();

struct Row {
    const char* name;
    std::uint16_t keyCode;
    KeyModifiers modifiers;
    std::optional<std::string> expected;
};

void expectCharacters(KeyboardLayout& layout, const std::vector<Row>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(layout.character(row.keyCode, row.modifiers), row.expected);
    }
}

// Without a display the layout comes from names.
class KeyboardLayoutNamesTest : public ::testing::Test {
protected:
    std::unique_ptr<KeyboardLayout> layout(std::string name) {
        return std::make_unique<KeyboardLayout>(
            loop, X11Connection::open(loop, std::string(":99999")), [] {},
            KeyboardLayout::Names{.layout = std::move(name)});
    }
    RunLoop loop;
};

TEST_F(KeyboardLayoutNamesTest, USLayout) {
    auto us = layout("us");
    EXPECT_FALSE(us->followsServer());
    expectCharacters(*us, {
                              {"a", 0, none, "a"},
                              {"shift a", 0, shift, "A"},
                              {"command a", 0, KeyModifiers::command(), "a"},
                              {"control a", 0, KeyModifiers::control(), "a"},
                              {"shift 1", 18, shift, "!"},
                              {"space", 49, none, " "},
                              {"Return", 36, none, std::nullopt},
                              {"Tab", 48, none, std::nullopt},
                              {"Escape", 53, none, std::nullopt},
                              {"Delete", 51, none, std::nullopt},
                              {"F1", 122, none, std::nullopt},
                              {"a key code without a key", 0x34, none, std::nullopt},
                          });
}

TEST_F(KeyboardLayoutNamesTest, FrenchLayout) {
    auto fr = layout("fr");
    expectCharacters(*fr, {
                              {"the key of a", 0, none, "q"},
                              {"the key of q", 12, none, "a"},
                              {"shift", 0, shift, "Q"},
                              {"a dead circumflex", 0x21, none, std::nullopt},
                              {"option e", 14, option, "\u20ac"},
                          });
    EXPECT_EQ(fr->status(), "layout fr (not available: cannot open display \":99999\")");
}

// With a display the layout is the server's, and follows it.
class KeyboardLayoutServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = test::XvfbServer::start(why); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        VEXMOOR_REQUIRE_XVFB(server, why);
        ASSERT_TRUE(server->setxkbmap({"us"}));
        layout = std::make_unique<KeyboardLayout>(loop, X11Connection::open(loop, server->displayName()),
                                                  [this] { ++changes; });
        ASSERT_TRUE(layout->followsServer()) << layout->status();
    }
    // How many changes came, turning the loop until `count` did and then a
    // while longer for any extra one.
    int changesAfter(int count) {
        test::runUntil(
            loop, [&] { return changes >= count; }, 5s);
        test::runFor(loop, 100ms);
        return std::exchange(changes, 0);
    }

    static inline std::unique_ptr<test::XvfbServer> server;
    static inline std::string why;
    RunLoop loop;
    std::unique_ptr<KeyboardLayout> layout;
    int changes = 0;
};

TEST_F(KeyboardLayoutServerTest, FollowsTheServersLayout) {
    EXPECT_EQ(layout->character(0, none), "a");
    ASSERT_TRUE(server->setxkbmap({"fr"}));
    EXPECT_EQ(changesAfter(1), 1);
    EXPECT_EQ(layout->character(0, none), "q");
    EXPECT_EQ(layout->character(0x21, none), std::nullopt);
}

TEST_F(KeyboardLayoutServerTest, FollowsTheGroup) {
    test::TestDisplay user(server->displayName());
    ASSERT_TRUE(server->setxkbmap({"-layout", "us,fr"}));
    EXPECT_EQ(changesAfter(1), 1);
    EXPECT_EQ(layout->character(0, none), "a");

    user.lockGroup(1);
    EXPECT_EQ(changesAfter(1), 1);
    EXPECT_EQ(layout->character(0, none), "q");

    user.lockGroup(0);
    EXPECT_EQ(changesAfter(1), 1);
    EXPECT_EQ(layout->character(0, shift), "A");
}

TEST_F(KeyboardLayoutServerTest, ReportsNothingAfterInvalidate) {
    layout->invalidate();
    layout->invalidate();
    ASSERT_TRUE(server->setxkbmap({"de"}));
    // The characters still follow the server: the key of y types z on
    // German keyboards.
    EXPECT_TRUE(test::runUntil(loop, [&] { return layout->character(16, none) == "z"; }));
    EXPECT_EQ(changesAfter(0), 0);
}

}  // namespace
}  // namespace vexmoor
