#include "PaletteCore/Async/Spawn.hpp"

namespace vexmoor {

namespace detail {

void Root::start(Executor& executor, std::stop_token stop) && {
    auto job = std::make_shared<Job>(handle_);
    auto handle = std::exchange(handle_, {});
    handle.promise().context = TaskContext{&executor, std::move(stop), job};
    executor.post([job = std::move(job)] { job->start(); });
}

Root runDetached(Task<void> work) {
    try {
        co_await std::move(work);
    } catch (...) {
    }
}

}  // namespace detail

void spawn(Executor& executor, Task<void> work, std::stop_token stop) {
    detail::runDetached(std::move(work)).start(executor, std::move(stop));
}

}  // namespace vexmoor
