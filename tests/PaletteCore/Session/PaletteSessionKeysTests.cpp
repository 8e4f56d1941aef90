/*
 * Tests how PaletteSession answers keys. It covers Return by exact modifier bits, slot numbers
 * typed as digits within a time window, digits typed into the query outside the slot modes and
 * command numbers that skip the connection warning. It also covers wrapping arrows and paging,
 * Escape, Command-Backspace, Tab completion and family unfolding, and the stop and settings keys.
 * The fixture turns a key or key kind into input. It counts beep effects so each case can compare
 * the count before and after. Every table case opens the palette, acts, checks and closes, so
 * cases do not leak state into each other.
 */
#include "SessionTestSupport.hpp"

#include <gmock/gmock.h>

namespace vexmoor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PaletteSessionKeysTest : public SessionTest {
protected:
    void key(PaletteKey k) { input(PaletteInput::key(k)); }
    // Plain key kinds are wrapped with PaletteKey::of.
    void key(PaletteKey::Kind k) { key(PaletteKey::of(k)); }
    // Counts every beep the presenter has seen so far, so checks compare against a count taken
    // before the key.
    std::size_t beeps() const {
        return static_cast<std::size_t>(std::count(presenter->effects.begin(), presenter->effects.end(),
                                                   PaletteEffect::beep()));
    }
};

TEST_F(PaletteSessionKeysTest, ReturnPicksTheRowsKeyBehaviourByTheExactModifiers) {
    // Slot 3 holds a plug-in, audio is selected and the delay is one of
    // Cubase's process plug-ins: each key has a distinct outcome on the
    // delay, so a modifier routed to the wrong key behaviour shows.
    ContextSnapshot context = frontmost();
    // Slot 3 being taken makes plain Return on "/p3 delay" beep, while modifier 4 replaces that
    // slot.
    context.slots = {SlotState{.index = 3, .pluginName = "Reverb Hall"}};
    engine->setContext(context);
    // The usage bucket each expected origin must carry for this context.
    const UsageContext bucket{SelectionKind::audio, WindowKind::project, TrackKind::audio};
    const auto expected = [&](ItemRef ref, std::optional<PluginPlacement> placement, bool processAudio,
                             std::string query) {
        return ExecutionRequest{.ref = std::move(ref),
                                .placement = placement,
                                .times = 1,
                                .processAudio = processAudio,
                                .origin = ExecutionRequest::Origin::palette(std::move(query), bucket)};
    };
    // Only the delay is a process plug-in here, so modifier 6 runs on "delay" but beeps on
    // "reverb".
    const ItemRef delay = ItemRef::plugin("UIDDELAY");
    const struct {
        std::int64_t modifiers;
        std::string query;
        std::string rowID;
        std::optional<ExecutionRequest> run;
        bool staysOpen;
        std::optional<SessionMode::Kind> mode;  // after the key, while open
        bool beeps;
    } cases[] = {
        {0, "undo", "cmd:Edit/Undo", expected(cmd("Edit", "Undo"), std::nullopt, false, "undo"), false, std::nullopt, false},
        {8, "undo", "cmd:Edit/Undo", expected(cmd("Edit", "Undo"), std::nullopt, false, "undo"), true,
         SessionMode::Kind::search, false},
        {2, "delay", "plg:UIDDELAY", std::nullopt, true, SessionMode::Kind::slotPicker, false},
        {2, "undo", "cmd:Edit/Undo", std::nullopt, true, SessionMode::Kind::search, true},  // no option behaviour
        {4, "/p3 delay", "plg:UIDDELAY", expected(delay, PluginPlacement::replace(3), false, "delay"), false,
         std::nullopt, false},
        {0, "/p3 delay", "plg:UIDDELAY", std::nullopt, true, SessionMode::Kind::search, true},  // slot 3 is taken
        {4, "delay", "plg:UIDDELAY", std::nullopt, true, SessionMode::Kind::search, true},
        {4, "undo", "cmd:Edit/Undo", std::nullopt, true, SessionMode::Kind::search, true},
        {6, "delay", "plg:UIDDELAY", expected(delay, std::nullopt, true, "delay"), false, std::nullopt, false},
        {6, "reverb", "plg:UIDREVERB", std::nullopt, true, SessionMode::Kind::search, true},  // no process command
        {6, "/p3 delay", "plg:UIDDELAY", std::nullopt, true, SessionMode::Kind::search, true},
        {6, "undo", "cmd:Edit/Undo", std::nullopt, true, SessionMode::Kind::search, true},
        {1, "undo", "cmd:Edit/Undo", std::nullopt, true, SessionMode::Kind::search, true},
        {10, "undo", "cmd:Edit/Undo", std::nullopt, true, SessionMode::Kind::search, true},
        {12, "undo", "cmd:Edit/Undo", std::nullopt, true, SessionMode::Kind::search, true},
        {14, "delay", "plg:UIDDELAY", std::nullopt, true, SessionMode::Kind::search, true},
        {16, "undo", "cmd:Edit/Undo", std::nullopt, true, SessionMode::Kind::search, true},
    };
    // A case with no run must leave the run count unchanged; a case that beeps must add exactly
    // one beep.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.modifiers) + " " + c.query);
        openWith(c.query);
        ASSERT_TRUE(inspect().select(c.rowID));
        const std::size_t runsBefore = engine->runs().size();
        const std::size_t beepsBefore = beeps();
        key(PaletteKey::enter({c.modifiers}));
        settle();
        // The count is asserted first, so back() is read only when this key ran something.
        ASSERT_EQ(engine->runs().size(), runsBefore + (c.run ? 1 : 0));
        if (c.run) {
            EXPECT_EQ(engine->runs().back(), *c.run);
        }
        EXPECT_EQ(session->isOpen(), c.staysOpen);
        EXPECT_EQ(beeps(), beepsBefore + (c.beeps ? 1 : 0));
        if (c.mode) {
            EXPECT_EQ(inspect().mode().kind(), *c.mode);
        }
        // No case reports through a toast; refusals only beep.
        EXPECT_THAT(presenter->toasts, IsEmpty());
        request(PaletteRequest::close());
    }
}

