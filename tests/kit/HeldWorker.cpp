/*
 * Counts each post and hands it straight to the main executor, or, while holding, keeps it in a
 * deque until the test picks the oldest or newest; a job handed over still runs only on a later
 * turn of main.
 */
#include "kit/HeldWorker.hpp"

#include <stdexcept>
#include <utility>

namespace vexmoor::test {

void HeldWorker::post(Function fn) {
    ++posts_;
    if (holding_)
        held_.push_back(std::move(fn));
    else
        main_.post(std::move(fn));
}

TimerHandle HeldWorker::postAfter(Duration, Function) {
    // Timers and descriptor watches throw logic_error at once instead of being queued.
    throw std::logic_error("the held worker runs posted work only");
}

FdWatch HeldWorker::watch(int, FdEvent, Function) { throw std::logic_error("the held worker runs posted work only"); }

void HeldWorker::release() {
    holding_ = false;
    while (runOldest()) {
    }
}

bool HeldWorker::runOldest() {
    if (held_.empty()) return false;
    main_.post(std::move(held_.front()));
    held_.pop_front();
    return true;
}

bool HeldWorker::runNewest() {
    if (held_.empty()) return false;
    main_.post(std::move(held_.back()));
    held_.pop_back();
    return true;
}

}  // namespace vexmoor::test
