#include "PaletteCore/CLI/CLIStatusRecords.hpp"

#include "PaletteCore/CLI/SampleStatistics.hpp"

#include <algorithm>

namespace vexmoor {

std::string CLIStatusReport::Hotkey::quickActionPurpose(const UUID& id) { return "quickAction:" + id.string(); }

std::string CLIStatusReport::cubaseVersionText(const CubaseInstallation& installation) {
    if (installation.version) return *installation.version;
    return std::to_string(installation.majorVersion);
}

CLIStatsResult::Series CLIStatsResult::Series::measuring(const SeriesTarget& target, std::span<const double> samples) {
    std::vector<double> sorted(samples.begin(), samples.end());
    std::sort(sorted.begin(), sorted.end());
    Series series{.name = std::string(target.name),
                  .count = static_cast<std::int64_t>(sorted.size()),
                  .p50 = nearestRankPercentile(0.5, sorted),
                  .p95 = nearestRankPercentile(0.95, sorted),
                  .p99 = nearestRankPercentile(0.99, sorted),
                  .targetMs = target.targetMs,
                  .targetStatistic = std::string(toString(target.statistic))};
    if (!sorted.empty()) series.max = sorted.back();
    const std::optional<double>& chosen = target.statistic == Statistic::p95   ? series.p95
                                          : target.statistic == Statistic::p99 ? series.p99
                                                                               : series.max;
    if (chosen) series.withinTarget = *chosen < target.targetMs;
    return series;
}

}  // namespace vexmoor