// The slot count here is 16, as the case names say. "1,2" joins to 12. "2,5" would be 25, above
// 16, so 5 starts afresh. "1,7" gives 7 the same way. 1000ms breaks the window, while 400ms still
// joins 1 and 6 into 16. "0,5" lands on 5, and "1,2,3" gives 12 and then restarts at 3.
TEST_F(PaletteSessionKeysTest, TypedSlotDigitsJoinWithinTheWindowAndNeverBeyondTheSlotCount) {
    using namespace std::chrono_literals;
    const ItemRow delay{.ref = ItemRef::plugin("UIDDELAY"), .kind = SearchItem::Kind::plugin(false), .title = "Delay Pro"};
    const struct {
        const char* name;
        std::vector<std::pair<std::int64_t, std::chrono::milliseconds>> digits;  // digit, pause before it
        std::string selected;
    } cases[] = {
        {"1,2", {{1, 0ms}, {2, 100ms}}, "slot:12"},
        {"2,5 exceeds 16", {{2, 0ms}, {5, 100ms}}, "slot:5"},
        {"1, pause, 3", {{1, 0ms}, {3, 1000ms}}, "slot:3"},
        {"1,6 at the window's end", {{1, 0ms}, {6, 400ms}}, "slot:16"},
        {"1,7", {{1, 0ms}, {7, 100ms}}, "slot:7"},
        {"0,5", {{0, 0ms}, {5, 100ms}}, "slot:5"},
        {"1,2,3 starts again", {{1, 0ms}, {2, 100ms}, {3, 100ms}}, "slot:3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openWith();
        inspect().enterSlotPicker({delay});
        for (const auto& [digit, pause] : c.digits) {
            // The test clock moves by the pause before each digit.
            now += pause;
            key(PaletteKey::digit(digit));
        }
        EXPECT_EQ(view().selectedRowID, c.selected);
        request(PaletteRequest::close());
        // Ten seconds between cases keep a case's digits from joining the next case's.
        now += 10s;
    }
    // No slot 0 row for an effect: a beep, and the digit still starts the next number.
    openWith();
    inspect().enterSlotPicker({delay});
    const std::size_t beepsBefore = beeps();
    key(PaletteKey::digit(0));
    EXPECT_EQ(beeps(), beepsBefore + 1);
    now += 100ms;
    // The 0 beeped yet started a number, and 4 joins it within the window, landing on slot 4.
    key(PaletteKey::digit(4));
    EXPECT_EQ(view().selectedRowID, "slot:4");
}

// Outside the slot modes a digit is appended to the query, whatever precedes it.
TEST_F(PaletteSessionKeysTest, DigitsOutsideTheSlotModesAreTypedIntoTheQuery) {
    const struct {
        SessionMode mode;
        std::string query;
        std::string after;
    } cases[] = {
        {SessionMode::search(QueryFlavor::plain()), "set level", "set level 3"},
        {SessionMode::search(QueryFlavor::plain()), "level ", "level 3"},
        {SessionMode::search(QueryFlavor::plain()), "x1", "x13"},
        {SessionMode::search(QueryFlavor::plain()), "/p", "/p3"},
        {SessionMode::input(InputPurpose::times({.ref = cmd("Edit", "Undo")})), "1a", "1a3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        openWith();
        // Only non-search modes need pushing; search is the root mode.
        if (c.mode.kind() != SessionMode::Kind::search) inspect().push(c.mode, "");
        type(c.query);
        const std::int64_t revision = view().queryRevision;
        key(PaletteKey::digit(3));
        EXPECT_EQ(view().query, c.after);
        // Unlike typing, a key that edits the query raises the revision by one.
        EXPECT_EQ(view().queryRevision, revision + 1);
        request(PaletteRequest::close());
    }
}

TEST_F(PaletteSessionKeysTest, CommandNumbersCountTheListBelowTheConnectionWarning) {
    EngineStatus status;
    status.connection = ConnectionState::waitingForScript;
    engine->setStatus(status);
    openWith("undo");
    // The warning row is listed first but is not counted.
    ASSERT_EQ(rowIDs().front(), "warn:waitingForScript");
    const std::string first = rowIDs()[1];
    // Command number 1 runs the row after the warning and closes the palette.
    key(PaletteKey::commandNumber(1));
    settle();
    EXPECT_FALSE(session->isOpen());
    ASSERT_EQ(engine->runs().size(), 1u);
    EXPECT_EQ(engine->runs()[0].ref.storageKey(), first);

    openWith("undo");
    // Numbers past the list, and 0, each beep and leave the palette open.
    key(PaletteKey::commandNumber(99));
    key(PaletteKey::commandNumber(0));
    EXPECT_EQ(beeps(), 2u);
    EXPECT_TRUE(session->isOpen());
}

TEST_F(PaletteSessionKeysTest, ArrowsWrapAndPagesMoveByTheVisibleRowsAtLeastOne) {
    // "/c " lists five rows here.
    openWith("/c ");
    const std::vector<std::string> ids = rowIDs();
    ASSERT_EQ(ids.size(), 5u);
    inspect().setSelection(ids[0]);
    key(PaletteKey::Kind::up);
    // Up from the first row wraps to the last, and down wraps back.
    EXPECT_EQ(view().selectedRowID, ids[4]);
    key(PaletteKey::Kind::down);
    EXPECT_EQ(view().selectedRowID, ids[0]);
    // A rows setting of 0 or 1 still moves a page by one row.
    for (const std::int64_t rows : {0, 1}) {
        Settings settings;
        settings.palette.rows = rows;
        engine->setSettings(settings);
        inspect().setSelection(ids[2]);
        key(PaletteKey::Kind::pageDown);
        EXPECT_EQ(view().selectedRowID, ids[3]);
    }
    Settings settings;
    settings.palette.rows = 2;
    engine->setSettings(settings);
    // With two rows a page, pageUp goes from ids[3] to ids[1], then stops at ids[0] instead of
    // wrapping.
    key(PaletteKey::Kind::pageUp);
    EXPECT_EQ(view().selectedRowID, ids[1]);
    key(PaletteKey::Kind::pageUp);
    EXPECT_EQ(view().selectedRowID, ids[0]);
}

TEST_F(PaletteSessionKeysTest, EscapePopsThenClearsWhenAskedThenCloses) {
    openWith("undo");
    key(PaletteKey::Kind::actions);
    EXPECT_EQ(inspect().mode().kind(), SessionMode::Kind::actions);
    // The first Escape pops the actions mode and keeps the query; the next one closes.
    key(PaletteKey::Kind::escape);
    EXPECT_EQ(inspect().mode().kind(), SessionMode::Kind::search);
    EXPECT_EQ(view().query, "undo");
    key(PaletteKey::Kind::escape);
    EXPECT_FALSE(session->isOpen());

    Settings settings;
    settings.palette.escClearsFirst = true;
    engine->setSettings(settings);
    openWith("undo");
    // With escClearsFirst the first Escape empties the query, and only the next one closes.
    key(PaletteKey::Kind::escape);
    EXPECT_TRUE(session->isOpen());
    EXPECT_EQ(view().query, "");
    key(PaletteKey::Kind::escape);
    EXPECT_FALSE(session->isOpen());
}

TEST_F(PaletteSessionKeysTest, CommandBackspaceClearsTheQueryAndIsSilentOnAnEmptyOne) {
    openWith("undo");
    const std::int64_t revision = view().queryRevision;
    key(PaletteKey::Kind::commandBackspace);
    EXPECT_EQ(view().query, "");
    EXPECT_EQ(view().queryRevision, revision + 1);
    // On an empty query it changes nothing and does not beep.
    key(PaletteKey::Kind::commandBackspace);
    EXPECT_EQ(view().queryRevision, revision + 1);
    EXPECT_EQ(beeps(), 0u);
    // A slot key outside the slot listings beeps.
    key(PaletteKey::Kind::commandB);
    EXPECT_EQ(beeps(), 1u);
    EXPECT_TRUE(engine->runs().empty());
}

TEST_F(PaletteSessionKeysTest, TabCompletesCategoriesAndUnfoldsFamilies) {
    openWith("/c ");
    ASSERT_TRUE(inspect().select("cat:Mixer"));
    // Tab on a category row completes the query to that category plus a space.
    key(PaletteKey::Kind::tab);
    EXPECT_EQ(view().query, "/c Mixer ");

    type("/c mi");
    key(PaletteKey::Kind::tab);  // the alphabetically first category the index matches
    EXPECT_EQ(view().query.rfind("/c M", 0), 0u);

    type("set level");
    ASSERT_TRUE(inspect().select("fam:Mixer/Set Level 1"));
    // Tab on a family row replaces it with its members and selects the first member.
    key(PaletteKey::Kind::tab);
    EXPECT_EQ(row("fam:Mixer/Set Level 1"), nullptr);
    EXPECT_EQ(view().selectedRowID, "cmd:Mixer/Set Level 1");
    EXPECT_NE(row("cmd:Mixer/Set Level 4"), nullptr);

    type("undo");
    // Undo has nothing to complete or unfold, so Tab beeps.
    key(PaletteKey::Kind::tab);
    EXPECT_EQ(beeps(), 1u);
}

// When a family unfolds, members already listed in its own section keep their places and are not
// repeated. The missing ones take the family's place in member order, and if none are missing the
// family row just goes. For example, {3, family, Undo} becomes {3, 1, 2, 4, Undo}. Members listed
// in another section do not count.
TEST_F(PaletteSessionKeysTest, TabPutsAFamilysMembersInItsPlaceWithoutRepeatingRowsOfTheSection) {
    const std::vector<ItemRef> members = {cmd("Mixer", "Set Level 1"), cmd("Mixer", "Set Level 2"),
                                          cmd("Mixer", "Set Level 3"), cmd("Mixer", "Set Level 4")};
    const auto member = [](int n) {
        const std::string name = "Set Level " + std::to_string(n);
        return RowModel{.id = "cmd:Mixer/" + name,
                        .kind = RowKind::item({.ref = cmd("Mixer", name), .title = name}),
                        .title = name};
    };
    const RowModel family{.id = "fam:Mixer/Set Level 1",
                          .kind = RowKind::item({.ref = members[0], .title = "Set Level", .familyMembers = members}),
                          .title = "Set Level"};
    const RowModel undo{.id = "cmd:Edit/Undo", .kind = RowKind::item({.ref = cmd("Edit", "Undo")}), .title = "Undo"};
    const struct {
        const char* name;
        std::vector<SectionModel> before;
        std::vector<std::vector<std::string>> after;  // row ids per section
    } cases[] = {
        {"some members listed already",
         {{.id = "results", .rows = {member(3), family, undo}}},
         {{"cmd:Mixer/Set Level 3", "cmd:Mixer/Set Level 1", "cmd:Mixer/Set Level 2", "cmd:Mixer/Set Level 4",
           "cmd:Edit/Undo"}}},
        {"every member listed already",
         {{.id = "results", .rows = {member(2), member(1), family, member(4), member(3)}}},
         {{"cmd:Mixer/Set Level 2", "cmd:Mixer/Set Level 1", "cmd:Mixer/Set Level 4", "cmd:Mixer/Set Level 3"}}},
        {"members in another section count only there",
         {{.id = "favorites", .rows = {member(1), member(2)}}, {.id = "results", .rows = {undo, family}}},
         {{"cmd:Mixer/Set Level 1", "cmd:Mixer/Set Level 2"},
          {"cmd:Edit/Undo", "cmd:Mixer/Set Level 1", "cmd:Mixer/Set Level 2", "cmd:Mixer/Set Level 3",
           "cmd:Mixer/Set Level 4"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openWith("set level");
        // The sections are set directly, so each case controls which members are listed where.
        inspect().setSections(c.before);
        ASSERT_TRUE(inspect().select(family.id));
        key(PaletteKey::Kind::tab);
        std::vector<std::vector<std::string>> after;
        for (const PaletteSection& section : view().sections) {
            after.emplace_back();
            for (const PaletteRow& r : section.rows) after.back().push_back(r.id);
        }
        EXPECT_EQ(after, c.after);
        // The first member is selected, also where it was listed before.
        EXPECT_EQ(view().selectedRowID, "cmd:Mixer/Set Level 1");
        EXPECT_EQ(beeps(), 0u);
        request(PaletteRequest::close());
    }
}

TEST_F(PaletteSessionKeysTest, TheStopAndSettingsKeysReachTheEngine) {
    openWith("undo");
    // Stop cancels the engine's sequences and leaves the palette open.
    key(PaletteKey::Kind::stop);
    EXPECT_EQ(engine->cancelledSequences(), 1);
    EXPECT_TRUE(session->isOpen());
    // Settings asks the engine to open the settings and closes the palette.
    key(PaletteKey::Kind::settings);
    EXPECT_FALSE(session->isOpen());
    EXPECT_THAT(engine->performedActions(), ElementsAre(AppAction::openSettings));
}

}  // namespace
}  // namespace vexmoor::testing
