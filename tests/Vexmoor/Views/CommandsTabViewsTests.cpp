// The Commands tab drawn offscreen over the preview engine: which list the
// browsing pane shows, the details pane's rows and alias editor, and review
// images of the categories, a search, "No matches" and the details.
#include "Vexmoor/Settings/CommandsBrowserModel.hpp"
#include "Vexmoor/Settings/widgets/CommandDetails.hpp"
#include "Vexmoor/Settings/widgets/CommandsTab.hpp"
#include "support/CommandsTestHost.hpp"
#include "Vexmoor/Settings/SettingsReviewImages.hpp"
#include "support/ReviewImages.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vexmoor {
namespace {

using testing::CommandsTestHost;

Catalog commandsTabCatalog() {
    Catalog catalog;
    // The ids run 1, 2, 3… in the order of the add calls, so each command gets its own id.
    std::int64_t id = 0;
    const auto add = [&](std::string category, std::string name, std::vector<std::string> keys) {
        // The title is the command's name, copied before the name is moved into the key.
        std::string title = name;
        catalog.commands.push_back(Command::make(++id, {std::move(category), std::move(name)}, std::move(title),
                                                 std::move(keys)));
    };
    add("Edit", "Undo", {"Command+Z"});
    // Redo and Save carry two bindings each; the lists show the first binding and "+1" for the
    // rest.
    add("Edit", "Redo", {"Command+Shift+Z", "Control+Y"});
    add("Edit", "Select All", {"Command+A"});
    // "Hyper+Q" gives the details pane a binding it cannot turn into symbols; it keeps its text.
    add("File", "Save", {"Command+S", "Hyper+Q"});
    add("File", "Save As...", {});
    add("File", "Export Audio Mixdown...", {"Command+E"});
    add("Transport", "Start", {"Enter"});
    add("Transport", "Stop", {});
    // 1,234 commands in Zoom: enough to test digit grouping in the category count and the cap on
    // listed rows.
    for (int i = 1; i <= 1234; ++i) add("Zoom", "Zoom Step " + std::to_string(i), {});
    return catalog;
}

// The tab over a host whose mirror follows the engine, as the settings
// window's model keeps it; at the window's 670-point content width.
struct CommandsTabFixture {
    CommandsTestHost host;
    // The browser is built over the host, so the host must already exist; the member order here
    // ensures that.
    CommandsBrowserModel browser{host};
    std::unique_ptr<CommandsTab> tab;

