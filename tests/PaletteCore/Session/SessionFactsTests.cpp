/*
 * Tests SessionFacts::make, which folds a live context snapshot, an opening snapshot, the preview
 * engine's state and a catalog lookup into one value of facts. The fixture keeps a PreviewEngine
 * and a CatalogLookup as members, so each test can set engine status, settings, chains or catalog
 * before calling make. The checks cover the track gate's ordered reasons, which track kinds count
 * as instrument tracks, the slot viewer gate, and the usage context taken from the opening
 * snapshot. They also cover how CatalogLookup treats duplicate keys and process-plugin uids.
 */
#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "PaletteCore/Session/SessionFacts.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vexmoor {
namespace {

// Builds a track named Bass with uid T1; passing nullopt gives a track without a uid.
TrackInfo track(TrackKind kind, std::optional<std::string> uid = "T1") {
    return {.uid = std::move(uid), .name = "Bass", .kind = kind};
}

ContextSnapshot settledOn(TrackInfo info) { return {.settled = true, .track = std::move(info)}; }

class SessionFactsTest : public ::testing::Test {
protected:
    // The opening snapshot defaults to empty, so tests that ignore the usage context pass only the
    // live one.
    SessionFacts make(const ContextSnapshot& live, const ContextSnapshot& opening = {}) {
        return SessionFacts::make(live, opening, engine, lookup);
    }

