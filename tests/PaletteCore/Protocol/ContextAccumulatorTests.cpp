#include "PaletteCore/Protocol/ContextAccumulator.hpp"
#include "ProtocolTestSupport.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using Update = ScriptMessage::ContextUpdate;
using SlotList = ScriptMessage::SlotList;
using Fields = Update::SlotStateFields;

using test::tag;

// Epoch 1 with a track, a transport, two occupied slots, and slot 5's
// bypass waiting for the slot to be listed.
class ContextAccumulatorTest : public testing::Test {
protected:
    void SetUp() override {
        accumulator = ContextAccumulator();
        accumulator.apply(Update{
            .isFull = true,
            .epoch = 1,
            .settled = true,
            .track = Update::Track{.uid = "t1", .name = "Bass", .type = "Synth"},
            .transport = Update::Transport{.play = false, .metronome = true},
            .slotStates = std::vector<Fields>{{.index = 3, .name = "Comp", .vendor = "W"},
                                              {.index = 1, .name = "EQ", .vendor = "V", .bypass = false}},
        });
        accumulator.apply(SlotList{.tag = tag(2),
                                   .epoch = 1,
                                   .slots = {{.index = 1, .name = "EQ", .uid = "U1"}, {.index = 3, .name = "Comp"}}});
        accumulator.apply(
            Update{.epoch = 1, .settled = true, .slotStates = std::vector<Fields>{{.index = 5, .bypass = true}}});
    }

    const ContextSnapshot& snapshot() const { return accumulator.snapshot; }
    std::vector<std::int64_t> slotIndexes() const {
        std::vector<std::int64_t> out;
        for (const auto& s : snapshot().slots) out.push_back(s.index);
        return out;
    }
    // Whether slot 5's waiting bypass is still there: listing slot 5 shows it.
    bool slot5BypassWaits() {
        ContextAccumulator copy = accumulator;
        copy.apply(SlotList{.tag = tag(1), .slots = {{.index = 5, .name = "X"}}});
        return copy.snapshot.slots.at(0).isBypassed == true;
    }

    ContextAccumulator accumulator;
};

