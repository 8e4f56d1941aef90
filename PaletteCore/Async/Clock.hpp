#pragma once

#include <chrono>
#include <cstdint>

namespace vexmoor {

// Monotonic time that keeps counting while the machine sleeps
// (CLOCK_BOOTTIME): an interval that spans a suspend is measured whole.
struct BootClock {
    using rep = std::int64_t;
    using period = std::nano;
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<BootClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;
};

// Where the time comes from, so tests run on virtual time.
class Clock {
public:
    virtual ~Clock() = default;

    // Wall time: for dates that are stored or shown. It may jump.
    virtual std::chrono::system_clock::time_point wallNow() const = 0;
    // Boot time: for intervals and time-outs. It never goes back.
    virtual BootClock::time_point monotonicNow() const = 0;
};

// The machine's clocks.
class SystemClock final : public Clock {
public:
    std::chrono::system_clock::time_point wallNow() const override;
    BootClock::time_point monotonicNow() const override;
};

}  // namespace vexmoor
