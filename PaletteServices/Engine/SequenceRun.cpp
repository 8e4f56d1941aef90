/*
 * Runs a sequence's pauses and stops: pause arms a timer and waits on a completion that endPause
 * fulfils, whether the timer fires or stop() ends it early.
 */
#include "PaletteServices/Engine/SequenceRun.hpp"

#include <chrono>

namespace vexmoor {

void SequenceRun::sent(ScriptLink::TicketPtr ticket) {
    // Pruning settled tickets on each send keeps the list to requests that may still be queued.
    std::erase_if(tickets_, [](const ScriptLink::TicketPtr& kept) { return !kept->isPending(); });
    tickets_.push_back(std::move(ticket));
}

void SequenceRun::stop(StopReason reason) {
    if (!stopReason_) stopReason_ = reason;
    endPause();
}

void SequenceRun::endPause() {
    if (!wait_) return;
    // Taken out first: the timer and a stop resume the loop once between them.
    Wait wait = std::move(*wait_);
    wait_.reset();
    wait.timer.cancel();
    wait.resume.setValue();
}

Task<void> SequenceRun::pause(std::int64_t milliseconds, EngineScheduler& scheduler) {
    // A new pause first ends any running one, so its waiter resumes rather than waiting forever.
    endPause();
    CompletionSource<void> resume;
    SharedTask<void> resumed = resume.task();
    // The timer holds the run weakly; once the run is gone it does nothing.
    auto timer = scheduler.schedule(std::chrono::milliseconds(milliseconds), [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->endPause();
    });
    wait_.emplace(Wait{std::move(resume), std::move(timer)});
    co_await resumed;
}

}  // namespace vexmoor
