/*
 * Checks how the palette session turns engine state into what the presenter shows: the subtitles,
 * details and shortcuts of rows, plug-in detail strings, footer key hints, slot-manager rows, the
 * header, placeholder and entry row of each input mode, the context bar with its progress line,
 * and what happens to a stale selection. Each test sets state on the test engine, then either
 * opens the palette with a query or pushes a mode frame through inspect() and renders. It then
 * reads the resulting view. A change made with engine->notify re-renders the open palette at once,
 * while a change made without it shows only after the next keystroke.
 */
#include "PaletteCore/Session/SessionText.hpp"
#include "SessionTestSupport.hpp"

#include <gmock/gmock.h>

namespace vexmoor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Style = FooterHint::Style;

class PaletteSessionRenderingTest : public SessionTest {
protected:
    // Keeps only the keys of each footer hint, in the order shown, so that tests can compare the
    // key order without the labels.
    std::vector<std::string> footerKeys() const {
        std::vector<std::string> keys;
        for (const FooterHint& hint : view().footer) keys.push_back(hint.keys);
        return keys;
    }
    // Searches the session's section models rather than the rendered view, and assumes that a row
    // with the id is an item row. If no row has the id, it records a failure and returns a default
    // ItemRow so the test can go on.
    ItemRow itemOf(const char* id) {
        for (const SectionModel& section : inspect().sections())
            for (const RowModel& r : section.rows)
                if (r.id == id) return *r.kind.itemRow();
        ADD_FAILURE() << id;
        return {};
    }
};

TEST_F(PaletteSessionRenderingTest, ItemRowsShowTheirSubtitlesDetailsAndShortcuts) {
    // The Undo subtitle joins the category and the menu path given here with " · ", and joins the
    // path's parts with " › ".
    engine->setMenuPaths({{{"Edit", "Undo"}, {"Edit", "History", "Undo"}}});
    // Marking the plug-in as a favourite is what makes isFavorite true on its row below.
    engine->setLibrary({.favorites = {ItemRef::plugin("UIDDELAY")}});
    openWith("undo");
    EXPECT_EQ(row("cmd:Edit/Undo")->subtitle, "Edit · Edit › History › Undo");
    EXPECT_EQ(row("cmd:Edit/Undo")->shortcut, "⌘Z");
    type("redo");
    EXPECT_EQ(row("cmd:Edit/Redo")->shortcut, "⇧⌘Z +1");
    type("delay pro");
    const PaletteRow* delay = row("plg:UIDDELAY");
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->subtitle, "Effect");
    // The detail is vendor, sub-category and format, joined with " · ".
    EXPECT_EQ(delay->detail, "V · Delay · VST3");
    EXPECT_TRUE(delay->isFavorite);
    type("synth");
    EXPECT_EQ(row("plg:UIDSYNTH")->subtitle, "Instrument");
    EXPECT_EQ(row("plg:UIDSYNTH")->detail, "W · Synth · VST2");

    // A default Settings with both display switches turned off, applied below through a settings
    // notice.
    Settings settings;
    settings.palette.showShortcuts = false;
    settings.palette.showMenuPaths = false;
    engine->setSettings(settings);
    engine->notify(EngineChange::settings());
    // The notice alone re-renders the open "synth" rows, with no typing needed.
    EXPECT_EQ(row("plg:UIDSYNTH")->shortcut, std::nullopt);
    type("undo");
    // Without menu paths the subtitle keeps only the category.
    EXPECT_EQ(row("cmd:Edit/Undo")->subtitle, "Edit");
    EXPECT_EQ(row("cmd:Edit/Undo")->shortcut, std::nullopt);
}

