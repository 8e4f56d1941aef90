#include "PaletteCore/Engine/PaletteEngineAPI.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <string>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;

TEST(PaletteEngineAPI, AHelloCountsInsertSlotsOnlyWithinAddressableSlots) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    const std::pair<std::optional<std::int64_t>, std::int64_t> rows[] = {
        {std::nullopt, 16}, {0, 16}, {-3, 16}, {1, 1}, {8, 8}, {16, 16}, {127, 127}, {128, 127}, {max, 127},
    };
    for (const auto& [reported, count] : rows) {
        SCOPED_TRACE(reported ? std::to_string(*reported) : "absent");
        EXPECT_EQ(PaletteEngineAPI::effectiveInsertSlotCount(reported), count);
    }
}

TEST(PaletteEngineAPI, ARequestWaitsAtLeastItsShareOfTheQueue) {
    const struct {
        PaletteEngineAPI::Duration requested;
        std::size_t queued;
        PaletteEngineAPI::Duration expected;
    } rows[] = {
        {0s, 0, 1500ms}, {0s, 3, 2700ms}, {1s, 1, 1900ms}, {5s, 3, 5s}, {2s, 0, 2s}, {2700ms, 3, 2700ms},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.queued);
        EXPECT_EQ(PaletteEngineAPI::requestTimeout(row.requested, row.queued), row.expected);
    }
}

}  // namespace
}  // namespace vexmoor
