#pragma once

#include <optional>
#include <span>

namespace vexmoor {

// Nearest rank over samples sorted ascending: the sample at position
// ceil(p·n − 1e−9), held within 1…n. The tolerance keeps a product that
// comes out a hair above a whole number (0.07 × 100) at that number.
// Nothing for no samples.
std::optional<double> nearestRankPercentile(double p, std::span<const double> sorted);

// The middle sample, or the mean of the two middle ones for an even count.
std::optional<double> medianOfSorted(std::span<const double> sorted);

}  // namespace vexmoor
