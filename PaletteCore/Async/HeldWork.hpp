#pragma once

#include "PaletteCore/Async/Clock.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

namespace vexmoor {

// What every executor does alike with the work it holds: posted functions,
// delayed calls and descriptor watches.

// When a call delayed by `delay` from `now` is due: at once for a negative
// delay; a delay past the end of time (Duration::max() for "never")
// saturates.
inline BootClock::time_point deadlineAfter(BootClock::time_point now, std::chrono::nanoseconds delay) {
    return delay >= BootClock::time_point::max() - now ? BootClock::time_point::max()
                                                       : now + std::max(delay, std::chrono::nanoseconds::zero());
}

// Destroys an executor's held work when it goes. Destroying held work may
// post, set timers or remove watches; each round takes what is there now and
// destroys it outside the containers.
template <class Posted, class Timers, class Watches>
void destroyHeldWork(std::mutex& postedMutex, Posted& posted, Timers& timers, Watches& watches) {
    for (;;) {
        Posted takenPosted;
        {
            std::lock_guard lock(postedMutex);
            takenPosted.swap(posted);
        }
        auto takenTimers = std::exchange(timers, {});
        auto takenWatches = std::exchange(watches, {});
        if (takenPosted.empty() && takenTimers.empty() && takenWatches.empty()) break;
    }
}

}  // namespace vexmoor
