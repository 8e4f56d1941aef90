#include "Vexmoor/Support/OneShotScheduler.hpp"

#include "PaletteCore/Async/Executor.hpp"

#include <chrono>
#include <cmath>
#include <utility>

namespace vexmoor {

namespace {

class MainQueueAction final : public OneShotAction {
public:
    explicit MainQueueAction(std::function<void()> action) : action_(std::move(action)) {}
    void cancel() override { action_ = nullptr; }
    // Takes the action out first, so it runs at most once.
    void run() {
        auto action = std::exchange(action_, nullptr);
        if (action) action();
    }

private:
    std::function<void()> action_;
};

Executor::Duration delayOf(double seconds) {
    // A century stands for "never" without overflowing the clock.
    constexpr double longest = 100.0 * 365 * 24 * 3600;
    if (!(seconds > 0)) return Executor::Duration::zero();
    return std::chrono::duration_cast<Executor::Duration>(std::chrono::duration<double>(std::min(seconds, longest)));
}

}  // namespace

std::shared_ptr<OneShotAction> MainQueueScheduler::schedule(double seconds, std::function<void()> action) {
    auto handle = std::make_shared<MainQueueAction>(std::move(action));
    // The queued call holds the handle until it has run.
    main_->postAfter(delayOf(seconds), [handle] { handle->run(); });
    return handle;
}

}  // namespace vexmoor