    PreviewEngine engine;
    CatalogLookup lookup;
};

// Reasons come in order: no track, then a track still unsettled, then no audio inserts. A missing
// uid gets the same reason as the kinds without inserts. Audio, group and instrument tracks pass
// the gate.
TEST_F(SessionFactsTest, TheTrackGateTakesTheFirstReasonThatApplies) {
    ContextSnapshot unsettledMIDI{.settled = false, .track = track(TrackKind::midi, std::nullopt)};
    const struct {
        const char* name;
        ContextSnapshot live;
        std::optional<std::string> reason;
    } rows[] = {
        {"no track, not settled", {.settled = false}, "No track selected"},
        {"no track", {.settled = true}, "No track selected"},
        {"a track not confirmed yet", unsettledMIDI, "Waiting for Cubase to confirm the track"},
        {"a track without uid", settledOn(track(TrackKind::audio, std::nullopt)), "This track has no audio inserts"},
        {"a MIDI track", settledOn(track(TrackKind::midi)), "This track has no audio inserts"},
        {"a folder track", settledOn(track(TrackKind::folder)), "This track has no audio inserts"},
        {"a VCA track", settledOn(track(TrackKind::vca)), "This track has no audio inserts"},
        {"an audio track", settledOn(track(TrackKind::audio)), std::nullopt},
        {"a group track", settledOn(track(TrackKind::group)), std::nullopt},
        {"an instrument track", settledOn(track(TrackKind::instrument)), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(make(row.live).trackGateReason, row.reason);
    }
    // A track counts as uncertain only when it is present but unsettled; an unsettled snapshot
    // with no track is not.
    EXPECT_TRUE(SessionFacts::isTrackUncertain(unsettledMIDI));
    EXPECT_FALSE(SessionFacts::isTrackUncertain({.settled = false}));
}

// Instrument, sampler and drum tracks count whether settled or not. Audio, MIDI and unknown tracks
// do not, nor does a snapshot with no track.
TEST_F(SessionFactsTest, InstrumentTracksAreThoseThatTakeAnInstrument) {
    for (TrackKind kind : {TrackKind::instrument, TrackKind::sampler, TrackKind::drum}) {
        SCOPED_TRACE(std::string(toString(kind)));
        EXPECT_TRUE(make(settledOn(track(kind))).isInstrumentTrack);
        EXPECT_TRUE(make({.settled = false, .track = track(kind)}).isInstrumentTrack);  // settled or not
    }
    for (TrackKind kind : {TrackKind::audio, TrackKind::midi, TrackKind::unknown}) {
        SCOPED_TRACE(std::string(toString(kind)));
        EXPECT_FALSE(make(settledOn(track(kind))).isInstrumentTrack);
    }
    EXPECT_FALSE(make({}).isInstrumentTrack);
}

// With no script status there is no gate. Once a script is loaded, the gate holds until its
// features include slotViewers.
TEST_F(SessionFactsTest, SlotCommandsWaitForSlotViewersOnlyWhenTheScriptIsKnown) {
    EXPECT_EQ(make({}).slotViewerGateReason, std::nullopt);
    engine.setStatus({.script = {.loaded = ScriptHello{.features = {"pluginManager"}}}});
    EXPECT_EQ(make({}).slotViewerGateReason, "Needs a script with slot viewers");
    engine.setStatus({.script = {.loaded = ScriptHello{.features = {"pluginManager", "slotViewers"}}}});
    EXPECT_EQ(make({}).slotViewerGateReason, std::nullopt);
}

// The usage context takes selection, window and track kind from the opening snapshot, while the
// audio selection and the track name come from the live one.
TEST_F(SessionFactsTest, TheUsageBucketComesFromTheOpeningContext) {
    const ContextSnapshot live{.settled = true,
                               .track = track(TrackKind::audio),
                               .selection = SelectionKind::audio,
                               .window = WindowKind::mixConsole};
    ContextSnapshot opening{.settled = true,
                            .track = track(TrackKind::drum),
                            .selection = SelectionKind::midi,
                            .window = WindowKind::keyEditor};
    SessionFacts facts = make(live, opening);
    EXPECT_EQ(
        facts.usageContext,
        (UsageContext{.selection = SelectionKind::midi, .window = WindowKind::keyEditor, .track = TrackKind::drum}));
    EXPECT_TRUE(facts.hasAudioSelection);  // the live selection
    EXPECT_EQ(facts.trackName, "Bass");

    // An unsettled opening snapshot, or one without a track, gives an unknown track kind in the
    // usage context.
    opening.settled = false;
    EXPECT_EQ(make(live, opening).usageContext.track, TrackKind::unknown);
    opening = {.settled = true, .selection = SelectionKind::midi};
    EXPECT_EQ(make(live, opening).usageContext.track, TrackKind::unknown);
}

// The layout is built from the live slots and the engine's count of 4 insert slots. An empty list
// of recording steps still counts as recording. Both chains share one id, so the map keeps a
// single entry.
TEST_F(SessionFactsTest, EngineStateFillsTheRest) {
    engine.setInsertSlotCount(4);
    engine.setRecordingSteps(std::vector<MacroStep>{});
    Settings settings;
    settings.plugins.defaultTarget = Settings::PluginTarget::firstGap;
    engine.setSettings(settings);
    const UUID id = UUID::random();
    engine.setChains({{.id = id, .name = "Old", .uids = {"A"}}, {.id = id, .name = "New", .uids = {"B", "C"}}});
    // A Process Plug-in command with path fx1 is what supplies processPluginUIDs here.
    lookup = CatalogLookup(Catalog{.commands = {Command::make(1, {"Process Plug-in", "fx1"}, "FX", {})}});

    const ContextSnapshot live{
        .settled = true, .track = track(TrackKind::audio), .slots = {{.index = 2, .pluginName = "EQ"}}};
    const SessionFacts facts = make(live);
    EXPECT_EQ(facts.layout, SlotLayout(live.slots, 4));
    EXPECT_TRUE(facts.isRecordingMacro);
    EXPECT_EQ(facts.defaultTarget, Settings::PluginTarget::firstGap);
    ASSERT_EQ(facts.chains.size(), 1u);
    EXPECT_EQ(facts.chains.at(ItemRef::chain(id)).name, "New");    // a later chain with the id wins
    EXPECT_EQ(facts.processPluginUIDs, lookup.processPluginUIDs);  // shared, not copied
    // Without a track, the name is empty rather than absent.
    EXPECT_EQ(make({}).trackName, "");
}

// The lookup stores the command's ab12 as AB12. canProcessAudio matches either case, only for
// plugin refs and only with audio selected. It is false when the facts carry no uid set at all.
TEST(SessionFacts, ProcessingNeedsSelectedAudioAndAProcessCommandForTheUid) {
    CatalogLookup lookup(Catalog{.commands = {Command::make(1, {"Process Plug-in", "ab12"}, "Comp", {})}});
    ASSERT_EQ(lookup.processPluginUIDs->count("AB12"), 1u);
    SessionFacts facts{.hasAudioSelection = true, .processPluginUIDs = lookup.processPluginUIDs};
    EXPECT_TRUE(facts.canProcessAudio(ItemRef::plugin("ab12")));
    EXPECT_TRUE(facts.canProcessAudio(ItemRef::plugin("AB12")));
    EXPECT_FALSE(facts.canProcessAudio(ItemRef::plugin("CD34")));
    EXPECT_FALSE(facts.canProcessAudio(ItemRef::command("Process Plug-in", "ab12")));
    facts.hasAudioSelection = false;
    EXPECT_FALSE(facts.canProcessAudio(ItemRef::plugin("ab12")));
    EXPECT_FALSE(SessionFacts{.hasAudioSelection = true}.canProcessAudio(ItemRef::plugin("ab12")));  // no set at all
}

// Both maps keep the first of any duplicates. Plugin uids keep their case, so ab and AB are two
// keys. A default lookup still holds a non-null, empty set of process uids.
TEST(CatalogLookup, TheFirstOfCommandsOrPluginsSharingAKeyWins) {
    const Catalog catalog{
        .commands = {Command::make(1, {"Edit", "Undo"}, "Undo", {}), Command::make(2, {"Edit", "Undo"}, "Undo 2", {})},
        .plugins = {Plugin{.uid = "ab", .name = "First"}, Plugin{.uid = "ab", .name = "Second"},
                    Plugin{.uid = "AB", .name = "Upper"}},
    };
    const CatalogLookup lookup(catalog);
    EXPECT_EQ(lookup.commands.at({"Edit", "Undo"}).id, 1);
    EXPECT_EQ(lookup.plugins.size(), 2u);  // uids as given, no change of case
    EXPECT_EQ(lookup.plugins.at("ab").name, "First");
    EXPECT_TRUE(CatalogLookup().processPluginUIDs->empty());
}

}  // namespace
}  // namespace vexmoor
