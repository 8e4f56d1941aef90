#pragma once

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteServices/Engine/EngineScheduler.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace vexmoor::test {

// The engine's scheduler on a test's virtual time, remembering every delay
// it was asked for.
class VirtualScheduler final : public EngineScheduler {
public:
    explicit VirtualScheduler(Executor& main) : tasks_(main) {}

    ScheduledAction schedule(Duration delay, Action action) override {
        delays.push_back(delay);
        return tasks_.schedule(delay, std::move(action));
    }

    // Every delay asked for, oldest first.
    std::vector<Duration> delays;

private:
    TaskScheduler tasks_;
};

// A main thread that runs only when the test turns it, on a clock that
// moves only when told: make it first, so that it outlives what runs on it.
struct VirtualTime {
    ManualExecutor executor;
    std::shared_ptr<VirtualScheduler> scheduler = std::make_shared<VirtualScheduler>(executor);

    ManualClock& clock() { return executor.clock(); }
    // Runs what is due without moving time.
    std::size_t runUntilIdle() { return executor.runUntilIdle(); }
    // Moves time, running every timer at its own deadline.
    std::size_t advance(Executor::Duration step) { return executor.advance(step); }
    // Runs what is due, without moving time, until `done` holds or the real
    // `limit` has passed: for work another thread hands back (false then).
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            executor.runUntilIdle();
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

}  // namespace vexmoor::test
