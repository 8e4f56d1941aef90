#include "PaletteServices/Accessibility/MenuPathMatcher.hpp"
#include "PaletteServices/Accessibility/MenuTitle.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

TEST(MenuTitleTest, NormalizedForms) {
    struct Row {
        const char* name;
        std::string title;
        std::string expected;
    };
    const Row rows[] = {
        {"trailing ellipsis and space", "Save As\u2026 ", "save as"},
        {"three full stops", "Export...", "export"},
        {"several ellipses with space between", "Export... \u2026", "export"},
        {"ellipsis then full stops", "Bounce\u2026...", "bounce"},
        {"shortcut behind a tab", "Undo Delete\t\u2318Z", "undo delete"},
        {"tab and ellipsis before it", "Save As...\tShift+Cmd+S", "save as"},
        {"surrounding white space and line breaks", " \n Quantize\r\n", "quantize"},
        {"leading ellipsis kept", "\u2026Later", "\u2026later"},
        {"inner ellipsis kept", "A\u2026B", "a\u2026b"},
        {"inner full stops kept", "Go...To", "go...to"},
        {"accented capital", "\u00c9diteur", "editeur"},
        {"decomposed accent", "E\u0301diteur", "editeur"},
        {"sharp s folds fully", "Stra\u00dfe", "strasse"},
        {"full-width letters", "\uff2d\uff29\uff24\uff29", "midi"},
        {"ideographic space collapses", "Key\u3000\u3000Editor", "key editor"},
        {"inner runs of white space", "Open   Sample\u00a0\u00a0Editor", "open sample editor"},
        {"line separator inside", "Track\u2028Versions", "track versions"},
        {"only white space", " \t ", ""},
        {"only ellipses", "\u2026 ...", ""},
        {"empty", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MenuTitle::normalized(row.title), row.expected);
    }
}

TEST(MenuTitleTest, AnAccentedTitleAndItsPlainLowerCaseFormAreOne) {
    EXPECT_EQ(MenuTitle::normalized("R\u00c9GLAGES\u2026"), MenuTitle::normalized("reglages"));
}

// Width folding stops at the half- and full-width forms: an ellipsis is no
// compatibility form to be spelled out.
TEST(MenuTitleTest, OnlyWidthFormsChangeWidth) {
    EXPECT_EQ(MenuTitle::normalized("\u2026x"), "\u2026x");
    EXPECT_EQ(MenuTitle::normalized("x\u00b2"), "x\u00b2");  // a superscript stays
}

Command command(std::string category, std::string name, std::string title = {}) {
    return Command::make(0, {.category = std::move(category), .name = std::move(name)},
                         title.empty() ? name : std::move(title), {});
}

class MenuPathMatcherTest : public ::testing::Test {
protected:
    const MenuPathMatcher::MenuHints hints{
        {"Edit", {{"Edit"}, {"MIDI"}}},
        {"Export", {{"File", "Export"}}},
        {"Anywhere", {{}}},
        {"Nowhere", {}},
    };
};

TEST_F(MenuPathMatcherTest, PlacesACommandAtItsOnlyItemUnderItsHints) {
    const std::vector<MenuPath> paths{
        {"Edit", "Undo"}, {"File", "Export", "Audio Mixdown\u2026"}, {"Audio", "Audio Mixdown"},  // outside the hints
    };
    const auto result =
        MenuPathMatcher::match({command("Edit", "Undo"), command("Export", "Audio Mixdown...")}, paths, hints);
    const std::map<CommandKey, MenuPath> expected{
        {{"Edit", "Undo"}, {"Edit", "Undo"}},
        // The raw walked title, ellipsis and all.
        {{"Export", "Audio Mixdown..."}, {"File", "Export", "Audio Mixdown\u2026"}},
    };
    EXPECT_EQ(result, expected);
}

TEST_F(MenuPathMatcherTest, PlacesOnlyUniqueClaims) {
    struct Row {
        const char* name;
        std::vector<Command> commands;
        std::vector<MenuPath> paths;
        std::map<CommandKey, MenuPath> expected;
    };
    const Row rows[] = {
        {"no hints for the category", {command("Transport", "Start")}, {{"Transport", "Start"}}, {}},
        {"an empty hint list", {command("Nowhere", "Start")}, {{"Transport", "Start"}}, {}},
        {"an empty hint path covers every menu",
         {command("Anywhere", "Start")},
         {{"Transport", "Start"}},
         {{{"Anywhere", "Start"}, {"Transport", "Start"}}}},
        {"items in two hinted menus", {command("Edit", "Legato")}, {{"Edit", "Legato"}, {"MIDI", "Legato"}}, {}},
        {"name and title lead to one item",
         {command("Edit", "Delete", "delete\u2026")},
         {{"Edit", "Delete"}},
         {{{"Edit", "Delete"}, {"Edit", "Delete"}}}},
        {"name and title lead to two items",
         {command("Edit", "Cut", "Split")},
         {{"Edit", "Cut"}, {"Edit", "Split"}},
         {}},
        {"two commands claim one item",
         {command("Edit", "Paste"), command("Edit", "Paste Here", "Paste"), command("Edit", "Cut")},
         {{"Edit", "Paste"}, {"Edit", "Cut"}},
         {{{"Edit", "Cut"}, {"Edit", "Cut"}}}},
        {"the hint is a prefix of the parents, not of the leaf",
         {command("Export", "Export")},
         {{"File", "Export"}},
         {}},
        {"a top-level title is no item", {command("Edit", "Edit")}, {{"Edit"}}, {}},
        {"an empty path is skipped",
         {command("Anywhere", "Start")},
         {{}, {"Start"}},
         {{{"Anywhere", "Start"}, {"Start"}}}},
        {"no menu paths", {command("Edit", "Undo")}, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MenuPathMatcher::match(row.commands, row.paths, hints), row.expected);
    }
}

TEST_F(MenuPathMatcherTest, ParentsAndHintsCompareInTheNormalizedForm) {
    const auto result =
        MenuPathMatcher::match({command("Export", "MIDI File")}, {{"FILE", "Export\u2026", "MIDI File..."}}, hints);
    const std::map<CommandKey, MenuPath> expected{{{"Export", "MIDI File"}, {"FILE", "Export\u2026", "MIDI File..."}}};
    EXPECT_EQ(result, expected);
}

TEST_F(MenuPathMatcherTest, NoHintsPlaceNothing) {
    EXPECT_TRUE(MenuPathMatcher::match({command("Edit", "Undo")}, {{"Edit", "Undo"}}, {}).empty());
}

}  // namespace
}  // namespace vexmoor
