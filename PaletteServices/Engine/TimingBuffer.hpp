#pragma once

#include "PaletteCore/Support/Hashing.hpp"

#include <cstddef>
#include <vector>

namespace vexmoor {

// The last durations of one timed engine operation, in milliseconds,
// oldest first.
struct TimingBuffer {
    static constexpr std::size_t capacity = 200;

    std::vector<double> values;

    // Keeps the newest `capacity` values.
    void append(double milliseconds) {
        if (values.size() >= capacity) values.erase(values.begin(), values.end() - (capacity - 1));
        values.push_back(milliseconds);
    }

    friend bool operator==(const TimingBuffer&, const TimingBuffer&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::TimingBuffer> {
    std::size_t operator()(const vexmoor::TimingBuffer& buffer) const noexcept {
        return vexmoor::hashFields(buffer.values);
    }
};
