#pragma once

#include "PaletteCore/Async/FdWatch.hpp"
#include "PaletteCore/Async/TimerHandle.hpp"

#include <chrono>
#include <functional>

namespace vexmoor {

enum class FdEvent { readable, writable };

// One thread's loop of posted functions, timers and descriptor watches: the
// main thread runs one, and every suspended task resumes through one.
//
// What every implementation guarantees:
// - post() may be called from any thread. Functions run in the order they
//   were posted, never inside post() itself.
// - postAfter(), watch() and their handles belong to the executor's thread.
//   A timer runs no earlier than its delay on the boot-time clock, never
//   inside postAfter() (not even with a zero delay); timers due at the same
//   moment run in the order they were set.
// - Watches are level-triggered: the function runs on every turn while the
//   descriptor is ready; hang-up and errors count as ready for both events.
//   One watch per descriptor and event (std::logic_error otherwise). A
//   function may remove its own watch, or any other, while it runs.
// - Destruction destroys the functions still held, unrun; destroying them
//   may post more, which is destroyed too.
class Executor {
public:
    using Function = std::function<void()>;
    using Duration = std::chrono::nanoseconds;

    virtual ~Executor() = default;

    virtual void post(Function fn) = 0;
    virtual TimerHandle postAfter(Duration delay, Function fn) = 0;
    virtual FdWatch watch(int fd, FdEvent event, Function fn) = 0;
    // True on the thread that runs this executor's work.
    virtual bool isCurrent() const = 0;
};

}  // namespace vexmoor
