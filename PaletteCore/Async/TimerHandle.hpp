#pragma once

#include <functional>
#include <memory>

namespace vexmoor {

namespace detail {
struct TimerState;
struct TimerSlotGuard;
}  // namespace detail

// The caller's side of one delayed call (Executor::postAfter). Dropping the
// handle leaves the call scheduled. Executor thread only.
class TimerHandle {
public:
    TimerHandle() = default;

    // True when this call kept the function from running; false once it ran,
    // was cancelled before or was dropped by its executor: a call is
    // cancelled at most once. The function is destroyed at once.
    bool cancel();
    bool isPending() const;

private:
    friend class TimerSlot;
    explicit TimerHandle(std::shared_ptr<detail::TimerState> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::TimerState> state_;
};

// The executor's side of one delayed call. Copies share the call; when the
// last copy goes without firing, the function is destroyed unrun, so what it
// holds (a suspended task, say) is released with the executor's queue.
class TimerSlot {
public:
    explicit TimerSlot(std::function<void()> fn);

    TimerHandle handle() const;
    // Runs the function unless it was cancelled; true when it ran. It runs at
    // most once.
    bool fire();
    bool isPending() const;

private:
    std::shared_ptr<detail::TimerSlotGuard> guard_;
};

}  // namespace vexmoor
