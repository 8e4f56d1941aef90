#pragma once

#include <functional>
#include <utility>

namespace vexmoor {

// A declared stretch of latency-critical work, held while command sequences
// run; it ends with end() or when the value goes. Move-only; main thread.
class ProcessActivity {
public:
    ProcessActivity() = default;
    // An activity that runs `onEnd` once when it ends (nothing for none).
    explicit ProcessActivity(std::function<void()> onEnd) : active_(true), onEnd_(std::move(onEnd)) {}
    ProcessActivity(ProcessActivity&& other) noexcept
        : active_(std::exchange(other.active_, false)), onEnd_(std::exchange(other.onEnd_, nullptr)) {}
    ProcessActivity& operator=(ProcessActivity&& other) noexcept {
        if (this != &other) {
            end();
            active_ = std::exchange(other.active_, false);
            onEnd_ = std::exchange(other.onEnd_, nullptr);
        }
        return *this;
    }
    ProcessActivity(const ProcessActivity&) = delete;
    ProcessActivity& operator=(const ProcessActivity&) = delete;
    ~ProcessActivity() { end(); }

    bool isActive() const { return active_; }
    void end() {
        if (!std::exchange(active_, false)) return;
        if (auto onEnd = std::exchange(onEnd_, nullptr)) onEnd();
    }

private:
    bool active_ = false;
    std::function<void()> onEnd_;
};

}  // namespace vexmoor
