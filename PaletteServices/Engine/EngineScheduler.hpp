#pragma once

#include "PaletteCore/Async/Executor.hpp"

#include <chrono>
#include <functional>
#include <utility>

namespace vexmoor {

// The handle of one delayed main-thread action. Dropping it leaves the
// action scheduled. Move-only; main thread.
class ScheduledAction {
public:
    ScheduledAction() = default;
    explicit ScheduledAction(std::function<void()> cancelHandler) : cancelHandler_(std::move(cancelHandler)) {}
    ScheduledAction(ScheduledAction&& other) noexcept : cancelHandler_(std::exchange(other.cancelHandler_, nullptr)) {}
    ScheduledAction& operator=(ScheduledAction&& other) noexcept {
        cancelHandler_ = std::exchange(other.cancelHandler_, nullptr);
        return *this;
    }
    ScheduledAction(const ScheduledAction&) = delete;
    ScheduledAction& operator=(const ScheduledAction&) = delete;

    // Keeps the action from running. A second call, or one after the
    // action ran, does nothing.
    void cancel() {
        if (auto handler = std::exchange(cancelHandler_, nullptr)) handler();
    }

private:
    std::function<void()> cancelHandler_;
};

// Delayed main-thread actions: the engine's timers, the script link's reply
// and ping timers, the pauses of running sequences.
class EngineScheduler {
public:
    using Duration = std::chrono::nanoseconds;
    using Action = std::function<void()>;

    virtual ~EngineScheduler() = default;

    // Runs `action` once on the main thread after `delay`, unless it is
    // cancelled first.
    virtual ScheduledAction schedule(Duration delay, Action action) = 0;
};

// The main thread's executor timers, on the boot-time clock: a delay that
// spans a sleep of the machine is measured whole.
class TaskScheduler final : public EngineScheduler {
public:
    // The executor outlives the scheduler and every action it holds.
    explicit TaskScheduler(Executor& main) : main_(main) {}

    ScheduledAction schedule(Duration delay, Action action) override;

private:
    Executor& main_;
};

}  // namespace vexmoor
