#include "PaletteCore/Async/Sleep.hpp"

namespace vexmoor {

bool SleepAwaiter::suspend(const detail::TaskContext& context, std::coroutine_handle<> self) {
    if (!suspension_.arm(context, self)) return false;
    timer_ = context.executor->postAfter(delay_, [waker = suspension_.waker()]() mutable { waker.wake(); });
    suspension_.watchStop(context);
    return true;
}

void SleepAwaiter::await_resume() {
    suspension_.retire();
    timer_.cancel();
    if (suspension_.wasCancelled()) throw TaskCancelled();
}

}  // namespace vexmoor
