#include "PaletteCore/Learning/ColdStart.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace vexmoor {
namespace {

double weightOf(const std::unordered_map<ItemRef, double>& weights, const std::string& category,
                const std::string& name) {
    auto it = weights.find(ItemRef::command(category, name));
    return it == weights.end() ? -1 : it->second;
}

TEST(ColdStartTest, ApplyingRowsAddUpByPosition) {
    const ColdStartTable& table = ColdStartTable::standard();

    const auto sample = table.weights({.selection = SelectionKind::audio, .window = WindowKind::sampleEditor});
    EXPECT_DOUBLE_EQ(weightOf(sample, "Process", "Normalize"), 20 + 5);          // row 1 first, row 7 fourth
    EXPECT_DOUBLE_EQ(weightOf(sample, "Hitpoints", "Calculate"), 2 + 20);        // row 1 tenth, row 7 first
    EXPECT_DOUBLE_EQ(weightOf(sample, "Audio", "Fade In to Cursor"), 10);        // second
    EXPECT_DOUBLE_EQ(weightOf(sample, "Render in Place", "Render"), 20.0 / 12);  // twelfth
    EXPECT_EQ(weightOf(sample, "MIDI", "Quantize"), -1);                         // no applying row cites it

    const auto recording = table.weights({.selection = SelectionKind::nothing, .isPlaying = true, .isRecording = true});
    EXPECT_DOUBLE_EQ(weightOf(recording, "Transport", "Insert Marker"), 20 + 20 + 10);
}

TEST(ColdStartTest, NothingAppliesWithoutAKnownContext) {
    EXPECT_TRUE(ColdStartTable::standard().weights(RankingContext::unknown()).empty());
    EXPECT_TRUE(ColdStartTable{}.weights({.selection = SelectionKind::audio}).empty());

    const ColdStartTable unknownTrack{.rows = {{ContextPredicate::track({TrackKind::unknown}), {{"Edit", "Undo"}}}}};
    EXPECT_TRUE(unknownTrack.weights(RankingContext::unknown()).empty());
}

TEST(ColdStartTest, ZeroRankWeightKeepsTheKeys) {
    ColdStartTable table = ColdStartTable::standard();
    table.rankWeight = 0;
    const auto weights = table.weights({.track = TrackKind::folder});
    ASSERT_EQ(weights.size(), 2u);
    for (const auto& [ref, weight] : weights) EXPECT_EQ(weight, 0);
}

TEST(ColdStartTest, StandardTableCitesSixtyThreeCommands) {
    const ColdStartTable& table = ColdStartTable::standard();
    EXPECT_EQ(table.rows.size(), 11u);
    EXPECT_EQ(table.rankWeight, ColdStartTable::defaultRankWeight);
    const auto cited = table.citedCommands();
    EXPECT_EQ(cited.size(), 63u);

    std::map<std::string, int> citations;
    for (const CommandKey& key : cited) ++citations[key.qualified()];
    std::vector<std::string> repeated;
    for (const auto& [name, count] : citations)
        if (count > 1) repeated.push_back(name);
    EXPECT_EQ(repeated, (std::vector<std::string>{"Hitpoints/Calculate", "MIDI Quantize/Set Quantize to 16th",
                                                  "MIDI/Fixed Velocity", "MIDI/Legato", "MIDI/Quantize",
                                                  "Process/Normalize", "Transport/Insert Marker"}));
    // Split at the first slash only.
    EXPECT_EQ(cited[0], (CommandKey{"Process", "Normalize"}));
    EXPECT_EQ(std::count(cited.begin(), cited.end(), CommandKey{"MIDI", "Delete Overlaps (mono)"}), 1);
}

}  // namespace
}  // namespace vexmoor