    CommandsTabFixture() {
        host.preview.setCatalog(commandsTabCatalog());
        // Only Export Audio Mixdown... gets a menu path, so only its details show a "Menu" row.
        host.preview.setMenuPaths({{CommandKey{"File", "Export Audio Mixdown..."}, {"File", "Export", "Audio Mixdown..."}}});
        // The mirror is synced before the tab is made, so the tab's first build already sees the
        // catalog.
        host.sync();
        tab = std::make_unique<CommandsTab>(browser);
        tab->resize(670, 560);
        tab->show();
        // Lets the refreshes that showing and resizing post run before a test reads the widgets.
        settle();
    }
    void settle() const {
        // Three rounds, so that events posted while an earlier round is handled also run.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    void type(const char* text) {
        // Selecting all and pressing Backspace empties the field; with an empty text, type only
        // clears.
        tab->searchField().selectAll();
        QTest::keyClick(&tab->searchField(), Qt::Key_Backspace);
        // Typed key by key, so each partial query passes through the tab as it would for a user.
        QTest::keyClicks(&tab->searchField(), text);
        settle();
    }
    std::vector<std::string> labels(QWidget& in) const {
        std::vector<std::string> texts;
        // Only labels that would show while the widget shows, and only those with text; hidden or
        // empty labels do not count.
        for (const QLabel* label : in.findChildren<QLabel*>())
            if (label->isVisibleTo(&in) && !label->text().isEmpty()) texts.push_back(label->text().toStdString());
        return texts;
    }
    bool shows(QWidget& in, const std::string& text) const {
        const auto all = labels(in);
        // An exact match of a whole label's text, not a part of it.
        return std::ranges::find(all, text) != all.end();
    }
    void save(const char* name) const {
        test::saveReviewImage(*tab, name);
    }
};

using Area = CommandsTab::ListArea;

// The default locale for one test.
struct CommandsTabLocale {
    // Default-constructed before the constructor body runs, so it holds the default locale in
    // force before the test's is set.
    QLocale before;
    explicit CommandsTabLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    // Restores the earlier default, so the locale does not carry into later tests.
    ~CommandsTabLocale() { QLocale::setDefault(before); }
};

TEST(CommandsTabViewTest, BrowsingPaneShowsCategoriesMatchesOrNothing) {
    const CommandsTabLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    CommandsTabFixture f;
    // The search field's parent is the browsing pane, 290 points wide at the fixture's 670-point
    // width.
    EXPECT_EQ(f.tab->findChild<QLineEdit*>()->parentWidget()->width(), 290);
    EXPECT_EQ(f.tab->listArea(), Area::categories);
    // Edit, File, Transport and Zoom: one row per category.
    EXPECT_EQ(f.tab->categoryList().count(), 4);
    EXPECT_TRUE(f.shows(f.tab->categoryList(), "1,234")) << "digit grouping of the locale";
    // Without a category picked the filter row stays hidden.
    EXPECT_FALSE(f.tab->filterRow().isVisible());
    f.save("commands-categories.png");

    // Only blanks: the tab stays on the categories.
    f.type("  \t");
    EXPECT_EQ(f.tab->listArea(), Area::categories) << "blanks are no query";

    f.type("save");
    EXPECT_EQ(f.tab->listArea(), Area::commands);
    EXPECT_EQ(f.browser.query(), "save");
    // Save and Save As... contain "save"; Export Audio Mixdown... does not.
    EXPECT_EQ(f.tab->commandList().count(), 2);
    // Save's row shows its first binding as symbols and "+1" for its second, Hyper+Q.
    EXPECT_TRUE(f.shows(f.tab->commandList(), "\u2318S +1"));
    EXPECT_EQ(f.browser.selection(), std::nullopt) << "listing selects nothing";
    f.save("commands-search.png");
    // Item 1 is Save As..., the second of the two matches.
    QTest::mouseClick(f.tab->commandList().viewport(), Qt::LeftButton, {},
                      f.tab->commandList().visualItemRect(f.tab->commandList().item(1)).center());
    f.settle();
    EXPECT_EQ(f.browser.selection(), (CommandKey{"File", "Save As..."}));
    // A selection gives the details pane an alias editor.
    ASSERT_NE(f.tab->details().aliasEditor(), nullptr);

    f.type("zoom step");
    // All 1,234 Zoom steps match, yet the list holds 200 rows.
    EXPECT_EQ(f.tab->commandList().count(), 200);

    f.type("qqqzzz");
    // A query with no match in any command switches the browsing pane to "No matches".
    EXPECT_EQ(f.tab->listArea(), Area::noMatches);
    f.save("commands-no-matches.png");

    // Clicking a category filters to it; the filter row's button widens again.
    f.type("");
    // Item 1 of the category list is File.
    QTest::mouseClick(f.tab->categoryList().viewport(), Qt::LeftButton, {},
                      f.tab->categoryList().visualItemRect(f.tab->categoryList().item(1)).center());
    f.settle();
    EXPECT_EQ(f.browser.category(), "File");
    EXPECT_TRUE(f.tab->filterRow().isVisible());
    // File's three commands: Save, Save As... and Export Audio Mixdown....
    EXPECT_EQ(f.tab->commandList().count(), 3);

    // Every command of the filtered category hidden: "No matches".
    for (const char* name : {"Save", "Save As...", "Export Audio Mixdown..."}) f.browser.hide({"File", name});
    f.host.preview.notify(EngineChange::library());
    f.tab->scheduleRefresh();
    f.settle();
    EXPECT_EQ(f.tab->listArea(), Area::noMatches);
}

// A category picked from the list: the filter row above the commands, a
// command selected beside its details.
TEST(CommandsTabViewTest, FilterRowReviewImagesInBothAppearances) {
    const CommandsTabLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        // Sets the appearance for this pass; a new fixture is made inside it, so the tab is drawn
        // in that appearance from the start.
        const settingskit::ReviewAppearance shown(appearance);
        CommandsTabFixture f;
        // Item 1 is File, which brings up the filter row.
        QTest::mouseClick(f.tab->categoryList().viewport(), Qt::LeftButton, {},
                          f.tab->categoryList().visualItemRect(f.tab->categoryList().item(1)).center());
        f.settle();
        ASSERT_TRUE(f.tab->filterRow().isVisible());
        // Item 0 of the File list is Save, selected so the details sit beside it in the image.
        QTest::mouseClick(f.tab->commandList().viewport(), Qt::LeftButton, {},
                          f.tab->commandList().visualItemRect(f.tab->commandList().item(0)).center());
        f.settle();
        test::saveReviewImage(*f.tab, std::string("commands-filter-") +
                                          (appearance == Appearance::dark ? "dark" : "light") + ".png");
    }
}

