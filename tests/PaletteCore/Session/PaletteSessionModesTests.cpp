/*
 * Tests how a palette session moves between its modes: plain search, the actions panel of a row,
 * the slot manager, the slot picker and the plug-in searches for a slot. Each test sets the
 * preview engine's catalog, context, library, settings or status, opens the palette with a query,
 * then types, renders and reads back both the rendered view and the state exposed by inspect(). A
 * mode is pushed as a frame over the one beneath and popped back, and the view only shows a pushed
 * mode after render(). Some tests hold an engine call so that its request stays waiting and can be
 * counted, and the last tests check how ranking turns into rows: command families, hidden results
 * and learned rows.
 */
#include "PaletteCore/Session/SessionText.hpp"
#include "SessionTestSupport.hpp"

#include <gmock/gmock.h>

namespace vexmoor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PaletteSessionModesTest : public SessionTest {
protected:
    // Scans every section of the current list for the Undo command row and returns the first
    // match; when it is missing it records a non-fatal failure and returns a default RowModel, so
    // the test goes on and fails on its later checks.
    RowModel undoRow() {
        for (const SectionModel& section : inspect().sections())
            for (const RowModel& r : section.rows)
                if (r.id == "cmd:Edit/Undo") return r;
        ADD_FAILURE() << "no undo row";
        return {};
    }
    // A plug-in item that is not an instrument (the false given to Kind::plugin), used as the item
    // a slot picker inserts.
    ItemRow delayItem() {
        return {.ref = ItemRef::plugin("UIDDELAY"), .kind = SearchItem::Kind::plugin(false), .title = "Delay Pro"};
    }
};

TEST_F(PaletteSessionModesTest, LeavingTheActionsPanelShowsTheListBeneathAsItWas) {
    // "e" ranks both Undo and Redo, so Redo can be selected away from the first row.
    openWith("e");
    ASSERT_TRUE(inspect().select("cmd:Edit/Redo"));
    const std::vector<SectionModel> before = inspect().sections();
    const std::int64_t revision = inspect().queryRevision();
    // Held availability calls stay waiting, so no answer arrives to change the list while the
    // frames are pushed and popped.
    engine->hold(PreviewEngine::Call::availability);

    // Pushing bumps the query revision by one but changes nothing on screen until render().
    inspect().push(SessionMode::actions(undoRow()), "");
    EXPECT_EQ(view().mode, PaletteMode::search());  // not rendered yet
    inspect().render();
    EXPECT_EQ(view().mode, PaletteMode::actions("Undo"));
    EXPECT_EQ(view().placeholder, "Filter actions");
    EXPECT_EQ(inspect().queryRevision(), revision + 1);

    // Ranking the list again would show the catalog's change; the saved rows come back instead.
    Catalog changed = smallCatalog();
    // Dropping the second command means a fresh ranking would differ from `before`, so equal
    // sections prove that the pop restored the saved rows.
    changed.commands.erase(changed.commands.begin() + 1);
    engine->setCatalog(changed);
    inspect().popFrame();
    EXPECT_EQ(inspect().sections(), before);
    EXPECT_EQ(inspect().selectedRowID(), "cmd:Edit/Redo");
    // The pop counts as a second revision step, one past the push.
    EXPECT_EQ(inspect().queryRevision(), revision + 2);

    // With nothing to pop, nothing changes.
    inspect().popFrame();
    EXPECT_EQ(inspect().queryRevision(), revision + 2);
}

TEST_F(PaletteSessionModesTest, TheActionsPanelFiltersItsEntriesByTheTypedText) {
    // With Undo already a favorite, its favorite entry must offer removal rather than adding.
    engine->setLibrary({.favorites = {cmd("Edit", "Undo")}});
    openWith("undo");
    inspect().push(SessionMode::actions(undoRow()), "");
    inspect().render();
    // The panel lists its entries in this fixed order, and only some of them carry a shortcut.
    EXPECT_THAT(rowIDs(), ElementsAre("act:runTimes", "act:addAlias", "act:copy", "act:hide", "act:favorite"));
    EXPECT_EQ(row("act:favorite")->title, "Remove from favorites");
    EXPECT_EQ(row("act:copy")->shortcut, "Ctrl+C");
    EXPECT_EQ(row("act:runTimes")->shortcut, std::nullopt);
    type("fav");
    EXPECT_THAT(rowIDs(), ElementsAre("act:favorite"));
    // Each type() replaces the query, so "zzz" is filtered on its own and the message quotes it.
    type("zzz");
    EXPECT_EQ(message(), "No action matches zzz");
}

