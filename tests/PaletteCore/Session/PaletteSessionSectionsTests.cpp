/*
 * Checks how the palette session turns the typed query and the engine's catalog, learning model,
 * library and last run into titled sections of rows, or into a single message row. Each test sets
 * the engine's state, opens the palette with openWith, and may then retype the query with type. It
 * then reads back sectionIDs, rowIDs, message, the full view, or the RowModels through inspect.
 * Engine state is set before openWith. A library change made after opening is announced with
 * notify before the next query is typed.
 */
#include "SessionTestSupport.hpp"

#include <gmock/gmock.h>

namespace vexmoor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PaletteSessionSectionsTest : public SessionTest {};

// Each entry pairs a query with the row IDs expected in order and the message text. A lone "msg"
// row means the palette answers with a message, and an empty message means none is shown. "/p3
// Clear " shows that the verb matches regardless of case and trailing space. "/r1 " and "/r5 "
// show the singular and plural wording. "/r5 zzz" is the one unknown argument that yields neither
// rows nor a message.
TEST_F(PaletteSessionSectionsTest, EverySlashCommandListsItsRowsOrSaysWhyNot) {
    const struct {
        const char* query;
        std::vector<std::string> rows;
        const char* message;
    } rows[] = {
        {"/zz", {"msg"}, "Unknown command /zz"},
        {"/zz undo", {"msg"}, "Unknown command /zz"},
        {"/p3 clear", {"clear:3"}, ""},
        {"/p3 Clear ", {"clear:3"}, ""},
        {"/p3 delay", {"plg:UIDDELAY"}, ""},
        {"/p3 zzz", {"msg"}, "No plug-in matches zzz"},
        {"/b4 ", {"slotcmd:toggleBypass:4"}, ""},
        {"/o4 ", {"slotcmd:toggleEditor:4"}, ""},
        {"/x4 ", {"slotcmd:clear:4"}, ""},
        {"/r5 ", {"msg"}, "Type what to run 5 times"},
        {"/r1 ", {"msg"}, "Type what to run 1 time"},
        {"/r5 zzz", {}, ""},
        {"/r5 undo", {"cmd:Edit/Undo"}, ""},
        {"/settings ", {"app:openSettings"}, ""},
        {"/p ", {"plg:UIDDELAY", "plg:UIDREVERB"}, ""},
        {"/p zzz", {"msg"}, "No plug-in matches zzz"},
        {"/i ", {"plg:UIDSYNTH"}, ""},
        {"/i zzz", {"msg"}, "No instrument matches zzz"},
        {"/ch ", {"msg"}, "No chains yet"},
        {"/ch zzz", {"msg"}, "No chain matches zzz"},
        {"/m zzz", {"msg"}, "No macro matches zzz"},
        {"/fav ", {"msg"}, "No favorites yet: Ctrl+D adds the selected row"},
        {"/h ", {"msg"}, "Nothing has run yet"},
        {"/top ", {"msg"}, "Nothing has run yet"},
        {"/kb ", {"msg"}, "Type a combination, e.g. cmd+shift+z"},
        {"/kb cmd+shift", {"msg"}, "Not a key combination: cmd+shift"},
        {"/kb cmd+shift+z", {"cmd:Edit/Redo"}, ""},
        {"/kb cmd+q", {"msg"}, "No command uses ⌘Q"},
        {"/kf cmd+a", {"msg"}, "Type modifiers, e.g. cmd+shift"},
        {"/c zzz", {"msg"}, "No category matches zzz"},
        {"/c edit zzz", {"msg"}, "Nothing matches zzz"},
    };
    // All queries are typed into one session opened blank, so each case is checked after the
    // earlier queries have run.
    openWith();
    for (const auto& r : rows) {
        // Names the failing query in the assertion output, since all cases share one test.
        SCOPED_TRACE(r.query);
        type(r.query);
        EXPECT_EQ(rowIDs(), r.rows);
        EXPECT_EQ(message(), r.message);
    }
}

// "/f" is an unfinished slash token, so the only section is "slash", listing commands whose token
// starts with it, with "/fav" first.
TEST_F(PaletteSessionSectionsTest, ASlashTokenBeingTypedListsTheMatchingCommands) {
    openWith("/f");
    ASSERT_EQ(sectionIDs(), std::vector<std::string>{"slash"});
    EXPECT_EQ(rowIDs().front(), "slash:/fav");
    EXPECT_EQ(row("slash:/fav")->icon, PaletteRow::Icon::slashCommand);
    EXPECT_TRUE(row("slash:/fav")->subtitle.has_value());
}

