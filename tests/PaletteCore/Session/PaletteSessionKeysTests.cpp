#include "SessionTestSupport.hpp"

#include <gmock/gmock.h>

namespace vexmoor::testing {
namespace {

using ::testing::ElementsAre;

class PaletteSessionKeysTest : public SessionTest {
protected:
    void key(PaletteKey k) { input(PaletteInput::key(k)); }
    void key(PaletteKey::Kind k) { key(PaletteKey::of(k)); }
    std::size_t beeps() const {
        return static_cast<std::size_t>(std::count(presenter->effects.begin(), presenter->effects.end(),
                                                   PaletteEffect::beep()));
    }
};

TEST_F(PaletteSessionKeysTest, ReturnPicksTheRowsKeyBehaviourByTheExactModifiers) {
    const struct {
        std::int64_t modifiers;
        std::string query;
        std::string rowID;
        bool runs;
        bool staysOpen;
        std::optional<SessionMode::Kind> mode;  // after the key, while open
    } cases[] = {
        {0, "undo", "cmd:Edit/Undo", true, false, std::nullopt},
        {8, "undo", "cmd:Edit/Undo", true, true, SessionMode::Kind::search},
        {2, "delay", "plg:UIDDELAY", false, true, SessionMode::Kind::slotPicker},
        {2, "undo", "cmd:Edit/Undo", false, true, SessionMode::Kind::search},  // no option behaviour: beep
        {1, "undo", "cmd:Edit/Undo", false, true, SessionMode::Kind::search},
        {10, "undo", "cmd:Edit/Undo", false, true, SessionMode::Kind::search},
        {12, "undo", "cmd:Edit/Undo", false, true, SessionMode::Kind::search},
        {16, "undo", "cmd:Edit/Undo", false, true, SessionMode::Kind::search},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.modifiers) + " " + c.query);
        openWith(c.query);
        ASSERT_TRUE(inspect().select(c.rowID));
        const std::size_t runsBefore = engine->runs().size();
        const std::size_t beepsBefore = beeps();
        key(PaletteKey::enter({c.modifiers}));
        settle();
        EXPECT_EQ(engine->runs().size(), runsBefore + (c.runs ? 1 : 0));
        EXPECT_EQ(session->isOpen(), c.staysOpen);
        const bool beeped = !c.runs && c.mode == SessionMode::Kind::search;
        EXPECT_EQ(beeps(), beepsBefore + (beeped ? 1 : 0));
        if (c.mode) {
            EXPECT_EQ(inspect().mode().kind(), *c.mode);
        }
        if (c.runs) {
            EXPECT_EQ(engine->runs().back().ref, cmd("Edit", "Undo"));
        }
        request(PaletteRequest::close());
    }
}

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
            now += pause;
            key(PaletteKey::digit(digit));
        }
        EXPECT_EQ(view().selectedRowID, c.selected);
        request(PaletteRequest::close());
        now += 10s;
    }
    // No slot 0 row for an effect: a beep, and the digit still starts the next number.
    openWith();
    inspect().enterSlotPicker({delay});
    const std::size_t beepsBefore = beeps();
    key(PaletteKey::digit(0));
    EXPECT_EQ(beeps(), beepsBefore + 1);
    now += 100ms;
    key(PaletteKey::digit(4));
    EXPECT_EQ(view().selectedRowID, "slot:4");
}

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
        if (c.mode.kind() != SessionMode::Kind::search) inspect().push(c.mode, "");
        type(c.query);
        const std::int64_t revision = view().queryRevision;
        key(PaletteKey::digit(3));
        EXPECT_EQ(view().query, c.after);
        EXPECT_EQ(view().queryRevision, revision + 1);
        request(PaletteRequest::close());
    }
}

TEST_F(PaletteSessionKeysTest, CommandNumbersCountTheListBelowTheConnectionWarning) {
    EngineStatus status;
    status.connection = ConnectionState::waitingForScript;
    engine->setStatus(status);
    openWith("undo");
    ASSERT_EQ(rowIDs().front(), "warn:waitingForScript");
    const std::string first = rowIDs()[1];
    key(PaletteKey::commandNumber(1));
    settle();
    EXPECT_FALSE(session->isOpen());
    ASSERT_EQ(engine->runs().size(), 1u);
    EXPECT_EQ(engine->runs()[0].ref.storageKey(), first);

    openWith("undo");
    key(PaletteKey::commandNumber(99));
    key(PaletteKey::commandNumber(0));
    EXPECT_EQ(beeps(), 2u);
    EXPECT_TRUE(session->isOpen());
}

TEST_F(PaletteSessionKeysTest, ArrowsWrapAndPagesMoveByTheVisibleRowsAtLeastOne) {
    openWith("/c ");
    const std::vector<std::string> ids = rowIDs();
    ASSERT_EQ(ids.size(), 5u);
    inspect().setSelection(ids[0]);
    key(PaletteKey::Kind::up);
    EXPECT_EQ(view().selectedRowID, ids[4]);
    key(PaletteKey::Kind::down);
    EXPECT_EQ(view().selectedRowID, ids[0]);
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
    key(PaletteKey::Kind::pageUp);
    EXPECT_EQ(view().selectedRowID, ids[1]);
    key(PaletteKey::Kind::pageUp);
    EXPECT_EQ(view().selectedRowID, ids[0]);
}

TEST_F(PaletteSessionKeysTest, EscapePopsThenClearsWhenAskedThenCloses) {
    openWith("undo");
    key(PaletteKey::Kind::actions);
    EXPECT_EQ(inspect().mode().kind(), SessionMode::Kind::actions);
    key(PaletteKey::Kind::escape);
    EXPECT_EQ(inspect().mode().kind(), SessionMode::Kind::search);
    EXPECT_EQ(view().query, "undo");
    key(PaletteKey::Kind::escape);
    EXPECT_FALSE(session->isOpen());

    Settings settings;
    settings.palette.escClearsFirst = true;
    engine->setSettings(settings);
    openWith("undo");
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
    key(PaletteKey::Kind::tab);
    EXPECT_EQ(view().query, "/c Mixer ");

    type("/c mi");
    key(PaletteKey::Kind::tab);  // the alphabetically first category the index matches
    EXPECT_EQ(view().query.rfind("/c M", 0), 0u);

    type("set level");
    ASSERT_TRUE(inspect().select("fam:Mixer/Set Level 1"));
    key(PaletteKey::Kind::tab);
    EXPECT_EQ(row("fam:Mixer/Set Level 1"), nullptr);
    EXPECT_EQ(view().selectedRowID, "cmd:Mixer/Set Level 1");
    EXPECT_NE(row("cmd:Mixer/Set Level 4"), nullptr);

    type("undo");
    key(PaletteKey::Kind::tab);
    EXPECT_EQ(beeps(), 1u);
}

TEST_F(PaletteSessionKeysTest, TheStopAndSettingsKeysReachTheEngine) {
    openWith("undo");
    key(PaletteKey::Kind::stop);
    EXPECT_EQ(engine->cancelledSequences(), 1);
    EXPECT_TRUE(session->isOpen());
    key(PaletteKey::Kind::settings);
    EXPECT_FALSE(session->isOpen());
    EXPECT_THAT(engine->performedActions(), ElementsAre(AppAction::openSettings));
}

}  // namespace
}  // namespace vexmoor::testing
