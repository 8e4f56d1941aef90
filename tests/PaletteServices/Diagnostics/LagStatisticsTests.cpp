/*
 * Checks LagStatistics, which turns probe samples and track-change times into a LagReport of
 * percentiles, stalls and per-change delays.
 */
#include "PaletteServices/Diagnostics/LagStatistics.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using ::testing::ElementsAre;

TEST(LagStatistics, NoSamplesAndNoTrackChangesGiveAnEmptyReport) {
    // With nothing to measure, every field keeps its default except stallThreshold, which echoes
    // the threshold passed in.
    EXPECT_EQ(LagStatistics::report({}, {}, 0.5, 0.05), (LagReport{.stallThreshold = 0.05}));
}

TEST(LagStatistics, PercentilesAndMaximumByNearestRank) {
    const std::vector<LagSample> samples{{0, 0.030}, {1, 0.010}, {2, 0.040}, {3, 0.020}};
    const LagReport report = LagStatistics::report(samples, {}, 0.5, 1);
    EXPECT_EQ(report.sampleCount, 4);
    // Nearest rank over the sorted 0.010, 0.020, 0.030, 0.040: p50 takes rank ceil(0.5 × 4) = 2,
    // giving 0.020, and p95 takes rank ceil(0.95 × 4) = 4, giving 0.040. A threshold of 1 leaves
    // no stalls.
    EXPECT_EQ(report.p50, 0.020);
    EXPECT_EQ(report.p95, 0.040);
    EXPECT_EQ(report.p99, 0.040);
    EXPECT_EQ(report.maximum, 0.040);

    std::vector<double> twenty;
    for (int i = 1; i <= 20; ++i) twenty.push_back(i);
    EXPECT_EQ(LagStatistics::percentile(0.95, twenty), 19);
    // Unlike the percentiles, the median of an even count averages the two middle values: (2 + 3)
    // / 2 = 2.5.
    EXPECT_EQ(LagStatistics::median(std::vector<double>{1, 2, 3, 10}), 2.5);
    EXPECT_EQ(LagStatistics::median(std::vector<double>{}), std::nullopt);
}

TEST(LagStatistics, StallsAtTheThresholdCountAndKeepTheirOrderOnEqualStarts) {
    const std::vector<LagSample> samples{{3, 0.05}, {1, 0.2}, {1, 0.07}, {2, 0.049}};
    // A stall is a duration at or above the threshold, so 0.05 counts and 0.049 does not. Stalls
    // sort by start, and the two starting at 1 keep their input order.
    EXPECT_THAT(LagStatistics::report(samples, {}, 0.5, 0.05).stalls,
                ElementsAre(LagSample{1, 0.2}, LagSample{1, 0.07}, LagSample{3, 0.05}));
}

TEST(LagStatistics, TrackChangesTakeTheLongestOverlappingReadOfTheirWindow) {
    const std::vector<LagSample> samples{
        {9.0, 1.0},    // ends exactly at the change at 10: outside
        {10.2, 0.03},  // inside
        {10.4, 0.08},  // inside, the longest
        {10.5, 0.5},   // starts exactly at t + w: outside
        {19.9, 0.2},   // began before 20 and overlaps it
    };
    // Given out of order; 30 has no read near it.
    const LagReport report = LagStatistics::report(samples, std::vector<double>{30, 20, 10}, 0.5, 0.08);
    // With a 0.5 s window, a read belongs to the change at t when it ends after t and starts
    // before t + 0.5. Changes come back sorted, each with its longest such read.
    EXPECT_THAT(report.trackChanges, ElementsAre(LagReport::TrackChange{10, 0.08}, LagReport::TrackChange{20, 0.2},
                                                 LagReport::TrackChange{30, std::nullopt}));
    // Only changes that found a read enter the median and p95: the median of 0.08 and 0.2 is their
    // mean, and p95 by nearest rank is the larger.
    EXPECT_EQ(report.trackChangeMedian, (0.08 + 0.2) / 2);
    EXPECT_EQ(report.trackChangeP95, 0.2);
    // 0.08 is exactly the threshold and counts.
    EXPECT_EQ(report.stalledTrackChanges, 2);
}

}  // namespace
}  // namespace vexmoor
