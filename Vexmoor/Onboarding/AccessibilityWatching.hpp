#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace vexmoor {

class Executor;
class TimerHandle;

// Re-reads the Accessibility trust while the setup shows its page. Main
// thread only.
class AccessibilityWatching {
public:
    virtual ~AccessibilityWatching() = default;
    // `onCheck` runs on the main thread; nothing while already watching.
    virtual void start(std::function<void()> onCheck) = 0;
    // Any time, also when stopped.
    virtual void stop() = 0;
};

// Asks once a second. The desktop broadcasts no trust change, so the timer
// is the only trigger.
class SystemAccessibilityWatcher final : public AccessibilityWatching {
public:
    static constexpr auto interval = std::chrono::seconds(1);

    explicit SystemAccessibilityWatcher(Executor& main);
    ~SystemAccessibilityWatcher() override;

    void start(std::function<void()> onCheck) override;
    void stop() override;
    bool isWatching() const { return timer_ != nullptr; }

private:
    void arm();

    Executor& main_;
    std::function<void()> onCheck_;
    // Shared with the pending call, which does nothing once stopped.
    std::shared_ptr<TimerHandle> timer_;
};

}  // namespace vexmoor