// "Fx" is dropped when "Delay" remains and kept when it is alone. "instrument" is dropped, and the
// two remaining sub-categories are joined with "/". An empty vendor with no categories leaves only
// the format. pluginDetail is static, so no session state is involved.
TEST_F(PaletteSessionRenderingTest, PlugInDetailsLeaveOutTheGenericSubCategoriesUnlessNothingElseIsLeft) {
    const struct {
        Plugin plugin;
        std::string detail;
    } rows[] = {
        {Plugin::make("A", "A", "V", {"Fx", "Delay"}, PluginFormat::vst3), "V · Delay · VST3"},
        {Plugin::make("A", "A", "V", {"Fx"}, PluginFormat::vst3), "V · Fx · VST3"},
        {Plugin::make("A", "A", "V", {"instrument", "Synth", "Sampler"}, PluginFormat::vst2), "V · Synth/Sampler · VST2"},
        {Plugin::make("A", "A", "", {}, PluginFormat::vst3), "VST3"},
    };
    for (const auto& r : rows) EXPECT_EQ(PaletteSession::pluginDetail(r.plugin), r.detail);
}

// The detail of a macro counts its steps and the detail of a chain counts its uids. The subtitle
// names the kind of item.
TEST_F(PaletteSessionRenderingTest, MacrosChainsAndProcessCommandsTakeTheirDetailsFromTheEngine) {
    const UUID macroID = UUID::random();
    const UUID chainID = UUID::random();
    engine->setMacros({UserMacro{.id = macroID, .name = "Bounce It", .steps = {MacroStep::slot(SlotAction::clear, 1), MacroStep::slot(SlotAction::clear, 2)}}});
    engine->setChains({PluginChain{.id = chainID, .name = "Vocal Chain", .uids = {"A", "B", "C"}}});
    openWith("bounce it");
    // The failure message prints every row id, so a missing row can be diagnosed.
    ASSERT_NE(row(ItemRef::macro(macroID).storageKey()), nullptr) << ::testing::PrintToString(rowIDs());
    EXPECT_EQ(row(ItemRef::macro(macroID).storageKey())->detail, "2 steps");
    EXPECT_EQ(row(ItemRef::macro(macroID).storageKey())->subtitle, "Macro");
    type("vocal chain");
    ASSERT_NE(row(ItemRef::chain(chainID).storageKey()), nullptr) << ::testing::PrintToString(rowIDs());
    EXPECT_EQ(row(ItemRef::chain(chainID).storageKey())->detail, "3 plug-ins");
    EXPECT_EQ(row(ItemRef::chain(chainID).storageKey())->subtitle, "Chain");
    // One of each takes the singular.
    engine->setMacros(
        {UserMacro{.id = macroID, .name = "Bounce It", .steps = {MacroStep::slot(SlotAction::clear, 1)}}});
    // A single uid and a single step should give the singular forms "1 plug-in" and "1 step".
    engine->setChains({PluginChain{.id = chainID, .name = "Vocal Chain", .uids = {"A"}}});
    // No notice is sent here; typing re-renders with the macros and chains as the engine now holds
    // them.
    type("bounce it");
    ASSERT_NE(row(ItemRef::macro(macroID).storageKey()), nullptr) << ::testing::PrintToString(rowIDs());
    EXPECT_EQ(row(ItemRef::macro(macroID).storageKey())->detail, "1 step");
    type("vocal chain");
    ASSERT_NE(row(ItemRef::chain(chainID).storageKey()), nullptr) << ::testing::PrintToString(rowIDs());
    EXPECT_EQ(row(ItemRef::chain(chainID).storageKey())->detail, "1 plug-in");
    type("/settings ");
    ASSERT_NE(row("app:openSettings"), nullptr) << ::testing::PrintToString(rowIDs());
    // An app command takes the app's name as its subtitle.
    EXPECT_EQ(row("app:openSettings")->subtitle, "Vexmoor");
}

