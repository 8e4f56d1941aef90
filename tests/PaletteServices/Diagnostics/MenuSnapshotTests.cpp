/*
 * Checks MenuSnapshot, a list of menu entries, each a path of titles with an enabled flag. text()
 * writes one line per entry, "[x] " or "[ ] " followed by the titles joined by " > ". fromText()
 * parses that form back and skips lines it does not recognise. changes() compares two snapshots by
 * path and reports, in sorted order, the items added, removed or switched.
 */
#include "PaletteServices/Diagnostics/MenuSnapshot.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

MenuEntry entry(MenuPath path, bool isEnabled) { return {.path = std::move(path), .isEnabled = isEnabled}; }

// A snapshot with no entries writes the empty string, not a lone line break.
TEST(MenuSnapshotTest, TextFormLinePerEntry) {
    const MenuSnapshot snapshot({entry({"Edit", "Undo"}, true), entry({"Project", "Add Track", "Audio"}, false)});
    EXPECT_EQ(snapshot.text(), "[x] Edit > Undo\n[ ] Project > Add Track > Audio\n");
    EXPECT_EQ(MenuSnapshot().text(), "");
}

// No title here contains " > ", which fromText would split into several titles, so each text form
// parses back into the same snapshot. "x>y" without blanks and a "[x] " inside a title survive.
TEST(MenuSnapshotTest, TextRoundTrips) {
    const struct {
        const char* name;
        MenuSnapshot snapshot;
    } rows[] = {
        {"plain paths", MenuSnapshot({entry({"Edit", "Undo"}, true), entry({"Edit", "Redo"}, false)})},
        {"outside text kept byte for byte",
         MenuSnapshot(
             {entry({"Édition", "Annuler \u2318Z", "x>y", "[x] inner"}, true), entry({"Ba\u0308sse"}, false)})},
        {"title starting with a combining mark", MenuSnapshot({entry({"\u0301Accent", "Next"}, true)})},
        {"titles with outer blanks", MenuSnapshot({entry({" Lead", "Trail "}, false)})},
        {"empty", MenuSnapshot()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MenuSnapshot::fromText(row.snapshot.text()), row.snapshot);
    }
}

// The prefix must be exactly "[x] " or "[ ] ": a capital X, no blank after the bracket, or a bare
// "[ ]" makes a line unknown. Every listed break, the multi-byte ones included, ends a line; CR
// followed by LF counts as one, and empty lines are dropped. Separators with nothing between them
// yield empty titles.
TEST(MenuSnapshotTest, ParsingEdges) {
    const struct {
        const char* name;
        std::string text;
        std::vector<MenuEntry> expected;
    } rows[] = {
        {"empty path comes back as one empty title", "[x] \n", {entry({""}, true)}},
        {"separator inside a title splits it", "[ ] A > B > C\n", {entry({"A", "B", "C"}, false)}},
        {"unknown lines skipped",
         "# comment\n[X] Capital\n[x]NoBlank\n[ ]\n x] Edit\n[x] Kept\n",
         {entry({"Kept"}, true)}},
        {"CR LF as one break, empty lines dropped",
         "[x] A\r\n\r\n[ ] B\r\n",
         {entry({"A"}, true), entry({"B"}, false)}},
        {"every line break ends a line",
         "[x] A\r[x] B\v[x] C\f[x] D\xC2\x85[x] E\xE2\x80\xA8[x] F\xE2\x80\xA9[x] G",
         {entry({"A"}, true), entry({"B"}, true), entry({"C"}, true), entry({"D"}, true), entry({"E"}, true),
          entry({"F"}, true), entry({"G"}, true)}},
        {"empty separators keep empty titles", "[x]  >  > \n", {entry({"", "", ""}, true)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MenuSnapshot::fromText(row.text).entries, row.expected);
    }
}

// Cut and Copy are unchanged and left out although their positions differ. An added path has no
// before value and a removed one no after value, and paths come out sorted, not in snapshot order.
TEST(MenuSnapshotTest, ChangesBetweenSnapshots) {
    const MenuSnapshot older({
        entry({"Edit", "Undo"}, false),
        entry({"Edit", "Cut"}, true),
        entry({"Project", "Gone"}, true),
        entry({"Edit", "Copy"}, true),
    });
    const MenuSnapshot newer({
        entry({"Edit", "Copy"}, true),
        entry({"Zoom", "New"}, false),
        entry({"Edit", "Undo"}, true),
        entry({"Edit", "Cut"}, true),
        entry({"Audio", "Added"}, true),
    });
    const std::vector<MenuStateChange> expected = {
        {.path = "Audio > Added", .after = true},
        {.path = "Edit > Undo", .before = false, .after = true},
        {.path = "Project > Gone", .before = true},
        {.path = "Zoom > New", .after = false},
    };
    EXPECT_EQ(MenuSnapshot::changes(older, newer), expected);
    EXPECT_TRUE(MenuSnapshot::changes(newer, newer).empty());
}

TEST(MenuSnapshotTest, ChangesCountTheLaterEntryOfARepeatedPath) {
    const MenuSnapshot older({entry({"Edit", "Undo"}, true), entry({"Edit", "Undo"}, false)});
    const MenuSnapshot newer({entry({"Edit", "Undo"}, false)});
    // When a path repeats, its later entry decides its state: older ends with Undo disabled, as
    // newer has it, so nothing changed.
    EXPECT_TRUE(MenuSnapshot::changes(older, newer).empty());
    const std::vector<MenuStateChange> expected = {{.path = "Edit > Undo", .before = false, .after = true}};
    EXPECT_EQ(MenuSnapshot::changes(newer, MenuSnapshot({entry({"Edit", "Undo"}, true)})), expected);
}

TEST(MenuSnapshotTest, ChangesSortByCodePointsNotByLocale) {
    const MenuSnapshot newer({entry({"b"}, true), entry({"\u00C9dit"}, true), entry({"Z"}, true), entry({"a"}, true)});
    std::vector<std::string> paths;
    for (const MenuStateChange& change : MenuSnapshot::changes(MenuSnapshot(), newer)) paths.push_back(change.path);
    // Sorting compares code points, so the capital Z comes before the lower-case letters and the
    // accented É after all of them.
    EXPECT_EQ(paths, (std::vector<std::string>{"Z", "a", "b", "\u00C9dit"}));
}

TEST(MenuSnapshotTest, CanonicallyEquivalentPathsAreOneItem) {
    const MenuSnapshot older({entry({"Ba\u0308sse"}, true)});
    // The decomposed and precomposed spellings of the same title name one item, so equal states
    // give no change.
    const MenuSnapshot newer({entry({"B\u00E4sse"}, true)});
    EXPECT_TRUE(MenuSnapshot::changes(older, newer).empty());
}

}  // namespace
}  // namespace vexmoor
