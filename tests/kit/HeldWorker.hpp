#pragma once

#include "PaletteCore/Async/Executor.hpp"

#include <cstddef>
#include <deque>

namespace vexmoor::test {

// The engine's worker for background work (catalog pipeline, index
// builds), on the test's main thread. Posted work runs on a later turn of
// the main executor, unless the worker holds: then it waits until the test
// runs it, in any order, so that a later job may finish first. Only
// posted work: it has no timers or watches.
class HeldWorker final : public Executor {
public:
    explicit HeldWorker(Executor& main) : main_(main) {}

    void post(Function fn) override;
    TimerHandle postAfter(Duration delay, Function fn) override;
    FdWatch watch(int fd, FdEvent event, Function fn) override;
    bool isCurrent() const override { return false; }

    void hold() { holding_ = true; }
    // Hands every held job to the main executor, oldest first, and stops holding.
    void release();
    // Hands the oldest or the newest held job to the main executor; false
    // when none is held.
    bool runOldest();
    bool runNewest();
    std::size_t heldCount() const { return held_.size(); }
    // Jobs posted so far, held or not.
    std::size_t postCount() const { return posts_; }

private:
    Executor& main_;
    bool holding_ = false;
    std::deque<Function> held_;
    std::size_t posts_ = 0;
};

}  // namespace vexmoor::test