// The selected row's texts take the selection's colour and the others keep
// theirs, also when the browser moves the selection or the rows are drawn
// anew around it.
TEST(CommandsTabViewTest, OnlyTheSelectedRowTakesTheSelectionsTextColour) {
    CommandsTabFixture f;
    QListWidget& list = f.tab->commandList();
    // The palette's colour for text on a selection, read once and compared with each label.
    const QColor highlighted = list.palette().color(QPalette::HighlightedText);
    // Row by row: whether each of its texts is in the selection's colour.
    const auto colours = [&] {
        std::vector<std::pair<std::string, bool>> rows;
        for (int i = 0; i < list.count(); ++i) {
            // The labels inside the row's own widget; the first one's text names the row.
            const auto texts = list.itemWidget(list.item(i))->findChildren<QLabel*>();
            const QString title = texts.isEmpty() ? QString() : texts.front()->text();
            const bool all = std::ranges::all_of(texts, [&](const QLabel* text) {
                return text->palette().color(QPalette::WindowText) == highlighted;
            });
            const bool none = std::ranges::none_of(texts, [&](const QLabel* text) {
                return text->palette().color(QPalette::WindowText) == highlighted;
            });
            // A row whose labels mix the colours fails here, whatever the other checks say.
            EXPECT_TRUE(all || none) << title.toStdString() << ": some texts coloured, some not";
            rows.emplace_back(title.toStdString(), all);
        }
        return rows;
    };
    const auto selectedTitles = [&] {
        std::vector<std::string> titles;
        // Keeps only the titles of rows whose every text has the selection colour.
        for (const auto& [title, isHighlighted] : colours())
            if (isHighlighted) titles.push_back(title);
        return titles;
    };
    f.type("save");
    ASSERT_GE(list.count(), 2);
    // Listing matches selects nothing, so no row is coloured.
    EXPECT_EQ(selectedTitles(), std::vector<std::string>{});

    f.browser.setSelection(CommandKey{"File", "Save"});
    f.settle();
    // A selection set through the browser, not by a click, still colours its row.
    EXPECT_EQ(selectedTitles(), std::vector<std::string>{"Save"}) << "selected by the browser";

    // "sav" and then "s" build the list anew twice; Save stays listed and selected through both.
    f.type("sav");
    f.type("s");
    ASSERT_EQ(f.browser.selection(), (CommandKey{"File", "Save"}));
    EXPECT_EQ(selectedTitles(), std::vector<std::string>{"Save"}) << "rows drawn anew";

    // Clearing the selection through the browser gives every row its own colour back.
    f.browser.setSelection(std::nullopt);
    f.settle();
    EXPECT_EQ(selectedTitles(), std::vector<std::string>{}) << "deselected by the browser";
}

