#include "PaletteCore/CLI/SampleStatistics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

namespace vexmoor {
namespace {

std::vector<double> oneTo(int n) {
    std::vector<double> values(static_cast<std::size_t>(n));
    std::iota(values.begin(), values.end(), 1.0);
    return values;
}

TEST(SampleStatisticsTest, NearestRankPercentile) {
    struct Case {
        const char* name;
        double p;
        std::vector<double> sorted;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {"median of 1...20", 0.5, oneTo(20), 10},
        {"p95 of 1...20 is the 19th", 0.95, oneTo(20), 19},
        {"p99 of 1...20 is the 20th", 0.99, oneTo(20), 20},
        {"p50 of four values is the 2nd", 0.5, {10, 20, 30, 40}, 20},
        {"p95 of four values is the last", 0.95, {10, 20, 30, 40}, 40},
        {"p99 of ten values is the 10th", 0.99, oneTo(10), 10},
        {"a product a hair above a whole rank", 0.07, oneTo(100), 7},
        {"a product a hair below a whole rank", 0.29, oneTo(100), 29},
        {"one sample is every statistic", 0.99, {3.5}, 3.5},
        {"p 0 gives the first", 0, oneTo(5), 1},
        {"p above 1 gives the last", 2, oneTo(5), 5},
        {"NaN gives the first", std::nan(""), oneTo(5), 1},
        {"no samples", 0.5, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nearestRankPercentile(c.p, c.sorted), c.expected);
    }
}

TEST(SampleStatisticsTest, Median) {
    EXPECT_EQ(medianOfSorted(std::vector<double>{}), std::nullopt);
    EXPECT_EQ(medianOfSorted(std::vector<double>{7}), 7);
    EXPECT_EQ(medianOfSorted(std::vector<double>{1, 2, 9}), 2);
    EXPECT_EQ(medianOfSorted(std::vector<double>{1, 2, 4, 9}), 3);
    EXPECT_EQ(medianOfSorted(std::vector<double>{1e308, 1.5e308}), 1.25e308);
}

}  // namespace
}  // namespace vexmoor
