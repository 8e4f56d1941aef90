/*
 * Summarizes lag samples: percentiles and the maximum over read durations, the stalls at or above
 * a threshold, and for each track change the longest read overlapping its window, summarized again
 * by median and p95.
 */
#include "PaletteServices/Diagnostics/LagStatistics.hpp"

#include "PaletteCore/CLI/SampleStatistics.hpp"

#include <algorithm>

namespace vexmoor::LagStatistics {

std::optional<double> percentile(double p, std::span<const double> sorted) {
    return nearestRankPercentile(p, sorted);
}

std::optional<double> median(std::span<const double> sorted) { return medianOfSorted(sorted); }

LagReport report(std::span<const LagSample> samples, std::span<const double> trackChangeTimes, double window,
                 double stallThreshold) {
    LagReport report{.sampleCount = static_cast<std::int64_t>(samples.size()), .stallThreshold = stallThreshold};

    std::vector<double> durations;
    durations.reserve(samples.size());
    for (const LagSample& sample : samples) durations.push_back(sample.duration);
    // Sorted ascending because percentile expects sorted values; the longest duration then sits
    // last.
    std::stable_sort(durations.begin(), durations.end());

    std::vector<double> times(trackChangeTimes.begin(), trackChangeTimes.end());
    std::stable_sort(times.begin(), times.end());
    std::vector<double> latencies;
    for (const double time : times) {
        LagReport::TrackChange change{.time = time};
        for (const LagSample& sample : samples) {
            // A read overlaps when it ends after the change and starts before the window closes: a
            // read from 1.0 lasting 0.3 ends at 1.3, so it counts for a change at 1.2 with window
            // 0.5, as 1.3 > 1.2 and 1.0 < 1.7.
            if (sample.end() > time && sample.start < time + window) {
                // value_or seeds the maximum with the first overlapping duration, so a change with
                // no overlapping read keeps it absent.
                change.maximumLatency = std::max(change.maximumLatency.value_or(sample.duration), sample.duration);
            }
        }
        // Only changes with an overlapping read feed the change statistics; the others still
        // appear in trackChanges.
        if (change.maximumLatency) latencies.push_back(*change.maximumLatency);
        report.trackChanges.push_back(change);
    }

    report.p50 = percentile(0.5, durations);
    report.p95 = percentile(0.95, durations);
    report.p99 = percentile(0.99, durations);
    if (!durations.empty()) report.maximum = durations.back();

    for (const LagSample& sample : samples) {
        if (sample.duration >= stallThreshold) report.stalls.push_back(sample);
    }
    // Stable, so stalls with equal starts stay in sample order.
    std::stable_sort(report.stalls.begin(), report.stalls.end(),
                     [](const LagSample& a, const LagSample& b) { return a.start < b.start; });

    // Latencies are sorted here before median and percentile read them.
    std::sort(latencies.begin(), latencies.end());
    report.trackChangeMedian = median(latencies);
    report.trackChangeP95 = percentile(0.95, latencies);
    report.stalledTrackChanges = std::count_if(latencies.begin(), latencies.end(),
                                               [stallThreshold](double latency) { return latency >= stallThreshold; });
    return report;
}

}  // namespace vexmoor::LagStatistics
