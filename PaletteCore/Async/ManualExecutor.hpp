#pragma once

#include "PaletteCore/Async/Executor.hpp"
#include "PaletteCore/Async/ManualClock.hpp"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace vexmoor {

// An executor for tests: nothing runs until the test turns it, and time is
// the virtual time of its own ManualClock. post() is thread safe; the rest
// belongs to the thread that made it, which is also the thread isCurrent()
// answers true for.
class ManualExecutor final : public Executor {
public:
    ManualExecutor();
    ~ManualExecutor() override;
    ManualExecutor(const ManualExecutor&) = delete;
    ManualExecutor& operator=(const ManualExecutor&) = delete;

    void post(Function fn) override;
    TimerHandle postAfter(Duration delay, Function fn) override;
    FdWatch watch(int fd, FdEvent event, Function fn) override;
    bool isCurrent() const override;

    // Runs posted functions, oldest first, and the timers that are due,
    // until none is left to run without moving time; gives how many ran.
    std::size_t runUntilIdle();
    // Moves virtual time forward by `step`, running each timer at its own
    // deadline (the clock reads the deadline while it runs) with everything
    // it posts; gives how many functions ran.
    std::size_t advance(Duration step);
    // One round of poll(2) with zero timeout over the watched descriptors,
    // running every watch that is ready; gives how many ran.
    std::size_t pollDescriptors();
    // Runs the watch of `fd` for `event` as if the descriptor were ready;
    // false when there is no such watch.
    bool fire(int fd, FdEvent event);

    // The clock whose monotonic time schedules the timers; advancing it
    // directly makes timers due for the next runUntilIdle().
    ManualClock& clock() { return clock_; }
    // The deadline of the earliest timer still pending.
    std::optional<BootClock::time_point> nextDeadline();

private:
    using TimerKey = std::pair<BootClock::time_point, std::uint64_t>;
    using WatchKey = std::pair<int, FdEvent>;

    bool runOnePosted();
    bool fireOneDueTimer();

    ManualClock clock_;
    const std::thread::id owner_;
    std::mutex postedMutex_;
    std::deque<Function> posted_;
    std::map<TimerKey, TimerSlot> timers_;
    std::uint64_t nextTimerSequence_ = 0;
    std::map<WatchKey, std::pair<std::uint64_t, WatchSlot>> watches_;
    std::uint64_t nextWatchNumber_ = 0;
};

}  // namespace vexmoor
