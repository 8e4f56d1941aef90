#include "PaletteCore/Shortcuts/CubaseKeyName.hpp"
#include "PaletteCore/Shortcuts/ShortcutIndex.hpp"
#include "ShortcutTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vexmoor {
namespace {

using namespace test;

std::vector<std::string> keysOf(const std::vector<KeyStroke>& strokes) {
    std::vector<std::string> out;
    for (const auto& s : strokes) out.push_back(s.key());
    return out;
}

TEST(ShortcutIndexTest, CommandsByStroke) {
    const ShortcutIndex index(std::vector{
        command("Save", {"Command+S"}),
        command("Save Twice", {"Command+S", "Command+S", "Command+s"}),
        command("Blank Key", {"", "F2"}),
        command("Unbound", {}),
        command("Save Again", {"Command+S", "Pad +"}),
    });
    EXPECT_EQ(names(index.commandsBoundTo(KeyStroke(cmd, "S"))),
              (std::vector<std::string>{"Save", "Save Twice", "Save Again"}));
    EXPECT_EQ(names(index.commandsBoundTo(KeyStroke({}, "F2"))), std::vector<std::string>{"Blank Key"});
    EXPECT_EQ(names(index.commandsBoundTo(KeyStroke({}, "Pad +"))), std::vector<std::string>{"Save Again"});
    EXPECT_TRUE(index.commandsBoundTo(KeyStroke({}, "S")).empty());
    EXPECT_TRUE(index.isBound(KeyStroke(cmd, "s")));
    EXPECT_FALSE(index.isBound(KeyStroke(cmd | KeyModifiers::shift(), "S")));
    // The empty text is no stroke, so nothing is indexed under an empty key.
    EXPECT_EQ(index.commandsByStroke().size(), 3u);
    EXPECT_TRUE(ShortcutIndex(std::vector<Command>{}).commandsByStroke().empty());
}

TEST(ShortcutIndexTest, FreeStrokes) {
    const auto& candidates = ShortcutIndex::freeCandidateKeys;
    EXPECT_EQ(candidates[0], "A");
    EXPECT_EQ(candidates[26], "0");
    EXPECT_EQ(candidates[36], "F1");
    EXPECT_EQ(candidates[47], "F12");
    EXPECT_TRUE(
        std::equal(CubaseKeyName::keypadKeys.begin(), CubaseKeyName::keypadKeys.end(), candidates.begin() + 48));

    const ShortcutIndex index(std::vector{command("Save", {"Command+S", "Command+F13"}), command("Add", {"Shift+A"})});
    const auto free = index.freeStrokes(cmd);
    ASSERT_EQ(free.size(), 62u);
    auto expected = std::vector<std::string>(candidates.begin(), candidates.end());
    std::erase(expected, "S");
    EXPECT_EQ(keysOf(free), expected);
    EXPECT_TRUE(std::ranges::all_of(free, [](const KeyStroke& s) { return s.modifiers() == cmd; }));

    // Modifiers must match exactly: Shift+A does not take plain A.
    const auto plain = index.freeStrokes({});
    EXPECT_EQ(plain.size(), 63u);
    EXPECT_EQ(plain.front(), KeyStroke({}, "A"));
    EXPECT_EQ(index.freeStrokes(KeyModifiers::shift()).size(), 62u);
    EXPECT_EQ(ShortcutIndex(std::vector<Command>{}).freeStrokes(cmd).size(), 63u);
}

}  // namespace
}  // namespace vexmoor
