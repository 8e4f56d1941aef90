// The Commands tab's model over the preview engine: categories, the command
// list in both modes, hiding and showing again, aliases and their guards,
// and a library that cannot be saved.
#include "Vexmoor/Settings/CommandsBrowserModel.hpp"
#include "support/CommandsTestHost.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using testing::CommandsTestHost;
using Row = CommandsBrowserModel::Row;
using Category = CommandsBrowserModel::Category;
using Reference = CommandsBrowserModel::Reference;

// Edit, File and Macro commands, and a category of 250 steps.
Catalog browserCatalog() {
    // Ids count up from 1 in the order commands are added, so the Steps commands follow the seven
    // named ones.
    Catalog catalog;
    std::int64_t id = 0;
    const auto add = [&](std::string category, std::string name, std::string title, std::vector<std::string> keys) {
        catalog.commands.push_back(Command::make(++id, {std::move(category), std::move(name)}, std::move(title),
                                                 std::move(keys)));
    };
    add("Edit", "Undo", "Undo", {"Command+Z"});
    add("Edit", "Redo", "Redo", {"Command+Shift+Z", "Control+Y"});
    add("Edit", "Undo History", "Undo History", {});
    add("File", "Save", "Save", {"Command+S"});
    add("File", "Save As...", "Save As", {});
    add("File", "Save New Version", "Save New Version", {});
    add("Macro", "Bounce All", "Bounce All", {});
    // 250 steps exceed the 200-row cap, so a test can check both the cap and the order in which
    // rows are cut.
    for (int i = 1; i <= 250; ++i) add("Steps", "Step " + std::to_string(i), "Step " + std::to_string(i), {});
    return catalog;
}

struct BrowserFixture {
    CommandsTestHost host;
    // Built on the host before the constructor body runs, so the catalog set there reaches it only
    // through host.sync().
    CommandsBrowserModel model{host};
    std::vector<CommandsBrowserModel::Field> changes;

    BrowserFixture() {
        host.preview.setCatalog(browserCatalog());
        host.sync();
        // Attached after setup, so only changes made by the tests are recorded.
        model.didChange = [this](CommandsBrowserModel::Field field) { changes.push_back(field); };
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> titles;
        for (const Row& row : model.results()) titles.push_back(row.title);
        return titles;
    }
    // A category the model does not list counts as 0, which is how a hidden category is checked.
    std::size_t count(const std::string& category) const {
        for (const Category& entry : model.categories())
            if (entry.name == category) return entry.count;
        return 0;
    }
};

using Titles = std::vector<std::string>;

TEST(CommandsBrowserModelTest, CategoriesAndCommandList) {
    BrowserFixture f;
    // Categories come in catalog order with their command counts.
    EXPECT_EQ(f.model.categories(), (std::vector<Category>{{"Edit", 3}, {"File", 3}, {"Macro", 1}, {"Steps", 250}}));

    const struct {
        const char* query;
        std::optional<std::string> category;
        bool showsCategories;
        Titles titles;
    } cases[] = {
        {"", std::nullopt, true, {}},
        {" \t ", std::nullopt, true, {}},
        {"", "Edit", false, {"Undo", "Redo", "Undo History"}},
        {"  \t", "File", false, {"Save", "Save As", "Save New Version"}},
        {"", "Nowhere", false, {}},
        {"  undo\t", std::nullopt, false, {"Undo", "Undo History"}},
        {"save", "Edit", false, {}},
        {"zzzqqq", std::nullopt, false, {}},
        {"save n", "File", false, {"Save New Version"}},
    };
    // Each case sets both the query and the category, so nothing carries over from the previous
    // case.
    for (const auto& c : cases) {
        f.model.setQuery(c.query);
        f.model.setCategory(c.category);
        EXPECT_EQ(f.model.showsCategories(), c.showsCategories) << c.query;
        // The cases show that a blank or whitespace-only query with no category shows categories
        // and no rows, and that query and category both narrow the list: "save" in Edit gives
        // nothing, "save n" in File gives one row.
        EXPECT_EQ(f.titles(), c.titles) << "'" << c.query << "' in " << c.category.value_or("-");
    }
}

