#pragma once

#include "PaletteCore/Async/Task.hpp"

namespace vexmoor {

// `co_await sleepFor(d)`: suspends the running task for `d` on its
// executor's timers. A stop request wakes it at once with TaskCancelled; a
// task cancelled before does not sleep at all. A zero delay still lets
// the executor run what is queued first.
class SleepAwaiter {
public:
    explicit SleepAwaiter(Executor::Duration delay) : delay_(delay) {}
    SleepAwaiter(const SleepAwaiter&) = delete;
    SleepAwaiter& operator=(const SleepAwaiter&) = delete;
    ~SleepAwaiter() { timer_.cancel(); }

    bool await_ready() const noexcept { return false; }
    template <detail::TaskPromiseType P>
    bool await_suspend(std::coroutine_handle<P> self) {
        return suspend(self.promise().context, self);
    }
    void await_resume();

private:
    bool suspend(const detail::TaskContext& context, std::coroutine_handle<> self);

    Executor::Duration delay_;
    detail::Suspension suspension_;
    TimerHandle timer_;
};

inline SleepAwaiter sleepFor(Executor::Duration delay) { return SleepAwaiter(delay); }

}  // namespace vexmoor
