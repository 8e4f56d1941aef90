#include "PaletteCore/CLI/SampleStatistics.hpp"

#include <cmath>
#include <numeric>

namespace vexmoor {

std::optional<double> nearestRankPercentile(double p, std::span<const double> sorted) {
    if (sorted.empty()) return std::nullopt;
    const auto count = static_cast<double>(sorted.size());
    const double rank = std::ceil(p * count - 1e-9);
    // Compared as doubles first: a NaN or huge rank never reaches a cast.
    std::size_t position = 1;
    if (rank >= count)
        position = sorted.size();
    else if (rank > 1)
        position = static_cast<std::size_t>(rank);
    return sorted[position - 1];
}

std::optional<double> medianOfSorted(std::span<const double> sorted) {
    if (sorted.empty()) return std::nullopt;
    const std::size_t middle = sorted.size() / 2;
    if (sorted.size() % 2 == 1) return sorted[middle];
    return std::midpoint(sorted[middle - 1], sorted[middle]);
}

}  // namespace vexmoor