TEST(CommandsBrowserModelTest, RowsCarryShortcutsAndStopAt200) {
    BrowserFixture f;
    f.model.setCategory("Edit");
    const auto rows = f.model.results();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (Row{{"Edit", "Undo"}, "Undo", "\u2318Z"}));
    // Redo has two key combinations: the first is shown and " +1" counts the other.
    EXPECT_EQ(rows[1].shortcut, "\u21E7\u2318Z +1");
    EXPECT_EQ(rows[2].shortcut, std::nullopt);

    f.model.setCategory("Steps");
    auto steps = f.model.results();
    ASSERT_EQ(steps.size(), CommandsBrowserModel::maxRows);
    EXPECT_EQ(steps.front().title, "Step 1");
    // Rows are cut at 200 in the category's own order, so "Step 200" is last, not "Step 99" as a
    // text sort would give.
    EXPECT_EQ(steps.back().title, "Step 200") << "the category's index order";

    f.model.setCategory(std::nullopt);
    f.model.setQuery("step");
    // A query across categories is capped at the same 200 rows.
    EXPECT_EQ(f.model.results().size(), CommandsBrowserModel::maxRows);

    // A command the directory no longer holds has no shortcut.
    f.host.items = testing::FakeItemLookup();
    f.model.setQuery("");
    f.model.setCategory("Edit");
    // Shortcuts come from the host's item lookup; with an empty lookup, the catalog command shows
    // none.
    EXPECT_EQ(f.model.results()[0].shortcut, std::nullopt);
}

TEST(CommandsBrowserModelTest, HidingCommandsAndCategories) {
    BrowserFixture f;
    const CommandKey undo{"Edit", "Undo"}, save{"File", "Save"};
    f.model.setSelection(undo);
    f.model.hide(undo);
    // The second hide of the same command must not add a second entry.
    f.model.hide(undo);
    EXPECT_EQ(f.host.mirror.hidden, std::vector{Library::HiddenEntry::item(ItemRef::command(undo))});
    EXPECT_EQ(f.model.selection(), std::nullopt);
    EXPECT_EQ(f.count("Edit"), 2u);
    f.model.setQuery("undo");
    EXPECT_EQ(f.titles(), Titles{"Undo History"});
    f.model.setSelection(undo);
    ASSERT_TRUE(f.model.selectedCommand());
    // Selecting a hidden command still resolves it, though it is missing from the results.
    EXPECT_EQ(f.model.selectedCommand()->title, "Undo") << "the directory still knows a hidden command";

    // Hiding the filtered category clears the filter and a selection in it.
    f.model.setQuery("");
    f.model.setCategory("File");
    f.model.setSelection(save);
    f.model.hideCategory("File");
    EXPECT_EQ(f.model.category(), std::nullopt);
    EXPECT_EQ(f.model.selection(), std::nullopt);
    EXPECT_EQ(f.count("File"), 0u);
    // Four categories drop to three once File is hidden.
    EXPECT_EQ(f.model.categories().size(), 3u);

    // A selection elsewhere and another filter stay.
    f.model.setCategory("Edit");
    f.model.setSelection(CommandKey{"Edit", "Redo"});
    // Hiding a category other than the filtered one leaves the filter and the selection alone.
    f.model.hideCategory("Macro");
    EXPECT_EQ(f.model.category(), "Edit");
    EXPECT_EQ(f.model.selection(), (CommandKey{"Edit", "Redo"}));

    // Hiding every command of the filtered category leaves an empty list.
    f.model.hide({"Edit", "Redo"});
    f.model.hide({"Edit", "Undo History"});
    EXPECT_TRUE(f.model.results().empty());
    // With a category filter set, the model shows the empty list rather than the categories.
    EXPECT_FALSE(f.model.showsCategories());
}

TEST(CommandsBrowserModelTest, ShowingAgain) {
    BrowserFixture f;
    // File is hidden twice; unhiding its key must remove both entries.
    f.host.preview.setLibrary(Library{.hidden = {Library::HiddenEntry::category("File"),
                                                 Library::HiddenEntry::item(ItemRef::command("Edit", "Undo")),
                                                 Library::HiddenEntry::category("File")}});
    f.host.sync();
    f.model.unhide("category:File");
    EXPECT_EQ(f.host.mirror.hidden, std::vector{Library::HiddenEntry::item(ItemRef::command("Edit", "Undo"))});
    EXPECT_EQ(f.count("File"), 3u);

    const int assignments = f.host.libraryAssignments;
    f.model.unhide("not a storage key");
    // An unreadable key changes nothing and does not even assign the library.
    EXPECT_EQ(f.host.libraryAssignments, assignments) << "no engine call, no refresh";
    f.model.unhide(ItemRef::command("Edit", "Undo").storageKey());
    EXPECT_TRUE(f.host.mirror.hidden.empty());
}