TEST_F(ContextAccumulatorTest, StartingPoint) {
    ASSERT_TRUE(snapshot().track);
    EXPECT_EQ(snapshot().track->kind, TrackKind::instrument);
    EXPECT_EQ(snapshot().transport, (TransportState{.isMetronomeOn = true}));
    EXPECT_EQ(slotIndexes(), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(snapshot().slots[0].vendor, "V");
    EXPECT_EQ(snapshot().slots[0].uid, "U1");
    EXPECT_TRUE(slot5BypassWaits());
}

TEST_F(ContextAccumulatorTest, WhatAnUpdateClears) {
    struct Row {
        std::string name;
        std::int64_t epoch;
        bool isFull;
        std::optional<ScriptTag> tag;
        bool keepsTrack, keepsSlots;
    };
    const Row rows[] = {
        {"new epoch, partial", 2, false, std::nullopt, false, false},
        {"new epoch, tagged full", 2, true, tag(4), false, false},
        {"same epoch, full without tag", 1, true, std::nullopt, false, false},
        {"same epoch, full with tag", 1, true, tag(4), false, true},
        {"same epoch, partial", 1, false, std::nullopt, true, true},
        {"same epoch, partial with tag", 1, false, tag(4), true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        EXPECT_EQ(accumulator.apply(ScriptMessage::context(
                      {.tag = row.tag, .isFull = row.isFull, .epoch = row.epoch, .settled = false})),
                  true);
        EXPECT_EQ(snapshot().epoch, row.epoch);
        EXPECT_FALSE(snapshot().settled);
        EXPECT_EQ(snapshot().track.has_value(), row.keepsTrack);
        EXPECT_EQ(snapshot().transport.has_value(), row.keepsTrack);
        EXPECT_EQ(snapshot().slots.size(), row.keepsSlots ? 2u : 0u);
        EXPECT_EQ(slot5BypassWaits(), row.keepsSlots);
    }
}

TEST_F(ContextAccumulatorTest, PartialTrackStateKeepsTheRest) {
    EXPECT_TRUE(accumulator.apply(
        ScriptMessage::context({.epoch = 1, .settled = true, .trackState = Update::TrackStateFields{.mute = true}})));
    ASSERT_TRUE(snapshot().track);
    EXPECT_EQ(snapshot().track->name, "Bass");
    EXPECT_EQ(snapshot().track->uid, "t1");
    EXPECT_EQ(snapshot().track->isMuted, true);
    EXPECT_FALSE(snapshot().track->isSoloed);
    EXPECT_EQ(slotIndexes(), (std::vector<std::int64_t>{1, 3}));

    accumulator.apply(Update{.epoch = 1, .track = Update::Track{.uid = ""}});
    EXPECT_FALSE(snapshot().track->uid);
    EXPECT_EQ(snapshot().track->name, "Bass");
}

TEST(ContextAccumulatorTrackTest, TrackMerging) {
    const auto trackAfter = [](Update::Track track) {
        ContextAccumulator a;
        a.apply(Update{.track = std::move(track)});
        return a.snapshot.track;
    };
    // Only an empty uid: equal to the empty track, so no track at all.
    EXPECT_FALSE(trackAfter({.uid = ""}));
    EXPECT_FALSE(trackAfter({}));
    // An empty name is still a name, but it leaves the track empty too.
    EXPECT_FALSE(trackAfter({.name = ""}));

    auto track = trackAfter({.type = "AudioChannel"});
    ASSERT_TRUE(track);
    EXPECT_EQ(track->kind, TrackKind::audio);
    EXPECT_EQ(track->rawType, "AudioChannel");
    track = trackAfter({.type = "MIDI"});
    EXPECT_EQ(track->kind, TrackKind::unknown);
    EXPECT_EQ(track->rawType, "MIDI");

    track = trackAfter({.name = "Gtr", .color = std::vector<double>{1, 0.5, 0, 0.25}});
    EXPECT_EQ(track->color, (RGBA{.red = 1, .green = 0.5, .blue = 0, .alpha = 0.25}));
    for (auto color : {std::vector<double>{1, 0, 0}, std::vector<double>{1, 0, 0, 1, 1}, std::vector<double>{}})
        EXPECT_FALSE(trackAfter({.name = "Gtr", .color = color})->color) << color.size();

    ContextAccumulator a;
    a.apply(Update{.trackState = Update::TrackStateFields{
                       .solo = false, .rec = true, .monitor = true, .editor = false, .instrument = true}});
    ASSERT_TRUE(a.snapshot.track);
    EXPECT_EQ(a.snapshot.track->isSoloed, false);
    EXPECT_EQ(a.snapshot.track->isRecordEnabled, true);
    EXPECT_EQ(a.snapshot.track->isMonitoring, true);
    EXPECT_EQ(a.snapshot.track->isEditorOpen, false);
    EXPECT_EQ(a.snapshot.track->isInstrumentOpen, true);
    EXPECT_FALSE(a.snapshot.track->isMuted);
}

TEST(ContextAccumulatorTrackTest, TrackKinds) {
    EXPECT_EQ(ContextAccumulator::trackKind("Synth"), TrackKind::instrument);
    EXPECT_EQ(ContextAccumulator::trackKind("AudioChannel"), TrackKind::audio);
    EXPECT_EQ(ContextAccumulator::trackKind("OutputChannel"), TrackKind::output);
    EXPECT_EQ(ContextAccumulator::trackKind("synth"), TrackKind::unknown);
    EXPECT_EQ(ContextAccumulator::trackKind(std::nullopt), TrackKind::unknown);
}

TEST(ContextAccumulatorTransportTest, Transport) {
    ContextAccumulator a;
    EXPECT_FALSE(a.apply(ScriptMessage::context({.transport = Update::Transport{}})));
    EXPECT_FALSE(a.snapshot.transport);

    EXPECT_TRUE(a.apply(ScriptMessage::context({.transport = Update::Transport{.play = true}})));
    EXPECT_EQ(a.snapshot.transport, (TransportState{.isPlaying = true}));

    a.apply(Update{.transport = Update::Transport{.rec = true, .cycle = true}});
    EXPECT_EQ(a.snapshot.transport, (TransportState{.isPlaying = true, .isRecording = true, .isCycleOn = true}));
    // With a transport known, an update without switches keeps it.
    a.apply(Update{.transport = Update::Transport{}});
    EXPECT_EQ(a.snapshot.transport, (TransportState{.isPlaying = true, .isRecording = true, .isCycleOn = true}));
    a.apply(Update{.transport = Update::Transport{.play = false, .metronome = true}});
    EXPECT_EQ(a.snapshot.transport, (TransportState{.isRecording = true, .isCycleOn = true, .isMetronomeOn = true}));
}

TEST_F(ContextAccumulatorTest, SlotStatesOfUnlistedSlots) {
    // No name for an unlisted slot: it waits and nothing visible changes.
    const ContextAccumulator before = accumulator;
    EXPECT_FALSE(accumulator.apply(ScriptMessage::context(
        {.epoch = 1, .settled = true, .slotStates = std::vector<Fields>{{.index = 7, .on = false}}})));
    EXPECT_EQ(accumulator.snapshot, before.snapshot);

    // A name makes it occupied: it joins the list in index order with what waited.
    EXPECT_TRUE(accumulator.apply(ScriptMessage::context(
        {.epoch = 1,
         .settled = true,
         .slotStates = std::vector<Fields>{{.index = 7, .name = "Delay"}, {.index = 2, .name = "Gate"}}})));
    EXPECT_EQ(slotIndexes(), (std::vector<std::int64_t>{1, 2, 3, 7}));
    EXPECT_EQ(snapshot().slots[3].isOn, false);
    EXPECT_EQ(snapshot().slots[3].pluginName, "Delay");

    // A listed slot is updated in place; version and format are not kept.
    accumulator.apply(Update{
        .epoch = 1, .slotStates = std::vector<Fields>{{.index = 1, .version = "2", .format = "VST3", .edit = true}}});
    EXPECT_EQ(
        snapshot().slots[0],
        (SlotState{
            .index = 1, .pluginName = "EQ", .vendor = "V", .uid = "U1", .isBypassed = false, .isEditorOpen = true}));
}

TEST_F(ContextAccumulatorTest, SlotLists) {
    // Another epoch: ignored entirely.
    EXPECT_FALSE(accumulator.apply(ScriptMessage::slots({.tag = tag(3), .epoch = 9, .slots = {}})));
    EXPECT_EQ(slotIndexes(), (std::vector<std::int64_t>{1, 3}));

    // No epoch: applied. Unlisted slots go; the list is sorted; duplicates stay.
    EXPECT_TRUE(accumulator.apply(ScriptMessage::slots({.tag = tag(3),
                                                        .slots = {{.index = 5, .name = "Reverb"},
                                                                  {.index = 1, .name = "EQ", .uid = "U2"},
                                                                  {.index = 5},
                                                                  {.index = 4},
                                                                  {.index = 0, .isEmpty = true}}})));
    EXPECT_EQ(slotIndexes(), (std::vector<std::int64_t>{0, 1, 4, 5, 5}));
    const auto& slots = snapshot().slots;
    EXPECT_EQ(slots[0], (SlotState{.index = 0}));
    // Same name: vendor kept, uid as listed.
    EXPECT_EQ(slots[1], (SlotState{.index = 1, .pluginName = "EQ", .vendor = "V", .uid = "U2", .isBypassed = false}));
    // Occupied without a name and nothing known: "?".
    EXPECT_EQ(slots[2], (SlotState{.index = 4, .pluginName = "?"}));
    // Both entries for 5 start from the same base: the bypass that waited.
    EXPECT_EQ(slots[3], (SlotState{.index = 5, .pluginName = "Reverb", .isBypassed = true}));
    EXPECT_EQ(slots[4], (SlotState{.index = 5, .pluginName = "?", .isBypassed = true}));

    // A list that leaves a waiting slot out forgets what waited for it.
    SetUp();
    accumulator.apply(SlotList{.tag = tag(3), .slots = {{.index = 1, .name = "EQ"}}});
    EXPECT_FALSE(slot5BypassWaits());
}

TEST_F(ContextAccumulatorTest, ListedNamesVendorsAndEmptySlots) {
    accumulator.apply(Update{.epoch = 1, .slotStates = std::vector<Fields>{{.index = 3, .on = true, .edit = true}}});
    accumulator.apply(SlotList{
        .tag = tag(3),
        .epoch = 1,
        .slots = {{.index = 1, .name = "EQ Pro"}, {.index = 3, .isEmpty = true, .name = "Comp", .uid = "U3"}}});
    // A new name drops the vendor; an occupied slot without uid has none.
    EXPECT_EQ(snapshot().slots[0], (SlotState{.index = 1, .pluginName = "EQ Pro", .isBypassed = false}));
    // Emptied: name, vendor and uid go, the switches stay.
    EXPECT_EQ(snapshot().slots[1], (SlotState{.index = 3, .isOn = true, .isEditorOpen = true}));

    // Occupied without a name keeps the known name.
    accumulator.apply(SlotList{.tag = tag(3), .slots = {{.index = 1, .name = ""}}});
    EXPECT_EQ(snapshot().slots[0].pluginName, "EQ Pro");
}

TEST_F(ContextAccumulatorTest, OnlyAddressableSlotsAreKept) {
    // States for slots no request can address neither wait nor join the list.
    const ContextAccumulator before = accumulator;
    std::vector<Fields> noise;
    for (std::int64_t i = 128; i < 1128; ++i) noise.push_back({.index = i});
    noise.push_back({.index = -1, .name = "Neg"});
    noise.push_back({.index = std::numeric_limits<std::int64_t>::max(), .name = "Max"});
    EXPECT_FALSE(accumulator.apply(ScriptMessage::context({.epoch = 1, .settled = true, .slotStates = noise})));
    EXPECT_EQ(accumulator, before);

    EXPECT_TRUE(accumulator.apply(ScriptMessage::slots(
        {.tag = tag(3),
         .slots = {{.index = 128}, {.index = 127, .name = "Last"}, {.index = -1}, {.index = 0, .name = "Inst"}}})));
    EXPECT_EQ(slotIndexes(), (std::vector<std::int64_t>{0, 127}));
}

TEST_F(ContextAccumulatorTest, ResetKeepsTheEngineFields) {
    accumulator.snapshot.selection = SelectionKind::midi;
    accumulator.snapshot.window = WindowKind::keyEditor;
    accumulator.snapshot.lastUndo = "Quantize";
    accumulator.snapshot.isCubaseFrontmost = true;
    accumulator.reset();

    ContextSnapshot expected;
    expected.selection = SelectionKind::midi;
    expected.window = WindowKind::keyEditor;
    expected.lastUndo = "Quantize";
    expected.isCubaseFrontmost = true;
    EXPECT_EQ(snapshot(), expected);
    EXPECT_FALSE(slot5BypassWaits());
}

TEST_F(ContextAccumulatorTest, OtherMessagesAreIgnored) {
    const ContextAccumulator before = accumulator;
    for (const auto& message : {ScriptMessage::bye(), ScriptMessage::hello({}), ScriptMessage::done({.tag = tag(1)})})
        EXPECT_FALSE(accumulator.apply(message));
    EXPECT_EQ(accumulator, before);
}

}  // namespace
}  // namespace vexmoor
