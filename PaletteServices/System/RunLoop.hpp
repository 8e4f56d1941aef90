#pragma once

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteCore/Async/Executor.hpp"
#include "PaletteCore/Support/FileDescriptor.hpp"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace vexmoor {

// The executor of a thread that waits in the kernel: epoll over an eventfd
// for posts, a timerfd on the boot-time clock for timers (so a delay that
// spans a suspend is measured whole) and the watched descriptors,
// level-triggered. It keeps every promise of Executor.
//
// The thread that makes the loop is its thread: isCurrent() answers for it,
// and it alone sets timers and watches and turns the loop. post() and
// stop() may come from any thread. Remove a watch before closing its
// descriptor.
class RunLoop final : public Executor {
public:
    // Throws std::system_error when the kernel objects cannot be made.
    RunLoop();
    ~RunLoop() override;
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    void post(Function fn) override;
    TimerHandle postAfter(Duration delay, Function fn) override;
    // Throws std::system_error when the kernel refuses the descriptor (a
    // regular file, say).
    FdWatch watch(int fd, FdEvent event, Function fn) override;
    bool isCurrent() const override;

    // Turns the loop until stop(). An exception of a function leaves run()
    // with what else was due still queued; run() may be called again.
    void run();
    // Makes run() return once the turn under way ends; a stop before run()
    // makes the next run() return at once.
    void stop();
    // One turn: waits at most `maxWait` (Duration::max() for as long as it
    // takes) for something to be ready, then runs the ready watches, the
    // functions posted so far and the due timers; gives how many ran.
    std::size_t runOnce(Duration maxWait);

private:
    using TimerKey = std::pair<BootClock::time_point, std::uint64_t>;

    struct WatchEntry {
        std::uint64_t number = 0;
        WatchSlot slot;
    };
    struct FdWatches {
        std::optional<WatchEntry> readable;
        std::optional<WatchEntry> writable;
        bool registered = false;
        std::optional<WatchEntry>& of(FdEvent event) { return event == FdEvent::readable ? readable : writable; }
    };

    int waitTimeout(Duration maxWait);
    void armTimer(std::optional<BootClock::time_point> deadline);
    std::optional<BootClock::time_point> earliestDeadline();
    void drain(int fd);
    std::size_t runPosted();
    std::size_t runDueTimers();
    void removeWatch(int fd, FdEvent event, std::uint64_t number);
    // Brings the kernel's interest in `fd` in line with its watches.
    void updateRegistration(int fd, FdWatches& watches);

    FileDescriptor epoll_;
    FileDescriptor wake_;
    FileDescriptor timer_;
    const std::thread::id owner_;
    std::atomic<bool> stopRequested_{false};

    std::mutex postedMutex_;
    std::deque<Function> posted_;

    std::map<TimerKey, TimerSlot> timers_;
    std::uint64_t nextTimerSequence_ = 0;
    std::optional<BootClock::time_point> armedDeadline_;
    std::size_t sweepAt_ = 64;

    std::map<int, FdWatches> watches_;
    std::uint64_t nextWatchNumber_ = 0;
};

}  // namespace vexmoor
