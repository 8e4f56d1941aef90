#include "PaletteCore/Async/ManualExecutor.hpp"

#include "PaletteCore/Async/HeldWork.hpp"

#include <poll.h>
#include <algorithm>
#include <stdexcept>
#include <vector>

namespace vexmoor {

ManualExecutor::ManualExecutor() : owner_(std::this_thread::get_id()) {}

ManualExecutor::~ManualExecutor() { destroyHeldWork(postedMutex_, posted_, timers_, watches_); }

void ManualExecutor::post(Function fn) {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(fn));
}

TimerHandle ManualExecutor::postAfter(Duration delay, Function fn) {
    const auto deadline = deadlineAfter(clock_.monotonicNow(), delay);
    auto [it, inserted] = timers_.emplace(TimerKey{deadline, nextTimerSequence_++}, TimerSlot(std::move(fn)));
    return it->second.handle();
}

FdWatch ManualExecutor::watch(int fd, FdEvent event, Function fn) {
    if (fd < 0) throw std::invalid_argument("cannot watch a negative descriptor");
    const WatchKey key{fd, event};
    if (watches_.contains(key)) throw std::logic_error("descriptor already watched for this event");
    // The number keeps a removed watch from erasing a newer one on the same key.
    const auto number = nextWatchNumber_++;
    WatchSlot slot(std::move(fn), [this, key, number] {
        auto found = watches_.find(key);
        if (found != watches_.end() && found->second.first == number) watches_.erase(found);
    });
    auto handle = slot.handle();
    watches_.emplace(key, std::pair{number, std::move(slot)});
    return handle;
}

bool ManualExecutor::isCurrent() const { return std::this_thread::get_id() == owner_; }

bool ManualExecutor::runOnePosted() {
    Function fn;
    {
        std::lock_guard lock(postedMutex_);
        if (posted_.empty()) return false;
        fn = std::move(posted_.front());
        posted_.pop_front();
    }
    fn();
    return true;
}

bool ManualExecutor::fireOneDueTimer() {
    const auto now = clock_.monotonicNow();
    while (!timers_.empty() && timers_.begin()->first.first <= now) {
        auto slot = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
        if (slot.fire()) return true;
    }
    return false;
}

std::size_t ManualExecutor::runUntilIdle() {
    std::size_t ran = 0;
    while (runOnePosted() || fireOneDueTimer()) ++ran;
    return ran;
}

std::optional<BootClock::time_point> ManualExecutor::nextDeadline() {
    while (!timers_.empty() && !timers_.begin()->second.isPending()) timers_.erase(timers_.begin());
    if (timers_.empty()) return std::nullopt;
    return timers_.begin()->first.first;
}

std::size_t ManualExecutor::advance(Duration step) {
    if (step < Duration::zero()) throw std::invalid_argument("virtual time cannot go back");
    const auto target = clock_.monotonicNow() + step;
    std::size_t ran = runUntilIdle();
    while (auto next = nextDeadline()) {
        if (*next > target) break;
        clock_.advance(*next - clock_.monotonicNow());
        ran += runUntilIdle();
    }
    clock_.advance(target - clock_.monotonicNow());
    return ran + runUntilIdle();
}

std::size_t ManualExecutor::pollDescriptors() {
    std::vector<WatchSlot> ready;
    {
        std::vector<pollfd> fds;
        for (const auto& [key, entry] : watches_) {
            const short events = key.second == FdEvent::readable ? POLLIN : POLLOUT;
            if (!fds.empty() && fds.back().fd == key.first)
                fds.back().events |= events;
            else
                fds.push_back(pollfd{key.first, events, 0});
        }
        if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0) return 0;
        auto fd = fds.begin();
        for (const auto& [key, entry] : watches_) {
            while (fd->fd != key.first) ++fd;
            const short wanted = (key.second == FdEvent::readable ? POLLIN | POLLPRI : POLLOUT) | POLLHUP | POLLERR;
            if (fd->revents & wanted) ready.push_back(entry.second);
        }
    }
    // A watch removed by an earlier one of this round is skipped by invoke().
    std::size_t ran = 0;
    for (auto& slot : ready)
        if (slot.invoke()) ++ran;
    return ran;
}

bool ManualExecutor::fire(int fd, FdEvent event) {
    auto found = watches_.find({fd, event});
    if (found == watches_.end()) return false;
    auto slot = found->second.second;
    return slot.invoke();
}

}  // namespace vexmoor
