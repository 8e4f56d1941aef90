#pragma once

namespace vexmoor {

// Both bounds included. NaN lies in no range.
template <class T>
struct ClosedRange {
    T lower{};
    T upper{};

    constexpr bool contains(T value) const { return value >= lower && value <= upper; }
    friend constexpr bool operator==(const ClosedRange&, const ClosedRange&) = default;
};

}  // namespace vexmoor