// Reference rows read {storage key, title, subtitle, symbol, missing}.
TEST(CommandsBrowserModelTest, HiddenEntriesAsRows) {
    BrowserFixture f;
    const ItemRef gone = ItemRef::command("Edit", "Vanished"), undo = ItemRef::command("Edit", "Undo");
    f.host.preview.setLibrary(Library{.hidden = {
                                          Library::HiddenEntry::item(gone),
                                          Library::HiddenEntry::item(ItemRef::plugin("ABCD")),
                                          Library::HiddenEntry::category("Macro"),
                                          Library::HiddenEntry::item(undo),
                                      }});
    f.host.sync();
    const Reference category{"category:Macro", "Macro", "Category", "folder", false};
    const Reference undoRow{undo.storageKey(), "Undo", "Edit", "command", false};
    const Reference goneRow{gone.storageKey(), "Vanished", "No longer exists", "command", true};
    // Rows keep the stored order. With missing entries hidden, the vanished command is left out;
    // the plugin entry appears in neither list.
    EXPECT_EQ(f.model.hiddenEntries(), (std::vector{category, undoRow}));
    f.model.setHidesMissing(false);
    EXPECT_EQ(f.model.hiddenEntries(), (std::vector{goneRow, category, undoRow}));
}

TEST(CommandsBrowserModelTest, AliasesAndTheirGuards) {
    BrowserFixture f;
    const ItemRef undo = ItemRef::command("Edit", "Undo"), redo = ItemRef::command("Edit", "Redo");
    f.model.addAlias("  back \n", undo);
    // "BACK" differs from "back" only in case and is dropped. "Bäck" differs by a letter and is
    // kept, and the same word may belong to another command.
    f.model.addAlias("BACK", undo);
    f.model.addAlias("Bäck", undo);
    f.model.addAlias("back", redo);
    EXPECT_EQ(f.model.aliases(undo), (std::vector<std::string>{"back", "Bäck"}));
    EXPECT_EQ(f.model.aliases(redo), std::vector<std::string>{"back"});

    const int assignments = f.host.libraryAssignments;
    // Neither the blank alias nor the case-folded duplicate reaches the engine, so the assignment
    // count stays the same.
    f.model.addAlias(" \t\n ", undo);
    f.model.addAlias("B\u00C4CK", undo);  // the same in other letter case, by case folding
    EXPECT_EQ(f.host.libraryAssignments, assignments);

    // The engine searches the new words.
    f.model.setQuery("back");
    // Results keep catalog order: Undo, then Redo.
    EXPECT_EQ(f.titles(), (Titles{"Undo", "Redo"}));

    f.model.removeAlias("back", redo);
    EXPECT_FALSE(f.host.mirror.aliases.contains(redo)) << "the last alias takes the entry with it";
    EXPECT_TRUE(f.model.aliases(redo).empty());
}

TEST(CommandsBrowserModelTest, AliasOwnersInNaturalOrder) {
    BrowserFixture f;
    const ItemRef gone = ItemRef::macro(UUID::random());
    Library library;
    library.aliases[ItemRef::command("Steps", "Step 10")] = {"ten"};
    library.aliases[ItemRef::command("Steps", "Step 2")] = {"two", "zwei"};
    library.aliases[ItemRef::command("Edit", "Undo")] = {"back"};
    // An owner with an empty alias list is never listed.
    library.aliases[ItemRef::command("Edit", "Redo")] = {};
    library.aliases[ItemRef::plugin("ABCD")] = {"synth"};
    library.aliases[gone] = {"old"};
    f.host.preview.setLibrary(library);
    f.host.sync();

    const auto titles = [&] {
        Titles titles;
        for (const auto& owner : f.model.aliasOwners()) titles.push_back(owner.reference.title);
        return titles;
    };
    f.model.setHidesMissing(false);
    // Owners are sorted by title in natural order, so "Step 2" comes before "Step 10"; the plugin
    // and the deleted macro appear only while missing entries are shown.
    EXPECT_EQ(titles(), (Titles{"ABCD", "Deleted macro", "Step 2", "Step 10", "Undo"}));
    const auto owners = f.model.aliasOwners();
    // A macro that no longer exists gets a fixed title and subtitle and is marked missing.
    EXPECT_EQ(owners[1].reference, (Reference{gone.storageKey(), "Deleted macro", "No longer exists", "list.number", true}));
    EXPECT_EQ(owners[2].aliases, (std::vector<std::string>{"two", "zwei"}));
    EXPECT_EQ(owners[2].ref, ItemRef::command("Steps", "Step 2"));
    f.model.setHidesMissing(true);
    // Showing missing entries again is not the default: the fixture starts with them hidden.
    EXPECT_EQ(titles(), (Titles{"Step 2", "Step 10", "Undo"}));

    f.model.removeAlias("back", ItemRef::command("Edit", "Undo"));
    // Removing Undo's only alias drops it from the owners.
    EXPECT_EQ(titles(), (Titles{"Step 2", "Step 10"}));
}

