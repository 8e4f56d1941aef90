#pragma once

#include "PaletteCore/Async/SharedTask.hpp"

namespace vexmoor {

namespace detail {

// The outermost frame of spawned work: owned by its Job, awaited by nobody.
class Root {
public:
    struct promise_type : PromiseBase {
        Root get_return_object() noexcept { return Root(std::coroutine_handle<promise_type>::from_promise(*this)); }
        void return_void() noexcept {}
        // Every root body catches what its work throws.
        void unhandled_exception() noexcept {}
    };

    Root(Root&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;
    ~Root() {
        if (handle_) handle_.destroy();
    }

    // Gives the frame to a new Job and posts its start; the posted function
    // holds the only reference, so the executor owns the work from here on.
    void start(Executor& executor, std::stop_token stop) &&;

private:
    explicit Root(std::coroutine_handle<promise_type> handle) noexcept : handle_(handle) {}

    std::coroutine_handle<promise_type> handle_;
};

Root runDetached(Task<void> work);

template <class T>
Root runShared(Task<T> work, std::shared_ptr<SharedState<T>> state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(work);
            state->setValue();
        } else {
            T value = co_await std::move(work);
            state->setValue(std::move(value));
        }
    } catch (...) {
        // Its awaiters may run on other executors, and threads.
        state->setError(ErrorValue::current());
    }
}

}  // namespace detail

// Starts `work` on a later turn of `executor`, with `stop` as its stop
// token, and lets it run to its end: the executor owns it, not the caller,
// so the caller may go away meanwhile. What escapes the work is dropped,
// TaskCancelled or not: work that must report a failure catches its own.
// Callable from any thread.
void spawn(Executor& executor, Task<void> work, std::stop_token stop = {});

// Starts `work` as spawn() does, and gives a handle several tasks may await.
// SharedTask::cancel() is the work's stop token.
template <class T>
SharedTask<T> spawnShared(Executor& executor, Task<T> work) {
    auto state = std::make_shared<detail::SharedState<T>>();
    auto stop = state->stopSource().get_token();
    detail::runShared(std::move(work), state).start(executor, std::move(stop));
    return SharedTask<T>(std::move(state));
}

}  // namespace vexmoor
