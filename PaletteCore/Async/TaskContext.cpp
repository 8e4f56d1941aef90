#include "PaletteCore/Async/TaskContext.hpp"

namespace vexmoor::detail {

Waker& Waker::operator=(Waker&& other) noexcept {
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
        job_ = std::move(other.job_);
    }
    return *this;
}

bool Waker::wake(WakeReason reason) {
    if (!state_ || state_->settled.exchange(true)) return false;
    state_->reason = reason;
    state_->executor->post([state = state_, job = std::move(job_)] { state->handle.resume(); });
    return true;
}

void Waker::release() noexcept {
    if (!job_) return;
    if (state_->executor->isCurrent())
        job_.reset();
    else
        state_->executor->post([job = std::move(job_)] {});
}

void StopWake::operator()() const {
    executor->post([state = state] {
        auto suspension = state.lock();
        if (!suspension || suspension->settled.exchange(true)) return;
        // Unsettled means the awaiter, and so its frame and Job, still exist.
        auto job = suspension->job.lock();
        if (!job) return;
        suspension->reason = WakeReason::cancelled;
        suspension->handle.resume();
    });
}

bool Suspension::arm(const TaskContext& context, std::coroutine_handle<> handle) {
    if (context.stop.stop_requested()) {
        cancelledEarly_ = true;
        return false;
    }
    state_ = std::make_shared<WakeState>(context, handle);
    return true;
}

void Suspension::watchStop(const TaskContext& context) {
    if (context.stop.stop_possible()) onStop_.emplace(context.stop, StopWake{state_, context.executor});
}

void Suspension::retire() noexcept {
    onStop_.reset();
    if (state_) state_->settled = true;
}

}  // namespace vexmoor::detail
