#include "PaletteServices/Engine/SequenceRun.hpp"

#include <algorithm>
#include <chrono>

namespace vexmoor {

SequenceRun::SequenceRun(std::string title, std::int64_t total, std::vector<Mark> marks)
    : title_(std::move(title)), total_(total), marks_(std::move(marks)) {
    if (!marks_.empty()) show(marks_.front().step, marks_.front().title);
}

void SequenceRun::passed(std::size_t index) {
    if (index + 1 < marks_.size())
        show(marks_[index + 1].step, marks_[index + 1].title);
    else if (!marks_.empty())
        show(total_, marks_.back().title);
}

void SequenceRun::show(std::int64_t step, const std::string& title) {
    step_ = std::min(step, total_);
    stepTitle_ = title;
}

void SequenceRun::sent(ScriptLink::TicketPtr ticket) {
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
    endPause();
    CompletionSource<void> resume;
    SharedTask<void> resumed = resume.task();
    auto timer = scheduler.schedule(std::chrono::milliseconds(milliseconds), [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->endPause();
    });
    wait_.emplace(Wait{std::move(resume), std::move(timer)});
    co_await resumed;
}

}  // namespace vexmoor
