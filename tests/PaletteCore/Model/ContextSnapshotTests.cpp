/*
 * Tests ContextSnapshot and its parts. It checks what the empty snapshot holds and encodes to, and
 * that a full snapshot survives JSON round trips through both value and text. It also checks which
 * malformed fields are refused, that equality covers every field, and SlotState's rule for being
 * empty.
 */
#include "PaletteCore/Model/ContextSnapshot.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

// empty() equals a snapshot with epoch 0, settled false and every other field at its default. Its
// encoding has just these six keys: track, transport and lastUndo are left out when absent.
TEST(ContextSnapshotTest, EmptySnapshotAndItsKeys) {
    const ContextSnapshot built{.epoch = 0, .settled = false};
    EXPECT_EQ(ContextSnapshot::empty(), built);
    const Json json = toJSON(ContextSnapshot::empty());
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"epoch", "isCubaseFrontmost", "selection", "settled", "slots", "window"}));
}

// Every optional part is filled so that the round trips cover nested records, fractional colour
// components and both enums.
TEST(ContextSnapshotTest, RoundTripsAFullSnapshot) {
    const ContextSnapshot full{
        .epoch = 42,
        .settled = true,
        .track = TrackInfo{.uid = "t1",
                           .name = "Vocals",
                           .color = RGBA{1, 0, 0, 0.5},
                           .kind = TrackKind::instrument,
                           .rawType = "Instrument",
                           .isMuted = false,
                           .isInstrumentOpen = true},
        .slots = {SlotState{.index = 0, .pluginName = "EQ", .vendor = "Acme", .uid = "AB", .isOn = true},
                  SlotState{.index = 1}},
        .transport = TransportState{.isPlaying = true, .isMetronomeOn = true},
        .selection = SelectionKind::nothing,
        .window = WindowKind::audioPartEditor,
        .lastUndo = "Undo Move",
        .isCubaseFrontmost = true,
    };
    const Json json = toJSON(full);
    // SelectionKind::nothing is written as "none", and the unset isSoloed is omitted rather than
    // written as null.
    EXPECT_EQ(json["selection"], "none");
    EXPECT_FALSE(json["track"].contains("isSoloed"));
    EXPECT_EQ(fromJSON<ContextSnapshot>(json), full);
    // Also goes through text, so the written JSON must parse back to the same values.
    EXPECT_EQ(fromJSON<ContextSnapshot>(parseJSONText(writeJSONText(json))), full);
}

// Each bad row replaces one key of the empty snapshot's encoding. "nothing" and "None" are not
// selection keys, transport needs isMetronomeOn, track needs both name and kind, and epoch must be
// a number.
TEST(ContextSnapshotTest, ReadingFailures) {
    const Json base = toJSON(ContextSnapshot::empty());
    // Copies the base and overwrites one key, so each row differs from a valid document in one
    // place only.
    const auto with = [&](const char* key, Json value) {
        Json j = base;
        j[key] = std::move(value);
        return j;
    };
    const std::vector<std::pair<const char*, Json>> bad = {
        {"selection nothing", with("selection", "nothing")},
        {"selection None", with("selection", "None")},
        {"transport without metronome",
         with("transport", parseJSONText(R"({"isPlaying":true,"isRecording":false,"isCycleOn":false})"))},
        {"track without name", with("track", parseJSONText(R"({"kind":"audio"})"))},
        {"track without kind", with("track", parseJSONText(R"({"name":"x"})"))},
        {"epoch as string", with("epoch", "1")},
    };
    for (const auto& [name, json] : bad) {
        SCOPED_TRACE(name);
        EXPECT_THROW(fromJSON<ContextSnapshot>(json), DecodingError);
    }
    // TrackInfo decoding ignores unknown keys and reads a null rawType as absent.
    const auto track = fromJSON<TrackInfo>(parseJSONText(R"({"name":"x","kind":"audio","rawType":null,"extra":1})"));
    EXPECT_EQ(track.rawType, std::nullopt);
}

// Equality compares every field: epoch, the order of slots, an absent versus a false optional
// boolean, and colour alpha.
TEST(ContextSnapshotTest, EqualityIsFieldByField) {
    const ContextSnapshot a{.slots = {SlotState{.index = 0}, SlotState{.index = 1}}};
    ContextSnapshot b = a;
    b.epoch = 1;
    EXPECT_NE(a, b);
    b = a;
    std::swap(b.slots[0], b.slots[1]);
    EXPECT_NE(a, b);
    const ContextSnapshot absent{.track = TrackInfo{.name = "x"}};
    const ContextSnapshot isFalse{.track = TrackInfo{.name = "x", .isMuted = false}};
    EXPECT_NE(absent, isFalse);
    EXPECT_NE((TrackInfo{.color = RGBA{1, 0, 0, 1}}), (TrackInfo{.color = RGBA{1, 0, 0, 0.5}}));
}

// isEmpty looks only at pluginName. A uid alone still counts as empty, and a name of one space
// does not.
TEST(SlotStateTest, EmptyMeansNoPluginName) {
    EXPECT_TRUE((SlotState{.uid = "AB"}).isEmpty());
    EXPECT_FALSE((SlotState{.pluginName = " "}).isEmpty());
}

}  // namespace
}  // namespace vexmoor
