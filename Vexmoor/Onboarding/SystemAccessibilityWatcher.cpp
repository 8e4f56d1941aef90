#include "PaletteCore/Async/Executor.hpp"
#include "PaletteCore/Async/TimerHandle.hpp"
#include "Vexmoor/Onboarding/AccessibilityWatching.hpp"

namespace vexmoor {

SystemAccessibilityWatcher::SystemAccessibilityWatcher(Executor& main) : main_(main) {}

SystemAccessibilityWatcher::~SystemAccessibilityWatcher() { stop(); }

void SystemAccessibilityWatcher::start(std::function<void()> onCheck) {
    if (timer_) return;
    onCheck_ = std::move(onCheck);
    timer_ = std::make_shared<TimerHandle>();
    arm();
}

void SystemAccessibilityWatcher::stop() {
    if (!timer_) return;
    timer_->cancel();
    timer_.reset();
    onCheck_ = nullptr;
}

void SystemAccessibilityWatcher::arm() {
    const std::weak_ptr<TimerHandle> weak = timer_;
    *timer_ = main_.postAfter(interval, [this, weak] {
        // A firing after stop(), or after a stop and a new start, is stale.
        if (weak.lock() != timer_ || !timer_) return;
        arm();
        // A copy: the check may stop the watcher and drop the function.
        const auto check = onCheck_;
        if (check) check();
    });
}

}  // namespace vexmoor
