#include "PaletteCore/Search/CommandFamily.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace vexmoor {
namespace {

SearchItem command(std::string category, std::string name) {
    return SearchItem::command(Command::make(0, {category, name}, name, {}), {}, {});
}

// Items placed at chosen indices; the gaps are app actions, which never
// join a family.
std::vector<SearchItem> itemsAt(std::vector<std::pair<std::size_t, SearchItem>> placed) {
    std::size_t size = 0;
    for (const auto& [index, item] : placed) size = std::max(size, index + 1);
    std::vector<SearchItem> items(size, SearchItem::app(AppAction::quit, "Quit", {}));
    for (auto& [index, item] : placed) items[index] = std::move(item);
    return items;
}

TEST(CommandFamilyTest, WorkedExample) {
    const auto items = itemsAt({{10, command("Edit", "Set Level 2")},
                                {11, command("Edit", "Set Level 1")},
                                {12, command("Edit", "Set Level 8")},
                                {13, command("Edit", "Set Level X")},
                                {20, command("Transport", "Nudge +1")},
                                {21, command("Transport", "Nudge -1")},
                                {22, command("Transport", "Nudge +2")}});
    const std::vector<CommandFamily> expected = {{.members = {11, 10, 12, 13}, .label = "1\u20268, X"},
                                                 {.members = {21, 20, 22}, .label = "-1\u2026+2"}};
    EXPECT_EQ(CommandFamily::detect(items), expected);
    EXPECT_EQ(expected[0].representative(), 11);
    EXPECT_EQ(expected[1].representative(), 21);
}

TEST(CommandFamilyTest, DetectionRules) {
    struct Row {
        const char* name;
        std::vector<SearchItem> items;
        std::vector<CommandFamily> expected;
    };
    const Row rows[] = {
        {"values in order",
         {command("Edit", "Go 8"), command("Edit", "Go 1"), command("Edit", "Go 2")},
         {{.members = {1, 2, 0}, .label = "1\u20268"}}},
        {"two are not enough", {command("Edit", "Go 1"), command("Edit", "Go 2")}, {}},
        {"one number among x words", {command("Edit", "Go 1"), command("Edit", "Go X"), command("Edit", "Go x")}, {}},
        {"x member comes last",
         {command("Edit", "Go x"), command("Edit", "Go 3"), command("Edit", "Go 1")},
         {{.members = {2, 1, 0}, .label = "1\u20263, X"}}},
        {"signed values",
         {command("Edit", "Go -2"), command("Edit", "Go +1"), command("Edit", "Go +3")},
         {{.members = {0, 1, 2}, .label = "-2\u2026+3"}}},
        {"signed group starting at zero",
         {command("Edit", "Go 0"), command("Edit", "Go +1"), command("Edit", "Go +3")},
         {{.members = {0, 1, 2}, .label = "0\u2026+3"}}},
        {"categories group apart", {command("Edit", "Go 1"), command("Edit", "Go 2"), command("Zoom", "Go 3")}, {}},
        {"rest of the name must match",
         {command("Edit", "Go 1"), command("Edit", "Go 2"), command("Edit", "Run 3")},
         {}},
        {"duplicate values by item index",
         {command("Edit", "Go 2"), command("Edit", "Go 1"), command("Edit", "Go 2!")},
         {{.members = {1, 0, 2}, .label = "1\u20262"}}},
        {"process plug-ins never join",
         {command("Process Plug-in", "Go 1"), command("Process Plug-in", "Go 2"), command("Process Plug-in", "Go 3")},
         {}},
        {"plug-ins never join",
         {SearchItem::plugin(Plugin::make("a", "Go 1", "", {}, PluginFormat::vst3), {}),
          SearchItem::plugin(Plugin::make("b", "Go 2", "", {}, PluginFormat::vst3), {}),
          SearchItem::plugin(Plugin::make("c", "Go 3", "", {}, PluginFormat::vst3), {})},
         {}},
        {"the name counts, not the title",
         {SearchItem::command(Command::make(0, {"Edit", "Alpha"}, "Go 1", {}), {}, {}),
          SearchItem::command(Command::make(0, {"Edit", "Beta"}, "Go 2", {}), {}, {}),
          SearchItem::command(Command::make(0, {"Edit", "Gamma"}, "Go 3", {}), {}, {})},
         {}},
        {"no commands", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CommandFamily::detect(row.items), row.expected);
    }
}

TEST(CommandFamilyTest, BiggerGroupClaimsACommandWithTwoNumbers) {
    // "Bank 1 Slot 1".."Bank 1 Slot 4" form the bigger group "bank 1 slot #";
    // the group "bank # slot 1" then keeps only two commands and forms none.
    const std::vector<SearchItem> items = {command("Edit", "Bank 1 Slot 1"), command("Edit", "Bank 1 Slot 2"),
                                           command("Edit", "Bank 1 Slot 3"), command("Edit", "Bank 1 Slot 4"),
                                           command("Edit", "Bank 2 Slot 1"), command("Edit", "Bank 3 Slot 1")};
    const std::vector<CommandFamily> expected = {{.members = {0, 1, 2, 3}, .label = "1\u20264"}};
    EXPECT_EQ(CommandFamily::detect(items), expected);
}

TEST(CommandFamilyTest, EqualGroupsAreVisitedByKeyWhateverTheirOrder) {
    // Both groups have three entries and share "A 1 B 1"; the smaller key
    // "a # b 1" claims it although "a 1 b #" was met first.
    const std::vector<SearchItem> items = {command("Edit", "A 1 B 2"), command("Edit", "A 1 B 3"),
                                           command("Edit", "A 1 B 1"), command("Edit", "A 2 B 1"),
                                           command("Edit", "A 3 B 1")};
    const std::vector<CommandFamily> expected = {{.members = {2, 3, 4}, .label = "1\u20263"}};
    EXPECT_EQ(CommandFamily::detect(items), expected);
}

TEST(CommandFamilyTest, CanonicallyEquivalentCategoriesAreOneGroup) {
    const std::vector<SearchItem> items = {command("Caf\u00e9", "Go 1"), command("Cafe\u0301", "Go 2"),
                                           command("Caf\u00e9", "Go 3")};
    EXPECT_EQ(CommandFamily::detect(items).size(), 1u);
}

}  // namespace
}  // namespace vexmoor
