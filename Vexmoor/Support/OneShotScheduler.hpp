#pragma once

#include <functional>
#include <memory>

namespace vexmoor {

class Executor;

// The handle of one scheduled run.
class OneShotAction {
public:
    virtual ~OneShotAction() = default;
    // Keeps the run from happening if it has not yet; afterwards, and on a
    // handle whose action already ran, it does nothing.
    virtual void cancel() = 0;
};

// Runs a callback once on the main thread after some seconds, unless it is
// cancelled first. Dropping the handle does not cancel: only cancel() does.
class OneShotScheduling {
public:
    virtual ~OneShotScheduling() = default;
    // Fractions of seconds are fine; the action never runs inside the call,
    // not even after 0 seconds. Negative or undefined delays count as 0.
    virtual std::shared_ptr<OneShotAction> schedule(double seconds, std::function<void()> action) = 0;
};

// The scheduler of the app: delayed work on the main thread's executor.
// Main thread only.
class MainQueueScheduler final : public OneShotScheduling {
public:
    explicit MainQueueScheduler(Executor& main) : main_(&main) {}
    std::shared_ptr<OneShotAction> schedule(double seconds, std::function<void()> action) override;

private:
    Executor* main_;
};

}  // namespace vexmoor
