#include "PaletteCore/Async/TimerHandle.hpp"

#include <utility>

namespace vexmoor {

namespace detail {

struct TimerState {
    enum class Phase { pending, ran, cancelled };
    std::function<void()> fn;
    Phase phase = Phase::pending;

    // The phase changes before the function is destroyed: destroying it may
    // reach back into this call (a task it held cancelling its own timer).
    bool drop() {
        if (phase != Phase::pending) return false;
        phase = Phase::cancelled;
        auto gone = std::exchange(fn, nullptr);
        return true;
    }
};

struct TimerSlotGuard {
    explicit TimerSlotGuard(std::function<void()> fn) : state(std::make_shared<TimerState>()) { state->fn = std::move(fn); }
    ~TimerSlotGuard() { state->drop(); }
    TimerSlotGuard(const TimerSlotGuard&) = delete;
    TimerSlotGuard& operator=(const TimerSlotGuard&) = delete;

    std::shared_ptr<TimerState> state;
};

}  // namespace detail

bool TimerHandle::cancel() { return state_ && state_->drop(); }

bool TimerHandle::isPending() const { return state_ && state_->phase == detail::TimerState::Phase::pending; }

TimerSlot::TimerSlot(std::function<void()> fn) : guard_(std::make_shared<detail::TimerSlotGuard>(std::move(fn))) {}

TimerHandle TimerSlot::handle() const { return TimerHandle(guard_->state); }

bool TimerSlot::fire() {
    auto state = guard_->state;
    if (state->phase != detail::TimerState::Phase::pending) return false;
    state->phase = detail::TimerState::Phase::ran;
    auto fn = std::exchange(state->fn, nullptr);
    fn();
    return true;
}

bool TimerSlot::isPending() const { return guard_->state->phase == detail::TimerState::Phase::pending; }

}  // namespace vexmoor
