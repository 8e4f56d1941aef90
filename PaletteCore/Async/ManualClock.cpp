#include "PaletteCore/Async/ManualClock.hpp"

#include <stdexcept>

namespace vexmoor {

using std::chrono::duration_cast;
using std::chrono::system_clock;

ManualClock::ManualClock(system_clock::time_point wallStart, BootClock::time_point monotonicStart)
    : wall_(wallStart.time_since_epoch().count()), monotonic_(monotonicStart.time_since_epoch().count()) {}

system_clock::time_point ManualClock::wallNow() const { return system_clock::time_point(system_clock::duration(wall_.load())); }

BootClock::time_point ManualClock::monotonicNow() const { return BootClock::time_point(BootClock::duration(monotonic_.load())); }

void ManualClock::advance(std::chrono::nanoseconds step) {
    if (step < step.zero()) throw std::invalid_argument("a manual clock cannot go back");
    monotonic_ += duration_cast<BootClock::duration>(step).count();
    wall_ += duration_cast<system_clock::duration>(step).count();
}

void ManualClock::setWallTime(system_clock::time_point time) { wall_ = time.time_since_epoch().count(); }

}  // namespace vexmoor