TEST_F(PaletteSessionRenderingTest, TheFooterListsTheSelectedRowsKeysInOrder) {
    ContextSnapshot context = frontmost();
    // Slot 1 is occupied and slots 2 to 16 are reported empty. Insertion therefore targets slot 2,
    // as the label checked below shows.
    context.slots = {{.index = 1, .pluginName = "Delay Pro", .vendor = "V", .uid = "UIDDELAY"}};
    for (std::int64_t i = 2; i <= 16; ++i) context.slots.push_back({.index = i});
    engine->setContext(context);
    openWith("reverb");
    // An effect: insert, choose a slot, the actions panel.
    EXPECT_THAT(footerKeys(), ElementsAre("Enter", "Alt+Enter", "Ctrl+K"));
    EXPECT_EQ(view().footer[0].label, "Insert into Bass · slot 2");

    Settings settings;
    // With firstGap as the target and only one insert slot, the single slot is already taken.
    // Enter becomes a disabled hint that gives the reason, and Alt+Enter still offers to choose a
    // slot.
    settings.plugins.defaultTarget = Settings::PluginTarget::firstGap;
    engine->setSettings(settings);
    engine->setInsertSlotCount(1);
    engine->notify(EngineChange::settings());
    ASSERT_FALSE(view().footer.empty());
    EXPECT_EQ(view().footer[0], (FooterHint{"Enter", "No free slot on Bass", Style::disabled}));
    EXPECT_EQ(view().footer[1].keys, "Alt+Enter");
    EXPECT_EQ(view().footer[1].label, "Choose slot");
}

// With no track in the context, the pushed slot-3 search cannot insert. Its Enter hint carries
// only the reason, in the disabled style, followed by Esc to go back.
TEST_F(PaletteSessionRenderingTest, ADisabledRowShowsOnlyItsReasonAndTheWayBack) {
    ContextSnapshot noTrack = frontmost();
    noTrack.track.reset();
    engine->setContext(noTrack);
    openWith();
    inspect().push(SessionMode::search(QueryFlavor::slot(3)), "delay");
    inspect().render();
    EXPECT_EQ(view().footer, (std::vector<FooterHint>{{"Enter", "No track selected", Style::disabled},
                                                      {"Esc", "Back", Style::normal}}));
    type("zzz");
    // A message row has no keys; outside the plain search only the way back.
    EXPECT_EQ(footerKeys(), std::vector<std::string>{"Esc"});
    // Popping the slot frame returns to the root search, where no Esc hint is shown.
    inspect().popFrame();
    type("zzz");
    EXPECT_THAT(view().footer, IsEmpty());  // nothing selected, no "Esc" at the root
}

TEST_F(PaletteSessionRenderingTest, SlotRowsShowTheirPlugInsAndTheManagersKeys) {
    ContextSnapshot context = frontmost();
    // Slot 1 has a vendor and is bypassed and off. Slot 2 is empty. Slot 3 has no vendor, so it
    // has no subtitle. Slot 4 is not in the context, yet the manager still lists it, with no
    // detail.
    context.slots = {{.index = 1, .pluginName = "Delay Pro", .vendor = "V", .isBypassed = true, .isOn = false},
                     {.index = 2},
                     {.index = 3, .pluginName = "Reverb Hall", .vendor = ""}};
    engine->setContext(context);
    // The trailing space after "/s" switches the palette into the slot manager.
    openWith("/s ");
    settle();
    const PaletteRow* first = row("slot:1");
    EXPECT_EQ(first->icon, PaletteRow::Icon::slot);
    EXPECT_EQ(first->subtitle, "V · Bypassed · Off");
    EXPECT_EQ(first->detail, "Delay Pro");
    EXPECT_EQ(row("slot:2")->detail, "Empty");
    EXPECT_EQ(row("slot:2")->icon, PaletteRow::Icon::emptySlot);
    EXPECT_EQ(row("slot:3")->subtitle, std::nullopt);
    EXPECT_EQ(row("slot:4")->detail, std::nullopt);  // never reported
    EXPECT_EQ(view().mode, PaletteMode::slotManager());
    EXPECT_EQ(view().placeholder, "Filter slots by number or name");

    EXPECT_EQ(view().selectedRowID, "slot:1");
    EXPECT_THAT(footerKeys(), ::testing::IsSupersetOf({"Ctrl+B", "Ctrl+E", "Ctrl+Backspace", "Ctrl+K", "Esc"}));
    const auto keys = footerKeys();
    // The position of a key in the footer; a key that is absent gives keys.size(), so the
    // comparisons below would then fail.
    const auto at = [&](const char* key) { return std::find(keys.begin(), keys.end(), key) - keys.begin(); };
    EXPECT_LT(at("Ctrl+B"), at("Ctrl+E"));
    EXPECT_LT(at("Ctrl+E"), at("Ctrl+Backspace"));
    EXPECT_LT(at("Ctrl+Backspace"), at("Ctrl+K"));
    EXPECT_LT(at("Ctrl+K"), at("Esc"));

    // Selecting the empty slot 2 removes the bypass and clear keys, which need a plug-in in the
    // slot.
    input(PaletteInput::rowClicked("slot:2"));
    for (const std::string& key : footerKeys()) {
        EXPECT_NE(key, "Ctrl+B");
        EXPECT_NE(key, "Ctrl+Backspace");
    }
}