TEST(CommandsTabViewTest, DetailsWithAliases) {
    CommandsTabFixture f;
    // Nothing selected: only the Hidden and Aliases sections.
    EXPECT_EQ(f.tab->details().aliasEditor(), nullptr);
    EXPECT_TRUE(f.shows(f.tab->details(), "Nothing is hidden."));
    EXPECT_TRUE(f.shows(f.tab->details(), "No aliases yet. Select a command to add one."));

    f.browser.setSelection(CommandKey{"File", "Save"});
    f.settle();
    ASSERT_NE(f.tab->details().aliasEditor(), nullptr);
    // Save's two bindings, joined by two spaces: the first as symbols, the second as written.
    EXPECT_TRUE(f.shows(f.tab->details(), "\u2318S  Hyper+Q")) << "an unreadable binding keeps its text";
    // Save has no menu path, so its details have no "Menu" row.
    EXPECT_FALSE(f.shows(f.tab->details(), "Menu"));

    // Blanks: Add stays disabled, Return changes nothing and empties the field.
    AliasEditor* editor = f.tab->details().aliasEditor();
    QTest::keyClicks(&editor->field(), "  \t");
    // Blanks alone do not enable Add.
    EXPECT_FALSE(editor->addButton().isEnabled());
    QTest::keyClick(&editor->field(), Qt::Key_Return);
    f.settle();
    EXPECT_TRUE(f.browser.aliases(ItemRef::command("File", "Save")).empty());
    // Return on blanks still empties the field.
    EXPECT_TRUE(f.tab->details().aliasEditor()->field().text().isEmpty());

    // Taken anew after the settle instead of keeping the pointer read before it.
    editor = f.tab->details().aliasEditor();
    QTest::keyClicks(&editor->field(), "  keep ");
    ASSERT_TRUE(editor->addButton().isEnabled());
    QTest::mouseClick(&editor->addButton(), Qt::LeftButton);
    f.settle();
    // The spaces around "keep" are trimmed off before the alias is stored.
    EXPECT_EQ(f.browser.aliases(ItemRef::command("File", "Save")), std::vector<std::string>{"keep"});
    QTest::keyClicks(&f.tab->details().aliasEditor()->field(), "KEEP");
    QTest::keyClick(&f.tab->details().aliasEditor()->field(), Qt::Key_Return);
    f.settle();
    // "KEEP" differs from "keep" only in case and adds nothing; the field is emptied all the same.
    EXPECT_EQ(f.browser.aliases(ItemRef::command("File", "Save")).size(), 1u);
    EXPECT_TRUE(f.tab->details().aliasEditor()->field().text().isEmpty());

    // Typed text stays with the field when another command is selected and
    // goes when nothing is.
    QTest::keyClicks(&f.tab->details().aliasEditor()->field(), "half");
    f.browser.setSelection(CommandKey{"File", "Export Audio Mixdown..."});
    f.settle();
    // The typed "half" stays in the field when another command is selected.
    EXPECT_EQ(f.tab->details().aliasEditor()->field().text(), "half");
    // The menu path set in the fixture, joined by "›".
    EXPECT_TRUE(f.shows(f.tab->details(), "File \u203A Export \u203A Audio Mixdown..."));
    // Going through no selection on the way to Undo is what drops the typed text.
    f.browser.setSelection(std::nullopt);
    f.settle();
    f.browser.setSelection(CommandKey{"Edit", "Undo"});
    f.settle();
    EXPECT_TRUE(f.tab->details().aliasEditor()->field().text().isEmpty());

    // Hidden entries and alias owners, a vanished one among them in red.
    f.host.preview.updateLibrary([](Library& library) {
        // Redo exists, so its aliases are listed under it.
        library.aliases[ItemRef::command("Edit", "Redo")] = {"again", "forward"};
        // Edit/Gone is in no catalog: an alias owner and a hidden entry that no longer exists.
        library.aliases[ItemRef::command("Edit", "Gone")] = {"old"};
        // One hidden category and two hidden commands, one of them Gone.
        library.hidden = {Library::HiddenEntry::category("Transport"),
                          Library::HiddenEntry::item(ItemRef::command("Edit", "Select All")),
                          Library::HiddenEntry::item(ItemRef::command("Edit", "Gone"))};
    });
    // The mirror must be synced before the tab can see the changed library.
    f.host.sync();
    // With missing entries no longer hidden, Gone's rows show as "No longer exists".
    f.browser.setHidesMissing(false);
    f.settle();
    EXPECT_TRUE(f.shows(f.tab->details(), "No longer exists"));
    EXPECT_TRUE(f.shows(f.tab->details(), "forward"));
    // Taller, so every section fits in the review image.
    f.tab->resize(670, 760);
    f.settle();
    f.save("commands-details.png");

    // "Show" on the hidden category.
    for (QPushButton* button : f.tab->details().findChildren<QPushButton*>()) {
        if (button->text() != "Show") continue;
        QTest::mouseClick(button, Qt::LeftButton);
        break;
    }
    f.settle();
    // A command of the shown category is no longer hidden.
    EXPECT_FALSE(f.host.mirror.isHidden(ItemRef::command("Transport", "Start")));
}

