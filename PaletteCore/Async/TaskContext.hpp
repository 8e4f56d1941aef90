#pragma once

#include "PaletteCore/Async/Executor.hpp"

#include <atomic>
#include <coroutine>
#include <memory>
#include <optional>
#include <stop_token>

// The machinery under Task, SharedTask and the awaitables: who owns a
// suspended frame and how it is woken.
//
// Spawned work is a Job that owns its outermost frame, and through it every
// frame it awaits. Whatever can resume the work (a posted resumption, a
// timer, a waiter list) holds the Job strongly; the frames hold it weakly.
// So a frame lives exactly as long as something may still resume it, and
// work nothing can resume any more (its executor was destroyed) is
// unwound, never leaked.
namespace vexmoor::detail {

class Job {
public:
    explicit Job(std::coroutine_handle<> root) noexcept : root_(root) {}
    ~Job() { root_.destroy(); }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    void start() { root_.resume(); }

private:
    std::coroutine_handle<> root_;
};

// What all frames of one piece of work share, handed from each awaiting
// frame to the one it awaits.
struct TaskContext {
    Executor* executor = nullptr;
    std::stop_token stop;
    std::weak_ptr<Job> job;
};

enum class WakeReason { ready, cancelled };

// One suspension of one frame. The first wake settles it; the awaiter
// retires it when it resumes or is destroyed, so no later wake touches the
// frame.
struct WakeState {
    WakeState(const TaskContext& context, std::coroutine_handle<> handle)
        : executor(context.executor), handle(handle), job(context.job) {}

    Executor* const executor;
    const std::coroutine_handle<> handle;
    const std::weak_ptr<Job> job;
    std::atomic<bool> settled{false};
    std::atomic<WakeReason> reason{WakeReason::ready};
};

// Held by what will wake a suspended frame; keeps its work alive until then.
// Copies wake the same suspension. Wakes may come from any thread; the Job
// is always released on its executor's thread, where frames live and die.
class Waker {
public:
    explicit Waker(std::shared_ptr<WakeState> state) : state_(std::move(state)), job_(state_->job.lock()) {}
    Waker(const Waker&) = default;
    Waker(Waker&&) noexcept = default;
    Waker& operator=(const Waker&) = delete;
    Waker& operator=(Waker&& other) noexcept;
    ~Waker() { release(); }

    // Resumes the frame on a later turn of its executor; false when the
    // suspension was settled already.
    bool wake(WakeReason reason = WakeReason::ready);
    const WakeState* suspension() const { return state_.get(); }

private:
    void release() noexcept;

    std::shared_ptr<WakeState> state_;
    std::shared_ptr<Job> job_;
};

// A stop callback: it holds the suspension weakly (it lives in the frame
// itself) and settles it on the executor's thread.
struct StopWake {
    std::weak_ptr<WakeState> state;
    Executor* executor;
    void operator()() const;
};

// The bookkeeping of an awaiter that a stop request may wake early.
class Suspension {
public:
    Suspension() = default;
    Suspension(const Suspension&) = delete;
    Suspension& operator=(const Suspension&) = delete;
    ~Suspension() { retire(); }

    // False, and counted as cancelled, when the work was cancelled already:
    // the awaiter then does not suspend.
    bool arm(const TaskContext& context, std::coroutine_handle<> handle);
    Waker waker() const { return Waker(state_); }
    // Lets a stop request wake the frame; call once the wakers are in place.
    void watchStop(const TaskContext& context);
    // After this no wake reaches the frame.
    void retire() noexcept;
    bool wasCancelled() const { return cancelledEarly_ || (state_ && state_->reason == WakeReason::cancelled); }
    const WakeState* id() const { return state_.get(); }

private:
    std::shared_ptr<WakeState> state_;
    std::optional<std::stop_callback<StopWake>> onStop_;
    bool cancelledEarly_ = false;
};

}  // namespace vexmoor::detail
