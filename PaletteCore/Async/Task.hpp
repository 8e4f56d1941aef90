#pragma once

#include "PaletteCore/Async/TaskCancelled.hpp"
#include "PaletteCore/Async/TaskContext.hpp"

#include <concepts>
#include <exception>
#include <utility>
#include <variant>

namespace vexmoor {

template <class T = void>
class Task;

namespace detail {

struct PromiseBase {
    TaskContext context;
    std::coroutine_handle<> continuation;

    std::suspend_always initial_suspend() const noexcept { return {}; }

    // The awaiting frame resumes on a later turn of the executor, never
    // inside the frame that just finished.
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class P>
        void await_suspend(std::coroutine_handle<P> self) const noexcept {
            self.promise().resumeContinuation();
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() const noexcept { return {}; }

    void resumeContinuation() noexcept;
};

template <class P>
concept TaskPromiseType = std::derived_from<P, PromiseBase>;

template <class T>
class TaskPromise : public PromiseBase {
public:
    Task<T> get_return_object() noexcept;
    void unhandled_exception() noexcept { result_.template emplace<2>(std::current_exception()); }
    void return_value(T value) { result_.template emplace<1>(std::move(value)); }

    T takeResult() {
        if (result_.index() == 2) std::rethrow_exception(std::get<2>(result_));
        return std::move(std::get<1>(result_));
    }

private:
    std::variant<std::monostate, T, std::exception_ptr> result_;
};

template <>
class TaskPromise<void> : public PromiseBase {
public:
    Task<void> get_return_object() noexcept;
    void unhandled_exception() noexcept { exception_ = std::current_exception(); }
    void return_void() noexcept {}

    void takeResult() {
        if (exception_) std::rethrow_exception(exception_);
    }

private:
    std::exception_ptr exception_;
};

}  // namespace detail

// A lazy coroutine: nothing runs until it is awaited by another task or
// started with spawn(), spawnShared() or runUntilComplete(). An awaited task
// runs on its awaiter's executor with its awaiter's stop token, and its
// awaiter continues on a later turn of that executor, never inline. Its
// result or exception reaches the awaiter.
//
// Coroutine lambdas take what they use as parameters, not captures: the
// lambda object is gone once it has returned the task.
template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (handle_) handle_.destroy();
    }

    // A task is awaited once: `co_await std::move(task)` or `co_await f()`.
    auto operator co_await() && noexcept { return Awaiter{std::exchange(handle_, {})}; }

private:
    friend promise_type;

    explicit Task(std::coroutine_handle<promise_type> handle) noexcept : handle_(handle) {}

    // Owns the awaited frame while its awaiter is suspended.
    struct Awaiter {
        std::coroutine_handle<promise_type> child;

        Awaiter(std::coroutine_handle<promise_type> handle) noexcept : child(handle) {}
        Awaiter(const Awaiter&) = delete;
        Awaiter& operator=(const Awaiter&) = delete;
        ~Awaiter() {
            if (child) child.destroy();
        }

        bool await_ready() const noexcept { return false; }
        template <detail::TaskPromiseType P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
            child.promise().context = parent.promise().context;
            child.promise().continuation = parent;
            return child;
        }
        T await_resume() { return child.promise().takeResult(); }
    };

    std::coroutine_handle<promise_type> handle_;
};

namespace detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}

inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

// Reads the running task's context without suspending.
struct ContextAccess {
    const TaskContext* context = nullptr;
    bool await_ready() const noexcept { return false; }
    template <TaskPromiseType P>
    bool await_suspend(std::coroutine_handle<P> self) noexcept {
        context = &self.promise().context;
        return false;
    }
};

struct StopTokenReader : ContextAccess {
    std::stop_token await_resume() const noexcept { return context->stop; }
};

struct ExecutorReader : ContextAccess {
    Executor& await_resume() const noexcept { return *context->executor; }
};

struct CancellationCheck : ContextAccess {
    void await_resume() const {
        if (context->stop.stop_requested()) throw TaskCancelled();
    }
};

}  // namespace detail

// `co_await currentStopToken()`: the running task's stop token, to test
// whether it was cancelled without throwing.
inline detail::StopTokenReader currentStopToken() { return {}; }

// `co_await currentExecutor()`: the executor the running task resumes on.
inline detail::ExecutorReader currentExecutor() { return {}; }

// `co_await checkCancellation()`: throws TaskCancelled when the running task
// was cancelled.
inline detail::CancellationCheck checkCancellation() { return {}; }

}  // namespace vexmoor