// What the details pane shows beside each state of the list: the command
// only while the list can show it, one heading "Aliases" (the command's
// editor), and an empty aliases list that says what to do next.
TEST(CommandsTabViewTest, TheDetailsShowNoCommandBesideNoMatchesAndOneAliasesHeading) {
    CommandsTabFixture f;
    const auto count = [&](const char* text) {
        // How many visible labels in the details carry exactly this text.
        return std::ranges::count(f.labels(f.tab->details()), std::string(text));
    };
    const auto expectDetails = [&](bool showsCommand) {
        EXPECT_EQ(f.tab->details().aliasEditor() != nullptr, showsCommand);
        // The selected command's name shows both as the heading and as the name row.
        EXPECT_EQ(count("Save As...") > 0, showsCommand);  // heading and name
        EXPECT_EQ(count("Aliases"), showsCommand ? 1 : 0);
        // The "All Aliases" section shows in every state, selection or not.
        EXPECT_EQ(count("All Aliases"), 1);
        EXPECT_EQ(count("No aliases yet. Add one above."), showsCommand ? 1 : 0);
        EXPECT_EQ(count("No aliases yet. Select a command to add one."), showsCommand ? 0 : 1);
    };
    {
        SCOPED_TRACE("nothing selected");
        expectDetails(false);
    }
    const CommandKey saveAs{"File", "Save As..."};
    // Save As... must be listed before it is selected.
    f.type("save");
    f.browser.setSelection(saveAs);
    f.settle();
    struct Step {
        const char* query;
        Area area;
        bool showsCommand;
    };
    const Step steps[] = {
        {"save", Area::commands, true},
        {"qqqzzz", Area::noMatches, false},
        {"undo", Area::commands, true},  // listed elsewhere: still shown, as before
        {"save", Area::commands, true},
    };
    // Each step types its query anew; the selection must survive all of them, and the details
    // follow whether the list can show the command.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.query);
        f.type(step.query);
        EXPECT_EQ(f.tab->listArea(), step.area);
        EXPECT_EQ(f.browser.selection(), saveAs) << "the selection itself stays";
        expectDetails(step.showsCommand);
    }
    f.save("commands-no-aliases.png");
}

// The fixed details beside "No matches" and beside a selection, in the dark.
TEST(CommandsTabViewTest, DetailsReviewImagesInTheDarkAppearance) {
    const settingskit::ReviewAppearance shown(Appearance::dark);
    CommandsTabFixture f;
    // Lists the matches first, so Save As... can be selected beside them.
    f.type("save");
    f.browser.setSelection(CommandKey{"File", "Save As..."});
    f.settle();
    f.save("commands-no-aliases-dark.png");
    // The selection stays while the list says "No matches", so the image shows the details in that
    // state.
    f.type("qqqzzz");
    ASSERT_EQ(f.tab->listArea(), Area::noMatches);
    f.save("commands-no-matches-dark.png");
}

TEST(CommandsTabViewTest, HideButtons) {
    CommandsTabFixture f;
    // The category row's own button.
    QToolButton* hide = nullptr;
    for (QToolButton* button : f.tab->categoryList().findChildren<QToolButton*>())
        if (button->toolTip() == "Hide this category" && !hide) hide = button;
    ASSERT_NE(hide, nullptr);
    QTest::mouseClick(hide, Qt::LeftButton);
    f.settle();
    // Hiding the category hides the commands in it.
    EXPECT_TRUE(f.host.mirror.isHidden(ItemRef::command("Edit", "Undo")));
    // The hidden Edit leaves File, Transport and Zoom.
    EXPECT_EQ(f.tab->categoryList().count(), 3);
    EXPECT_EQ(f.browser.category(), std::nullopt) << "the button does not also open the category";

    // The filter row's button widens a search to every command.
    f.browser.setCategory("File");
    f.type("s");
    // The number of matches for "s" inside File alone.
    const int inFile = f.tab->commandList().count();
    QToolButton* all = nullptr;
    // Takes the last tool button in the filter row.
    for (QToolButton* button : f.tab->filterRow().findChildren<QToolButton*>()) all = button;
    ASSERT_NE(all, nullptr);
    QTest::mouseClick(all, Qt::LeftButton);
    f.settle();
    EXPECT_EQ(f.browser.category(), std::nullopt);
    EXPECT_FALSE(f.tab->filterRow().isVisible());
    // Without the category the same query matches commands beyond File.
    EXPECT_GT(f.tab->commandList().count(), inFile);

    // "Hide Command" clears the selection and lists the command as hidden.
    f.browser.setSelection(CommandKey{"File", "Save"});
    f.settle();
    for (QPushButton* button : f.tab->details().findChildren<QPushButton*>())
        if (button->text() == "Hide Command") QTest::mouseClick(button, Qt::LeftButton);
    f.settle();
    EXPECT_EQ(f.browser.selection(), std::nullopt);
    EXPECT_EQ(f.tab->details().aliasEditor(), nullptr);
    // The hidden list names the command and its category.
    EXPECT_TRUE(f.shows(f.tab->details(), "Save"));
    EXPECT_TRUE(f.shows(f.tab->details(), "File"));
}

}  // namespace
}  // namespace vexmoor
