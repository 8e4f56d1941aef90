#pragma once

#include "PaletteCore/Support/Hashing.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vexmoor {

// One timed Accessibility read. Seconds on the boot-time clock.
struct LagSample {
    double start = 0;
    double duration = 0;

    double end() const { return start + duration; }
    friend bool operator==(const LagSample&, const LagSample&) = default;
};

struct LagReport {
    struct TrackChange {
        double time = 0;
        // The longest read overlapping [time, time + window); absent for none.
        std::optional<double> maximumLatency;
        friend bool operator==(const TrackChange&, const TrackChange&) = default;
    };

    std::int64_t sampleCount = 0;
    std::optional<double> p50;
    std::optional<double> p95;
    std::optional<double> p99;
    std::optional<double> maximum;
    std::vector<LagSample> stalls;  // duration at least the threshold, by start
    double stallThreshold = 0;
    std::vector<TrackChange> trackChanges;  // by time
    std::optional<double> trackChangeMedian;
    std::optional<double> trackChangeP95;
    std::int64_t stalledTrackChanges = 0;

    friend bool operator==(const LagReport&, const LagReport&) = default;
};

// The arithmetic of a lag measurement; pure functions.
namespace LagStatistics {

inline constexpr double trackChangeWindow = 0.5;
inline constexpr double defaultStallThreshold = 0.05;

// Nearest rank over values sorted ascending; absent for none.
std::optional<double> percentile(double p, std::span<const double> sorted);
std::optional<double> median(std::span<const double> sorted);

LagReport report(std::span<const LagSample> samples, std::span<const double> trackChangeTimes, double window,
                 double stallThreshold);

}  // namespace LagStatistics

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::LagSample, s, s.start, s.duration);
