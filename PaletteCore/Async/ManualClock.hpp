#pragma once

#include "PaletteCore/Async/Clock.hpp"

#include <atomic>

namespace vexmoor {

// A clock that moves only when told. Both readings may be taken from any
// thread.
class ManualClock final : public Clock {
public:
    // 2024-01-01T00:00:00Z, one hour after boot: a fixed start, and no test
    // mistakes boot time zero for "never".
    static constexpr std::chrono::system_clock::time_point defaultWallStart{std::chrono::seconds(1'704'067'200)};
    static constexpr BootClock::time_point defaultMonotonicStart{std::chrono::hours(1)};

    explicit ManualClock(std::chrono::system_clock::time_point wallStart = defaultWallStart,
                         BootClock::time_point monotonicStart = defaultMonotonicStart);

    std::chrono::system_clock::time_point wallNow() const override;
    BootClock::time_point monotonicNow() const override;

    // Moves both clocks forward; std::invalid_argument for a negative step,
    // since monotonic time never goes back.
    void advance(std::chrono::nanoseconds step);
    // Sets the wall clock alone, as when the user changes the date.
    void setWallTime(std::chrono::system_clock::time_point time);

private:
    std::atomic<std::chrono::system_clock::rep> wall_;
    std::atomic<BootClock::rep> monotonic_;
};

}  // namespace vexmoor
