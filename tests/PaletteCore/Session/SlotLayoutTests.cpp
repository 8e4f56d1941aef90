#include "PaletteCore/Session/SlotLayout.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vexmoor {

void PrintTo(const SlotLayout::Target& target, std::ostream* out) {
    switch (target.kind) {
        case SlotLayout::Target::Kind::slot:
            *out << "slot(" << target.slotNumber << ")";
            break;
        case SlotLayout::Target::Kind::full:
            *out << "full";
            break;
        case SlotLayout::Target::Kind::unknown:
            *out << "unknown";
            break;
    }
}

namespace {

using Target = SlotLayout::Target;
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

SlotState occupied(std::int64_t index, std::string name = "Plug-in") {
    return {.index = index, .pluginName = std::move(name), .vendor = "Vendor"};
}
SlotState empty(std::int64_t index) { return {.index = index}; }

// Slots first...last, all occupied or all known empty.
std::vector<SlotState> range(std::int64_t first, std::int64_t last, bool isOccupied) {
    std::vector<SlotState> slots;
    for (std::int64_t i = first; i <= last; ++i) slots.push_back(isOccupied ? occupied(i) : empty(i));
    return slots;
}

std::vector<SlotState> operator+(std::vector<SlotState> a, const std::vector<SlotState>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SlotLayout, PlacementFollowsWhatIsKnownOfTheInsertSlots) {
    struct Case {
        const char* name;
        std::int64_t insertCount;
        std::vector<SlotState> slots;
        std::optional<std::int64_t> lastOccupied;
        Target afterLast;
        Target firstGap;
    };
    const Case cases[] = {
        {"first three occupied", 8, range(1, 3, true) + range(4, 8, false), 3, Target::slot(4), Target::slot(4)},
        {"a gap below the last", 8, range(1, 8, false) + std::vector{occupied(1), occupied(5)}, 5, Target::slot(6),
         Target::slot(2)},
        {"all occupied", 8, range(1, 8, true), 8, Target::full(), Target::full()},
        {"top slot unknown", 8, std::vector{occupied(1)} + range(2, 7, false), std::nullopt, Target::unknown(),
         Target::slot(2)},
        {"top slot unknown, the rest occupied", 8, range(1, 7, true), std::nullopt, Target::unknown(),
         Target::unknown()},
        {"nothing reported", 8, {}, std::nullopt, Target::unknown(), Target::unknown()},
        {"no insert slots", 0, {occupied(0), occupied(1)}, 0, Target::full(), Target::full()},
        {"negative count is none", -3, range(1, 3, false), 0, Target::full(), Target::full()},
        {"all known empty", 8, range(1, 8, false), 0, Target::slot(1), Target::slot(1)},
        {"the instrument slot is not an insert",
         2,
         {occupied(0), empty(1), empty(2)},
         0,
         Target::slot(1),
         Target::slot(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SlotLayout layout(c.slots, c.insertCount);
        EXPECT_EQ(layout.lastOccupied(), c.lastOccupied);
        EXPECT_EQ(layout.target(Settings::PluginTarget::afterLast), c.afterLast);
        EXPECT_EQ(layout.target(Settings::PluginTarget::firstGap), c.firstGap);
        EXPECT_EQ(layout.firstGap(), c.firstGap);
    }
}

TEST(SlotLayout, OccupancyTellsEmptyFromUnknown) {
    const SlotLayout layout({occupied(2, "Reverb"), empty(3), occupied(0, "Synth")}, 8);
    EXPECT_EQ(layout.occupancy(2), SlotLayout::Occupancy::occupied(occupied(2, "Reverb")));
    EXPECT_EQ(layout.occupant(2)->pluginName, "Reverb");
    EXPECT_EQ(layout.occupancy(3), SlotLayout::Occupancy::empty());
    EXPECT_TRUE(layout.isKnownEmpty(3));
    EXPECT_EQ(layout.occupancy(4), SlotLayout::Occupancy::unknown());
    EXPECT_EQ(layout.occupant(0)->pluginName, "Synth");  // outside the insert slots, still answered

    EXPECT_FALSE(layout.isKnownEmpty(2));
    EXPECT_FALSE(layout.isKnownEmpty(4));
    EXPECT_EQ(layout.occupant(3), std::nullopt);
    EXPECT_EQ(layout.occupant(4), std::nullopt);
    EXPECT_EQ(SlotLayout({}, 8).occupancy(0), SlotLayout::Occupancy::unknown());
}

TEST(SlotLayout, TheLastReportOfASlotWins) {
    const SlotLayout emptied({occupied(3, "Old"), empty(3)}, 8);
    EXPECT_TRUE(emptied.isKnownEmpty(3));
    const SlotLayout replaced({empty(3), occupied(3, "New")}, 8);
    EXPECT_EQ(replaced.occupant(3)->pluginName, "New");
}

TEST(SlotLayout, ChainCapacityCountsKnownFreeSlotsInsideTheInserts) {
    struct Case {
        const char* name;
        std::vector<SlotState> slots;
        std::int64_t start;
        std::int64_t count;
        std::optional<std::int64_t> capacity;
    };
    const std::vector<SlotState> lowOccupied = range(1, 6, true);
    const Case cases[] = {
        {"past the end is skipped", lowOccupied + range(7, 8, false), 7, 4, 2},
        {"an unknown slot inside", lowOccupied + std::vector{empty(8)}, 7, 4, std::nullopt},
        {"an occupied slot counts nothing", lowOccupied + std::vector{occupied(7), empty(8)}, 7, 4, 1},
        {"no slots asked for", {}, 3, 0, 0},
        {"a negative count asks for none", {}, 3, -2, 0},
        {"below 1 is skipped", range(1, 8, false), -2, 5, 2},
        {"the walk ends with the count", range(1, 3, false), 1, 3, 3},
        {"an unknown slot after the range is not read", range(1, 2, false), 1, 2, 2},
        {"wholly above the inserts", {}, 9, 100, 0},
        {"the largest start", {}, int64Max, int64Max, 0},
        {"the smallest start never reaches slot 1", range(1, 8, false), int64Min, int64Max, 0},
        {"a far start whose range ends below 1", range(1, 8, false), -int64Max, int64Max, 0},
        {"a start below 1 whose range reaches in", range(1, 8, false), -10, int64Max, 8},
        {"the largest count", range(1, 8, false), 1, int64Max, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SlotLayout(c.slots, 8).chainCapacity(c.start, c.count), c.capacity);
    }
}

TEST(SlotLayout, AnyReportedCountIsHeldToTheAddressableSlots) {
    // A preset may claim any count; no query walks further than slot 127.
    const SlotLayout huge(range(1, 127, false), int64Max);
    EXPECT_EQ(huge.insertCount, 127);
    EXPECT_EQ(huge.lastOccupied(), 0);
    EXPECT_EQ(huge.target(Settings::PluginTarget::afterLast), Target::slot(1));
    EXPECT_EQ(huge.chainCapacity(100, int64Max), 28);

    const SlotLayout fullUp(range(1, 127, true) + std::vector{empty(128)}, 1000);
    EXPECT_EQ(fullUp.lastOccupied(), 127);
    EXPECT_EQ(fullUp.target(Settings::PluginTarget::afterLast), Target::full());
    EXPECT_EQ(fullUp.firstGap(), Target::full());
}

TEST(SlotLayout, EqualLayoutsHashAlike) {
    const SlotLayout a({occupied(1), empty(2)}, 8);
    const SlotLayout b({empty(2), occupied(1)}, 8);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<SlotLayout>{}(a), std::hash<SlotLayout>{}(b));
    EXPECT_NE(a, SlotLayout({occupied(1), empty(2)}, 9));
}

}  // namespace
}  // namespace vexmoor