TEST_F(PaletteSessionModesTest, TheSlotsCommandOpensTheManagerAndLeavingItRebuildsAnEmptySearch) {
    // The slot manager asks for a slot refresh on entry; holding it keeps that request countable
    // as waiting.
    engine->hold(PreviewEngine::Call::refreshSlots);
    openWith();
    // The "/s " prefix switches to the slot manager and passes the rest, "1", on as its query.
    type("/s 1");
    settle();
    EXPECT_EQ(inspect().mode(), SessionMode::slotManager());
    EXPECT_EQ(view().query, "1");
    EXPECT_EQ(engine->waitingCalls(PreviewEngine::Call::refreshSlots), 1u);
    // "1" keeps slot 1 and 10 to 16.
    EXPECT_THAT(rowIDs(), ElementsAre("slot:1", "slot:10", "slot:11", "slot:12", "slot:13", "slot:14", "slot:15",
                                      "slot:16"));
    // The query becomes "0" alone, and the default context's audio track has no slot 0.
    type("0");
    EXPECT_EQ(message(), "No slot matches 0");  // an audio track has no instrument slot
    // The frame beneath held the "/s 1" search, yet the return rebuilds the plain search with an
    // empty query and its default placeholder.
    inspect().popFrame();
    inspect().render();
    EXPECT_EQ(inspect().mode(), SessionMode::search(QueryFlavor::plain()));
    EXPECT_EQ(view().query, "");
    EXPECT_EQ(view().placeholder, "Search commands, plug-ins and macros");
}

