#pragma once

#include "PaletteCore/Async/Executor.hpp"
#include "PaletteCore/Async/WorkResult.hpp"

#include <future>
#include <string>
#include <thread>

namespace vexmoor {

class RunLoop;

// A worker thread that is also an executor: functions posted to it run one
// after another on that thread, and a task spawned on it (or work handed to
// it with runOn()) runs there. Timers and watches belong to the worker, as
// for every executor: set them from work running on the queue.
class SerialQueue final : public Executor {
public:
    // `label` names the queue in logs and, its last dot-separated part cut
    // to 15 bytes, the thread. Throws std::system_error when the thread or
    // its loop cannot be made.
    explicit SerialQueue(std::string label);
    // Runs everything posted before, then ends the thread; timers still
    // pending are dropped unrun. Never from the queue's own thread.
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(Function fn) override;
    TimerHandle postAfter(Duration delay, Function fn) override;
    FdWatch watch(int fd, FdEvent event, Function fn) override;
    bool isCurrent() const override;

    const std::string& label() const { return label_; }

private:
    void work(std::string threadName, std::promise<WorkResult<RunLoop*>>& ready);

    std::string label_;
    RunLoop* loop_ = nullptr;
    std::thread thread_;
};

}  // namespace vexmoor