// A non-blank query that matches nothing still yields a "results" section, only with no rows.
TEST_F(PaletteSessionSectionsTest, PlainTextThatMatchesNothingIsAnEmptyListAndBlanksShowTheEmptyPalette) {
    openWith("zzzz");
    EXPECT_EQ(sectionIDs(), std::vector<std::string>{"results"});
    EXPECT_THAT(rowIDs(), IsEmpty());
    engine->setLibrary({.favorites = {cmd("Edit", "Undo")}});
    engine->notify(EngineChange::library());
    // Three spaces count as a blank query, so the empty palette returns, now with the favorite
    // added after opening.
    type("   ");
    EXPECT_EQ(sectionIDs(), std::vector<std::string>{"favorites"});
}

// Worked setup: 25 runs are recorded an hour apart, the last one 5 hours ago. Runs 1–4 are Mixer
// commands. Runs 5–25 are "Many" commands that are also added to the catalog. This gives more
// recent items than the Recent section may show.
TEST_F(PaletteSessionSectionsTest, TheEmptyPaletteShowsRunAgainFavoritesAndRecents) {
    LearningModel model;
    for (std::int64_t i = 1; i <= 25; ++i) {
        const ItemRef ref = i <= 4 ? cmd("Mixer", "Set Level " + std::to_string(i))
                                   : ItemRef::command("Many", "Command " + std::to_string(i));
        model.record({.seq = i, .t = now - std::chrono::hours(30 - i), .item = ref});
    }
    Catalog catalog = smallCatalog();
    for (int i = 5; i <= 25; ++i) catalog.commands.push_back(command(100 + i, "Many", "Command " + std::to_string(i)));
    engine->setCatalog(catalog);
    engine->setLearning(model);
    // "Gone/Away" is not in the catalog and "Edit/Redo" is hidden below, so only "Edit/Undo"
    // should reach the favorites section.
    Library library{.favorites = {cmd("Edit", "Undo"), cmd("Gone", "Away"), cmd("Edit", "Redo")}};
    library.hidden.push_back(Library::HiddenEntry::item(cmd("Edit", "Redo")));
    engine->setLibrary(library);
    engine->setLastRun(LastRun{.request = {.ref = cmd("Edit", "Select All"), .times = 3},
                               .title = "Select All",
                               .date = now - std::chrono::seconds(30)});
    openWith();
    const std::vector<std::string> sections = sectionIDs();
    // Stops the test before the indexing below runs past a shorter section list.
    ASSERT_GE(sections.size(), 3u);
    EXPECT_EQ(sections.front(), "runAgain");
    EXPECT_EQ(view().sections.front().title, "Run again");
    EXPECT_EQ(rowIDs().front(), "again:cmd:Edit/Select All");
    // The run-again title appends the repeat count ×3 from the last run. The subtitle is the
    // command's category and the shortcut is its key binding.
    EXPECT_EQ(view().rows().front().title, "Select All ×3");
    EXPECT_EQ(view().rows().front().subtitle, "Edit");
    EXPECT_EQ(view().rows().front().shortcut, "⌘A");
    // Hidden and unknown favorites leave no gap.
    EXPECT_EQ(view().sections[1].id, "favorites");
    EXPECT_EQ(view().sections[1].rows.size(), 1u);
    EXPECT_EQ(view().sections[1].rows[0].id, "cmd:Edit/Undo");
    EXPECT_EQ(view().sections.back().id, "recent");
    EXPECT_EQ(view().sections.back().title, "Recent");
    // Recent is capped at 20 rows even though 25 runs were recorded.
    EXPECT_LE(view().sections.back().rows.size(), 20u);
}

TEST_F(PaletteSessionSectionsTest, SuggestionsForTheContextStandBetweenFavoritesAndRecents) {
    // Start ran twice with audio selected on an audio track in the project
    // window, which is where the palette opens: it is suggested there. Quantize
    // ran once elsewhere and is only recent.
    const UsageContext here{SelectionKind::audio, WindowKind::project, TrackKind::audio};
    const UsageContext elsewhere{SelectionKind::midi, WindowKind::keyEditor, TrackKind::midi};
    LearningModel model;
    model.record({.seq = 1, .t = now - std::chrono::hours(3), .item = cmd("Transport", "Start"), .ctx = here});
    model.record({.seq = 2, .t = now - std::chrono::hours(2), .item = cmd("Transport", "Start"), .ctx = here});
    model.record({.seq = 3, .t = now - std::chrono::hours(1), .item = cmd("MIDI", "Quantize"), .ctx = elsewhere});
    engine->setLearning(model);
    engine->setLibrary({.favorites = {cmd("Edit", "Undo")}});
    openWith();
    EXPECT_THAT(sectionIDs(), ElementsAre("favorites", "suggestions", "recent"));
    ASSERT_EQ(view().sections.size(), 3u);
    const PaletteSection& suggestions = view().sections[1];
    EXPECT_EQ(suggestions.title, "For this");
    ASSERT_FALSE(suggestions.rows.empty());
    EXPECT_EQ(suggestions.rows.front().id, "cmd:Transport/Start");
    // A favorite is already shown above, so the suggestions never repeat it.
    for (const PaletteRow& r : suggestions.rows) EXPECT_NE(r.id, "cmd:Edit/Undo");  // a favorite is not repeated
    EXPECT_THAT(view().sections[2].rows, ::testing::Contains(::testing::Field(&PaletteRow::id, "cmd:MIDI/Quantize")));
    // The suggestions shown are kept for the next opening's ranking.
    std::vector<ItemRef> shown;
    // The session's own RowModels for the suggestions section are read in display order. Their
    // refs must equal what the session stores as previous suggestions.
    for (const RowModel& r : inspect().sections()[1].rows) shown.push_back(r.kind.itemRow()->ref);
    EXPECT_EQ(inspect().previousSuggestions(), shown);
}

