/*
 * Keeps the total of unwritten output against one limit. A release that brings it back under the
 * limit wakes the registered waiters in a later turn. One that leaves it well below its high mark
 * schedules a delayed hand-back of freed memory.
 */
#include "PaletteServices/IPC/CLIOutputBudget.hpp"

#include "PaletteServices/System/FreedMemory.hpp"

#include <algorithm>
#include <utility>

namespace vexmoor {

CLIOutputBudget::CLIOutputBudget(Executor& executor, std::size_t limitBytes, std::size_t shareBytes)
    : executor_(executor), limitBytes_(limitBytes), shareBytes_(shareBytes) {}

CLIOutputBudget::~CLIOutputBudget() { memoryReturn_.cancel(); }

void CLIOutputBudget::add(std::size_t bytes) {
    pendingBytes_ += bytes;
    highMarkBytes_ = std::max(highMarkBytes_, pendingBytes_);
}

void CLIOutputBudget::release(std::size_t bytes) {
    const bool wasExceeded = isExceeded();
    // Clamped, so releasing more than is held leaves 0 instead of wrapping the unsigned count.
    pendingBytes_ -= std::min(bytes, pendingBytes_);
    if (wasExceeded && !isExceeded() && !waiters_.empty() && !wakeScheduled_) {
        // Later, not here: the release comes from inside another
        // connection's write or close.
        wakeScheduled_ = true;
        executor_.post([weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->wakeWaiters();
        });
    }
    // E.g. with a high mark of 20 MiB and 12 MiB held, the total is 8 MiB below the mark, so a
    // return runs 500 ms later, unless one is already pending.
    if (highMarkBytes_ - pendingBytes_ >= returnMemoryAfterBytes && !memoryReturn_.isPending()) {
        memoryReturn_ = executor_.postAfter(returnMemoryDelay, [weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->returnMemory();
        });
    }
}

bool CLIOutputBudget::allowsStart(std::size_t heldBytes, std::size_t requestsRunning) const {
    return !isExceeded() || (heldBytes < shareBytes_ && requestsRunning == 0);
}

void CLIOutputBudget::wakeWhenRoom(const void* waiter, std::function<void()> wake) {
    waiters_.insert_or_assign(waiter, std::move(wake));
}

void CLIOutputBudget::forget(const void* waiter) { waiters_.erase(waiter); }

void CLIOutputBudget::wakeWaiters() {
    wakeScheduled_ = false;
    // Filled again meanwhile: the next release below the budget wakes them.
    if (isExceeded()) return;
    // The map is emptied before the wakes run: a waiter that registers again from inside its wake
    // waits for the next time room comes.
    for (auto& [waiter, wake] : std::exchange(waiters_, {})) wake();
}

void CLIOutputBudget::returnMemory() {
    returnFreedMemory();
    highMarkBytes_ = pendingBytes_;
}

}  // namespace vexmoor
