#include "PaletteCore/Async/Clock.hpp"

#include <time.h>

namespace vexmoor {

BootClock::time_point BootClock::now() noexcept {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

std::chrono::system_clock::time_point SystemClock::wallNow() const { return std::chrono::system_clock::now(); }

BootClock::time_point SystemClock::monotonicNow() const { return BootClock::now(); }

}  // namespace vexmoor
