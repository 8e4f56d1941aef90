#include "PaletteCore/Shortcuts/CubaseKeyNotation.hpp"
#include "PaletteCore/Shortcuts/EvdevKeyCodes.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vexmoor {
namespace {

TEST(EvdevKeyCodesTest, NoKeyAppearsTwiceOnEitherSide) {
    std::set<std::uint16_t> mac;
    std::set<std::uint16_t> evdev;
    for (const auto& row : EvdevKeyCodes::table()) {
        EXPECT_TRUE(mac.insert(row.macKeyCode).second) << "Mac code " << row.macKeyCode;
        EXPECT_TRUE(evdev.insert(row.evdevCode).second) << "evdev code " << row.evdevCode;
    }
}

TEST(EvdevKeyCodesTest, EveryRowMapsBothWays) {
    for (const auto& row : EvdevKeyCodes::table()) {
        EXPECT_EQ(EvdevKeyCodes::evdevCode(row.macKeyCode), row.evdevCode) << row.macKeyCode;
        EXPECT_EQ(EvdevKeyCodes::macKeyCode(row.evdevCode), row.macKeyCode) << row.evdevCode;
    }
}

// Keys whose Mac code and evdev name are known by heart; a swapped pair in
// the table (G and H, 5 and 6 are neighbours out of order) shows here.
TEST(EvdevKeyCodesTest, KnownKeys) {
    const struct {
        const char* name;
        std::uint16_t mac;
        std::uint16_t evdev;
    } rows[] = {
        {"A", 0, 30},         {"H", 4, 35},
        {"G", 5, 34},         {"Q", 12, 16},
        {"6", 22, 7},         {"5", 23, 6},
        {"Return", 36, 28},   {"Tab", 48, 15},
        {"Space", 49, 57},    {"Backspace", 51, 14},
        {"Escape", 53, 1},    {"command", 55, 125},
        {"option", 58, 56},   {"keypad Enter", 76, 96},
        {"keypad 7", 89, 71}, {"keypad 8", 91, 72},
        {"F1", 122, 59},      {"F5", 96, 63},
        {"Insert", 114, 110}, {"Delete", 117, 111},
        {"Left", 123, 105},   {"Up", 126, 103},
        {"ISO <>", 10, 86},   {"`", 50, 41},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EvdevKeyCodes::evdevCode(row.mac), row.evdev);
    }
}

TEST(EvdevKeyCodesTest, EveryNamedCubaseKeyHasAnEvdevCode) {
    for (const auto& key : CubaseKeyNotation::layoutIndependentKeys)
        EXPECT_TRUE(EvdevKeyCodes::evdevCode(key.keyCode).has_value()) << key.name;
}

TEST(EvdevKeyCodesTest, CodesOutsideTheTableGiveNothing) {
    EXPECT_EQ(EvdevKeyCodes::evdevCode(0x34), std::nullopt);  // no Mac key there
    EXPECT_EQ(EvdevKeyCodes::evdevCode(0xFFFF), std::nullopt);
    EXPECT_EQ(EvdevKeyCodes::macKeyCode(0), std::nullopt);  // KEY_RESERVED
    EXPECT_EQ(EvdevKeyCodes::macKeyCode(0x2FF), std::nullopt);
}

}  // namespace
}  // namespace vexmoor