TEST_F(PaletteSessionModesTest, TheSlotManagerFiltersByNumberOrByPlugInName) {
    ContextSnapshot context = frontmost();
    // An instrument track gives the manager an instrument slot 0; slot 2 carries an accented name
    // so that the "delay" filter has to fold diacritics.
    context.track->kind = TrackKind::instrument;
    context.slots = {{.index = 0, .pluginName = "Synth One", .vendor = "W", .uid = "UIDSYNTH"},
                     {.index = 2, .pluginName = "Délay Pro", .vendor = "V", .uid = "UIDDELAY"}};
    engine->setContext(context);
    const struct {
        const char* filter;
        std::vector<std::string> rows;
    } rows[] = {
        {"0", {"slot:0"}},
        {"2", {"slot:2"}},
        {"delay", {"slot:2"}},      // case and diacritics aside
        {"instrument", {"slot:0"}}, // the row title
        {"slot 1", {"slot:1", "slot:10", "slot:11", "slot:12", "slot:13", "slot:14", "slot:15", "slot:16"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.filter);
        // Each case opens a fresh palette directly into the manager and closes it again, so no
        // query carries over from the case before.
        openWith(std::string("/s ") + r.filter);
        settle();
        EXPECT_EQ(rowIDs(), r.rows);
        request(PaletteRequest::close());
    }
}

TEST_F(PaletteSessionModesTest, TheSlotPickerSelectsTheDefaultTargetAndTypedSlotNumbers) {
    ContextSnapshot context = frontmost();
    context.track->kind = TrackKind::instrument;
    // Sixteen empty insert slots, then slots 1 and 2 are filled, so the first free slot after the
    // plug-ins is 3.
    for (std::int64_t i = 1; i <= 16; ++i) context.slots.push_back({.index = i});
    context.slots[0] = {.index = 1, .pluginName = "Delay Pro", .vendor = "V"};
    context.slots[1] = {.index = 2, .pluginName = "Reverb Hall", .vendor = "V"};
    engine->setContext(context);
    openWith();
    inspect().enterSlotPicker({delayItem()});
    settle();
    inspect().render();
    // The instrument slot 0 comes first even though the default selection skips it.
    EXPECT_EQ(rowIDs().front(), "slot:0");
    EXPECT_EQ(view().selectedRowID, "slot:3");  // after the last plug-in
    EXPECT_EQ(view().mode, PaletteMode::slotPicker("Insert Delay Pro into…"));
    EXPECT_EQ(view().placeholder, "Type a slot number");
    const std::size_t sections = inspect().sections().size();
    const struct {
        const char* typed;
        const char* selected;
    } typing[] = {{" 12 ", "slot:12"}, {"1a", "slot:12"}, {"x", "slot:12"}, {"007", "slot:7"}, {"99", "slot:7"}};
    for (const auto& t : typing) {
        SCOPED_TRACE(t.typed);
        type(t.typed);
        EXPECT_EQ(view().selectedRowID, t.selected);
        // The section count never changes, because the picker selects by number instead of
        // filtering rows.
        EXPECT_EQ(inspect().sections().size(), sections);
    }
    // Returning to the picker keeps the selection while its row exists.
    inspect().push(SessionMode::actions(inspect().selectedRow().value()), "");
    inspect().popFrame();
    EXPECT_EQ(inspect().selectedRowID(), "slot:7");
}

TEST_F(PaletteSessionModesTest, TheSlotPickerNeverDefaultsToTheInstrumentSlotUnlessTargeted) {
    ContextSnapshot context = frontmost();
    context.track->kind = TrackKind::drum;  // slots unknown: no target
    engine->setContext(context);
    openWith();
    inspect().enterSlotPicker({delayItem()});
    EXPECT_EQ(inspect().selectedRowID(), "slot:1");

    // With no insert slots, the picker entered again holds only the instrument row, which is never
    // chosen by default, so nothing is selected.
    engine->setInsertSlotCount(0);
    // Returns to the search frame so the second picker is entered over the search and not over the
    // first picker.
    inspect().popFrame();
    inspect().enterSlotPicker({delayItem()});
    EXPECT_EQ(inspect().selectedRowID(), std::nullopt);  // only the instrument row
    EXPECT_EQ(inspect().sections().front().rows.size(), 1u);
}

TEST_F(PaletteSessionModesTest, CommandPrefixesAreTheFirstCharactersOfTheConfiguredOnes) {
    const struct {
        const char* name;
        std::vector<std::string> prefixes;
        const char* query;
        bool isCommand;
    } rows[] = {
        {"none configured", {}, "/fav ", true},
        {"only empty ones", {"", ""}, "/fav ", true},
        {"a second prefix", {"/", ";"}, ";fav ", true},
        {"a long prefix counts by its first character", {"//"}, "/fav ", true},
        {"another prefix only", {";"}, "/fav ", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Settings settings;
        settings.palette.commandPrefixes = r.prefixes;
        // Settings take effect before openWith, so each case ranks its query under its own
        // prefixes.
        engine->setSettings(settings);
        openWith(r.query);
        // Only the favorites command shows this message, so its presence tells whether the prefix
        // was recognized.
        EXPECT_EQ(message() == "No favorites yet: Ctrl+D adds the selected row", r.isCommand) << message();
        request(PaletteRequest::close());
    }
}

TEST_F(PaletteSessionModesTest, ThePlugInSearchForASlotRanksInstrumentsForSlotZeroAndEffectsOtherwise) {
    openWith();
    // Slot 0 is the instrument slot, so only the instrument plug-in is offered.
    inspect().push(SessionMode::search(QueryFlavor::slot(0)), "");
    inspect().render();
    EXPECT_THAT(rowIDs(), ElementsAre("plg:UIDSYNTH"));
    EXPECT_EQ(view().placeholder, "Search an instrument for the instrument slot");
    inspect().popFrame();
    // A replacement for slot 3 offers only the effect plug-ins.
    inspect().push(SessionMode::search(QueryFlavor::replacing(3)), "");
    inspect().render();
    EXPECT_THAT(rowIDs(), ElementsAre("plg:UIDDELAY", "plg:UIDREVERB"));
    EXPECT_EQ(view().placeholder, "Search a replacement for slot 3");
    // The no-match message quotes the query with its spaces trimmed.
    type(" zzz ");
    EXPECT_EQ(message(), "No plug-in matches zzz");
}

TEST_F(PaletteSessionModesTest, TheConnectionWarningLeadsThePlainSearchOnly) {
    EngineStatus status;
    status.connection = ConnectionState::waitingForScript;
    engine->setStatus(status);
    openWith("undo");
    EXPECT_EQ(sectionIDs().front(), "warning");
    EXPECT_EQ(rowIDs().front(), "warn:waitingForScript");
    // The warning leads the list, but the first selection lands on the first real row.
    EXPECT_EQ(view().selectedRowID, "cmd:Edit/Undo");  // never the warning while other rows show
    EXPECT_EQ(view().contextBar.warning, SessionText::warningChip(ConnectionState::waitingForScript));
    // Up from the first row of the list steps onto the warning.
    inspect().moveSelection(-1, true);
    EXPECT_EQ(inspect().selectedRowID(), "warn:waitingForScript");

    // With the warning as the only row, it is selected after all.
    type("zzzz");  // no rows but the warning
    EXPECT_EQ(view().selectedRowID, "warn:waitingForScript");

    // The slot manager is not a plain search, so no warning section leads it.
    inspect().push(SessionMode::slotManager(), "");
    inspect().render();
    EXPECT_NE(sectionIDs().front(), "warning");

    status.connection = ConnectionState::connected;
    engine->setStatus(status);
    inspect().popFrame();
    // Typing re-ranks the plain search under the new connected status, which drops both the
    // warning row and the chip.
    type("undo");
    EXPECT_NE(sectionIDs().front(), "warning");
    EXPECT_EQ(view().contextBar.warning, std::nullopt);
}

TEST_F(PaletteSessionModesTest, MovingTheSelectionWrapsWithArrowsAndStopsWithPages) {
    // "/c " lists exactly five rows, which the page-size deltas of 9 need so that they overshoot
    // both ends.
    openWith("/c ");
    const std::vector<std::string> ids = rowIDs();
    ASSERT_EQ(ids.size(), 5u);
    const auto last = ids.back();
    const struct {
        const char* name;
        std::optional<std::string> from;
        std::int64_t delta;
        bool wraps;
        std::string to;
    } rows[] = {
        {"up from the first", ids[0], -1, true, last},
        {"down from the last", last, 1, true, ids[0]},
        {"page up from the third", ids[2], -9, false, ids[0]},
        {"page down near the end", ids[ids.size() - 2], 9, false, last},
        {"up with nothing selected", std::nullopt, -1, true, last},
        {"page down with nothing selected", std::nullopt, 9, false, ids[0]},
        {"down from a row no longer shown", "gone", 1, true, ids[0]},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        inspect().setSelection(r.from);
        inspect().moveSelection(r.delta, r.wraps);
        EXPECT_EQ(inspect().selectedRowID(), r.to);
    }
    // Selecting an id that is not listed fails and reports false.
    EXPECT_FALSE(inspect().select("nothing"));
    input(PaletteInput::rowClicked(ids[1]));
    EXPECT_EQ(view().selectedRowID, ids[1]);
}

// --- Ranking into rows ----------------------------------------------------------------------------

TEST_F(PaletteSessionModesTest, AFamilyOfCommandsIsOneRowWithTheFamilysId) {
    // Numbered commands of one group fold into a single family row, whose id is the family's first
    // member.
    openWith("set level");
    const PaletteRow* family = row("fam:Mixer/Set Level 1");
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->icon, PaletteRow::Icon::family);
    // The detail gives the range of numbers the family covers.
    EXPECT_EQ(family->detail, "1…4");
    EXPECT_EQ(family->subtitle, "Mixer");
    ASSERT_FALSE(view().footer.empty());
    // A Tab hint in the footer goes along with the family row.
    const auto hint = std::find_if(view().footer.begin(), view().footer.end(),
                                   [](const FooterHint& h) { return h.keys == "Tab"; });
    EXPECT_NE(hint, view().footer.end());
}

TEST_F(PaletteSessionModesTest, HiddenResultsLeaveGapsThatAreNotFilled) {
    Catalog catalog = smallCatalog();
    // Names without numbers, so that they make no family.
    for (int i = 0; i < 60; ++i) {
        // i / 26 and i % 26 give two letters, "Bulk aa" up to "Bulk ch", so no name ends in a
        // number.
        const std::string name = std::string("Bulk ") + char('a' + i / 26) + char('a' + i % 26);
        catalog.commands.push_back(command(100 + i, "Bulk", name));
    }
    engine->setCatalog(catalog);
    openWith("bulk");
    // Sixty matches, but the list is capped at 50 rows.
    ASSERT_EQ(view().rows().size(), 50u);
    const std::vector<std::string> shown = rowIDs();
    Library library;
    for (int i = 0; i < 5; ++i)
        library.hidden.push_back(Library::HiddenEntry::item(*ItemRef::fromStorageKey(shown[static_cast<std::size_t>(i)])));
    // The engine's index drops hidden items at once; the ranker still
    // ranks the one it was built on until the library change is notified.
    engine->setLibrary(library);
    type("bulk ");
    // Hiding five leaves 45, and the cap is not met by promoting the ten matches ranked below.
    EXPECT_EQ(view().rows().size(), 45u);
}

TEST_F(PaletteSessionModesTest, LearnedRowsNeedAPastRunAndLearningSwitchedOn) {
    std::vector<UsageEvent> events;
    // Thirty runs of Undo for the query "un", one a minute, the last ten minutes ago, all in one
    // usage context.
    for (std::int64_t i = 1; i <= 30; ++i)
        events.push_back({.seq = i,
                          .t = now - std::chrono::minutes(40 - i),
                          .item = cmd("Edit", "Undo"),
                          .ctx = {.selection = SelectionKind::audio, .window = WindowKind::project, .track = TrackKind::audio},
                          .query = "un"});
    engine->setLearning(LearningModel(events));
    openWith("un");
    ASSERT_NE(row("cmd:Edit/Undo"), nullptr);
    EXPECT_TRUE(row("cmd:Edit/Undo")->isLearned);

    Settings settings;
    settings.learning.enabled = false;
    engine->setSettings(settings);
    // Settings only reach the ranking once the change is notified, and the next query is ranked
    // again.
    engine->notify(EngineChange::settings());
    type("und");
    EXPECT_FALSE(row("cmd:Edit/Undo")->isLearned);
}

}  // namespace
}  // namespace vexmoor::testing