// A library that cannot be saved: every edit shows its banner and the tab
// keeps showing what is stored; a refused hide keeps the command listed and
// selected, and a refused category hide keeps the filter.
TEST(CommandsBrowserModelTest, ARefusedEditShowsTheStoredLibrary) {
    BrowserFixture f;
    const CommandKey undo{"Edit", "Undo"};
    const ItemRef undoRef = ItemRef::command(undo);
    Library stored;
    stored.hidden = {Library::HiddenEntry::item(ItemRef::command("File", "Save"))};
    stored.aliases[undoRef] = {"back"};
    f.host.preview.setLibrary(stored);
    f.host.sync();
    // From here on every save fails with this error, and its message is what the banner must show.
    f.host.preview.setSaveError(std::make_exception_ptr(std::runtime_error("library.json is read-only")));
    f.model.setCategory("Edit");
    f.model.setSelection(undo);

    const struct {
        const char* name;
        std::function<void(CommandsBrowserModel&)> edit;
    } cases[] = {
        {"hide", [&](CommandsBrowserModel& m) { m.hide(undo); }},
        {"hide the category", [](CommandsBrowserModel& m) { m.hideCategory("Edit"); }},
        {"show again", [](CommandsBrowserModel& m) { m.unhide("cmd:File/Save"); }},
        {"add an alias", [&](CommandsBrowserModel& m) { m.addAlias("oops", undoRef); }},
        {"remove an alias", [&](CommandsBrowserModel& m) { m.removeAlias("back", undoRef); }},
    };
    // The same model runs every edit, so each case checks that the failure also left nothing
    // behind for the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t banners = f.host.banners.size();
        c.edit(f.model);
        EXPECT_EQ(f.host.banners.size(), banners + 1);
        EXPECT_EQ(f.host.banners.back(), "library.json is read-only");
        // The host's mirror still equals the stored library, so nothing half-applied stays
        // visible.
        EXPECT_EQ(f.host.mirror, stored);
        EXPECT_EQ(f.model.selection(), undo);
        EXPECT_EQ(f.model.category(), "Edit");
        EXPECT_EQ(f.model.hiddenEntries().size(), 1u);
        EXPECT_EQ(f.model.aliases(undoRef), std::vector<std::string>{"back"});
    }

    // Guarded edits never reach the engine, so show no banner.
    const std::size_t banners = f.host.banners.size();
    f.model.addAlias("   ", undoRef);
    f.model.unhide("nonsense");
    // Both edits are turned away by the model's own checks before any save is tried.
    EXPECT_EQ(f.host.banners.size(), banners);
}

TEST(CommandsBrowserModelTest, FieldsAnnounceRealChangesOnly) {
    BrowserFixture f;
    using Field = CommandsBrowserModel::Field;
    f.model.setQuery("a");
    f.model.setQuery("a");
    f.model.setCategory("Edit");
    f.model.setCategory("Edit");
    f.model.setSelection(CommandKey{"Edit", "Undo"});
    f.model.setSelection(CommandKey{"Edit", "Undo"});
    f.model.setHidesMissing(true);
    f.model.setHidesMissing(false);
    // Repeated values are not announced. setHidesMissing(true) announces nothing because it is the
    // default, so only the switch to false appears.
    EXPECT_EQ(f.changes, (std::vector{Field::query, Field::category, Field::selection, Field::hidesMissing}));
    // Changing the list leaves the selection alone.
    f.model.setQuery("zzz");
    EXPECT_EQ(f.model.selection(), (CommandKey{"Edit", "Undo"}));
    // "zzz" matches no row, but the selection and its command survive.
    EXPECT_TRUE(f.model.selectedCommand());
    // Gone from the catalog: still selected, but no command to show.
    f.host.items = testing::FakeItemLookup();
    // The selection key remains; the command behind it is looked up again each time, so it
    // vanishes once the lookup is empty.
    EXPECT_EQ(f.model.selectedCommand(), std::nullopt);
}

TEST(CommandsBrowserModelTest, MenuPaths) {
    BrowserFixture f;
    f.host.preview.setMenuPaths({{CommandKey{"File", "Save"}, {"File", "Save"}}});
    EXPECT_EQ(f.model.menuPath({"File", "Save"}), (std::vector<std::string>{"File", "Save"}));
    // A command with no path in the engine's table gives nullopt, not an empty path.
    EXPECT_EQ(f.model.menuPath({"Edit", "Undo"}), std::nullopt);
}

}  // namespace
}  // namespace vexmoor