TEST_F(PaletteSessionRenderingTest, SlotCommandRowsAreTitledWithTheSlotsPlugIn) {
    ContextSnapshot context = frontmost();
    context.slots = {{.index = 4, .pluginName = "Delay Pro", .vendor = "V", .uid = "UIDDELAY"}};
    engine->setContext(context);
    openWith("/b4 ");
    // The bypass title names the plug-in found in slot 4 of the context.
    EXPECT_EQ(row("slotcmd:toggleBypass:4")->title, "Bypass slot 4 (Delay Pro)");
    EXPECT_EQ(row("slotcmd:toggleBypass:4")->detail, "Delay Pro");
    type("/x5 ");
    // Slot 5 is absent from the context, so its title has no plug-in name and its row has no
    // detail.
    EXPECT_EQ(row("slotcmd:clear:5")->title, "Clear slot 5");
    EXPECT_EQ(row("slotcmd:clear:5")->detail, std::nullopt);
    type("/p4 clear");
    // The "/p4" form with a word gives a row with its own id scheme, titled in the same way.
    EXPECT_EQ(row("clear:4")->title, "Clear slot 4 (Delay Pro)");
}

TEST_F(PaletteSessionRenderingTest, ModesGiveTheirHeaderPlaceholderAndEntryTitle) {
    openWith("undo");
    const ItemRow undo = itemOf("cmd:Edit/Undo");
    const struct {
        const char* name;
        SessionMode mode;
        const char* query;
        PaletteMode header;
        const char* placeholder;
        const char* entry;
    } rows[] = {
        {"times, empty", SessionMode::input(InputPurpose::times(undo)), "", PaletteMode::naming("Run Undo how many times?"),
         "Number of times", "Run Undo how many times?"},
        {"times, 5", SessionMode::input(InputPurpose::times(undo)), " 5", PaletteMode::naming("Run Undo how many times?"),
         "Number of times", "Run Undo 5 times"},
        {"times, 1", SessionMode::input(InputPurpose::times(undo)), "1",
         PaletteMode::naming("Run Undo how many times?"), "Number of times", "Run Undo 1 time"},
        {"times, 0", SessionMode::input(InputPurpose::times(undo)), "0", PaletteMode::naming("Run Undo how many times?"),
         "Number of times", "Run Undo how many times?"},
        {"alias, empty", SessionMode::input(InputPurpose::alias(undo)), "", PaletteMode::naming("New alias for Undo"),
         "Alias", "New alias for Undo"},
        {"alias", SessionMode::input(InputPurpose::alias(undo)), "back ", PaletteMode::naming("New alias for Undo"),
         "Alias", "back"},
        {"naming, empty", SessionMode::naming(), "", PaletteMode::naming("Name the macro"), "Macro name",
         "Name the macro"},
        {"naming", SessionMode::naming(), "Mix", PaletteMode::naming("Name the macro"), "Macro name", "Mix"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        inspect().push(r.mode, r.query);
        inspect().render();
        EXPECT_EQ(view().mode, r.header);
        EXPECT_EQ(view().placeholder, r.placeholder);
        ASSERT_EQ(rowIDs(), std::vector<std::string>{"entry"});
        EXPECT_EQ(view().rows()[0].title, r.entry);
        inspect().popFrame();
    }
    // While steps are being recorded, the naming entry row counts them in its subtitle and uses
    // the macro icon.
    engine->setRecordingSteps(std::vector<MacroStep>(3, MacroStep::slot(SlotAction::clear, 1)));
    inspect().push(SessionMode::naming(), "");
    inspect().render();
    EXPECT_EQ(view().rows()[0].subtitle, "3 steps recorded");
    EXPECT_EQ(view().rows()[0].icon, PaletteRow::Icon::userMacro);
    inspect().popFrame();
    engine->setRecordingSteps(std::vector<MacroStep>(1, MacroStep::slot(SlotAction::clear, 1)));
    inspect().push(SessionMode::naming(), "");
    inspect().render();
    EXPECT_EQ(view().rows()[0].subtitle, "1 step recorded");
}

TEST_F(PaletteSessionRenderingTest, TheContextBarAndProgressFollowTheEngine) {
    ContextSnapshot context = frontmost();
    // The track's colour and the recording state of the transport should pass straight into the
    // context bar.
    context.track->color = RGBA{1, 0, 0, 1};
    context.transport = TransportState{.isRecording = true};
    engine->setContext(context);
    // The progress line joins the sequence title, step/total and the stop key: step 2 of 5 gives
    // "2/5".
    engine->setSequence(SequenceProgress{.title = "Macro A", .step = 2, .total = 5});
    openWith();
    const ContextBar& bar = view().contextBar;
    EXPECT_EQ(bar.trackName, "Bass");
    EXPECT_EQ(bar.trackColor, (RGBA{1, 0, 0, 1}));
    EXPECT_FALSE(bar.trackUncertain);
    EXPECT_EQ(bar.selection, SessionText::selection(SelectionKind::audio));
    EXPECT_EQ(bar.window, SessionText::window(WindowKind::project));
    EXPECT_TRUE(bar.isCubaseRecording);
    EXPECT_FALSE(bar.isRecordingMacro);
    EXPECT_EQ(view().progress, "Macro A · 2/5 · Ctrl+. Stop");

    // An unsettled context marks the track as uncertain. An empty list of recording steps still
    // counts as recording a macro, because only a missing list means not recording. Clearing the
    // sequence removes the progress line.
    context.settled = false;
    context.isCubaseFrontmost = true;
    engine->setContext(context);
    engine->setSequence(std::nullopt);
    engine->setRecordingSteps(std::vector<MacroStep>{});
    engine->notify(EngineChange::context());
    EXPECT_TRUE(view().contextBar.trackUncertain);
    EXPECT_TRUE(view().contextBar.isRecordingMacro);
    EXPECT_EQ(view().progress, std::nullopt);
}

TEST_F(PaletteSessionRenderingTest, AStaleSelectionFallsBackToTheFirstRow) {
    openWith("e");
    // A selected id that matches no row is replaced by the first row, both in the view and in the
    // session itself.
    inspect().setSelection("gone");
    inspect().render();
    EXPECT_EQ(view().selectedRowID, rowIDs().front());
    EXPECT_EQ(inspect().selectedRowID(), rowIDs().front());  // written back
}

}  // namespace
}  // namespace vexmoor::testing