// The last run replaced slot 2's plug-in, so no run-again section is offered for it.
TEST_F(PaletteSessionSectionsTest, ARunThatReplacedASlotsPlugInIsNotOfferedAgain) {
    engine->setLastRun(LastRun{
        .request = {.ref = ItemRef::plugin("UIDDELAY"), .placement = PluginPlacement::replace(2)},
        .title = "Delay Pro",
        .date = now - std::chrono::seconds(30)});
    openWith();
    for (const std::string& id : sectionIDs()) EXPECT_NE(id, "runAgain");
}

// Favorites are listed in the library's order, and filtering keeps that order rather than
// re-ranking.
TEST_F(PaletteSessionSectionsTest, AFilteredFavoritesListKeepsTheUsersOrder) {
    engine->setLibrary({.favorites = {cmd("Edit", "Select All"), cmd("Edit", "Undo"), cmd("Transport", "Start")}});
    openWith("/fav ");
    EXPECT_THAT(rowIDs(), ElementsAre("cmd:Edit/Select All", "cmd:Edit/Undo", "cmd:Transport/Start"));
    type("/fav undo");
    EXPECT_THAT(rowIDs(), ElementsAre("cmd:Edit/Undo"));
    type("/fav e");
    EXPECT_THAT(rowIDs(), ElementsAre("cmd:Edit/Select All", "cmd:Edit/Undo"));
    type("/fav zzz");
    // A filter that leaves no favorites reports "Nothing matches", not the empty-favorites hint
    // from the slash table.
    EXPECT_EQ(message(), "Nothing matches zzz");
}

// Categories are sorted by name, and each subtitle counts its commands: Edit has Undo, Redo and
// Select All, so "3 commands".
TEST_F(PaletteSessionSectionsTest, CategoriesAreListedWithCountsOrTheirCommandsShown) {
    openWith("/c ");
    ASSERT_EQ(sectionIDs(), std::vector<std::string>{"categories"});
    EXPECT_EQ(view().sections[0].title, "Categories");
    EXPECT_THAT(rowIDs(), ElementsAre("cat:Edit", "cat:MIDI", "cat:Mixer", "cat:Process Plug-in", "cat:Transport"));
    EXPECT_EQ(row("cat:Edit")->subtitle, "3 commands");

    type("/c mi");  // the start of two categories
    EXPECT_THAT(rowIDs(), ElementsAre("cat:MIDI", "cat:Mixer"));
    // A full category name switches from listing categories to listing that category's commands. A
    // further word filters within it.
    type("/c edit");
    EXPECT_THAT(rowIDs(), ::testing::UnorderedElementsAre("cmd:Edit/Undo", "cmd:Edit/Redo", "cmd:Edit/Select All"));
    type("/c edit undo");
    EXPECT_THAT(rowIDs(), ElementsAre("cmd:Edit/Undo"));
}

// For "/kb" the section title is the stroke drawn as symbols ("⇧⌘Z") rather than the typed text.
TEST_F(PaletteSessionSectionsTest, KeyBindingsAreListedUnderTheStrokeAndFreeKeysUnderTheirTitle) {
    openWith("/kb cmd+shift+z");
    EXPECT_EQ(view().sections[0].title, "⇧⌘Z");
    openWith("/kb cmd+z");
    EXPECT_THAT(rowIDs(), ElementsAre("cmd:Edit/Undo"));  // a lower-case key is looked up in upper case

    openWith("/kf ");
    EXPECT_EQ(view().sections[0].title, "Free in Cubase");
    EXPECT_EQ(rowIDs().front(), "free:A");
    openWith("/kf cmd");
    // With "cmd" as the modifier, ⌘A is bound to Select All, so the first free stroke is ⌘B. Its
    // ID spells out "Command+B" while its title uses the symbol.
    EXPECT_EQ(rowIDs().front(), "free:Command+B");  // ⌘A is taken
    EXPECT_EQ(view().rows().front().title, "⌘B");
}

}  // namespace
}  // namespace vexmoor::testing
