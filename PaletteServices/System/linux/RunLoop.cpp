#include "PaletteServices/System/RunLoop.hpp"

#include "PaletteCore/Async/HeldWork.hpp"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace vexmoor {
namespace {

constexpr int maxEventsPerTurn = 64;

[[noreturn]] void throwErrno(const char* operation) {
    throw std::system_error(errno, std::system_category(), operation);
}

FileDescriptor checked(int fd, const char* operation) {
    if (fd < 0) throwErrno(operation);
    return FileDescriptor(fd);
}

}  // namespace

RunLoop::RunLoop()
    : epoll_(checked(::epoll_create1(EPOLL_CLOEXEC), "epoll_create1")),
      wake_(checked(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), "eventfd")),
      timer_(checked(::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK), "timerfd_create")),
      owner_(std::this_thread::get_id()) {
    for (int fd : {wake_.get(), timer_.get()}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        if (::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &event) < 0) throwErrno("epoll_ctl");
    }
}

RunLoop::~RunLoop() { destroyHeldWork(postedMutex_, posted_, timers_, watches_); }

void RunLoop::post(Function fn) {
    // The loop is woken before the lock goes: once its thread can take the
    // function, the function may end the loop and its owner destroy it (a
    // serial queue's stop does), and the destructor waits for the lock.
    std::lock_guard lock(postedMutex_);
    const bool wasEmpty = posted_.empty();
    posted_.push_back(std::move(fn));
    // A queue that was not empty is seen by the loop before it waits again.
    if (wasEmpty) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wake_.get(), &one, sizeof one);
    }
}

TimerHandle RunLoop::postAfter(Duration delay, Function fn) {
    const auto deadline = deadlineAfter(BootClock::now(), delay);
    // Cancelled timers stay until their deadline; sweep them out once they
    // could outnumber the live ones.
    if (timers_.size() >= sweepAt_) {
        std::erase_if(timers_, [](const auto& entry) { return !entry.second.isPending(); });
        sweepAt_ = std::max<std::size_t>(64, 2 * timers_.size());
    }
    auto [it, inserted] = timers_.emplace(TimerKey{deadline, nextTimerSequence_++}, TimerSlot(std::move(fn)));
    return it->second.handle();
}

FdWatch RunLoop::watch(int fd, FdEvent event, Function fn) {
    if (fd < 0) throw std::invalid_argument("cannot watch a negative descriptor");
    auto& watches = watches_[fd];
    auto& entry = watches.of(event);
    if (entry) throw std::logic_error("descriptor already watched for this event");
    // The number keeps a removed watch from clearing a newer one of the same
    // descriptor and event.
    const auto number = nextWatchNumber_++;
    entry.emplace(
        WatchEntry{number, WatchSlot(std::move(fn), [this, fd, event, number] { removeWatch(fd, event, number); })});
    auto handle = entry->slot.handle();
    try {
        updateRegistration(fd, watches);
    } catch (...) {
        entry.reset();
        if (!watches.readable && !watches.writable) watches_.erase(fd);
        throw;
    }
    return handle;
}

bool RunLoop::isCurrent() const { return std::this_thread::get_id() == owner_; }

void RunLoop::run() {
    while (!stopRequested_.exchange(false)) runOnce(Duration::max());
}

void RunLoop::stop() {
    stopRequested_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_.get(), &one, sizeof one);
}

std::size_t RunLoop::runOnce(Duration maxWait) {
    epoll_event events[maxEventsPerTurn];
    int count = ::epoll_wait(epoll_.get(), events, maxEventsPerTurn, waitTimeout(maxWait));
    if (count < 0) count = 0;  // EINTR: the turn runs what is due anyway

    // Slots are copied first: a watch removed by an earlier function of this
    // turn is skipped by invoke(), and a descriptor number reused meanwhile
    // never reaches the new watch.
    std::vector<WatchSlot> ready;
    for (int i = 0; i < count; ++i) {
        const int fd = events[i].data.fd;
        const auto flags = events[i].events;
        if (fd == wake_.get()) {
            drain(fd);
        } else if (fd == timer_.get()) {
            drain(fd);
            armedDeadline_.reset();
        } else if (auto found = watches_.find(fd); found != watches_.end()) {
            const bool failed = flags & (EPOLLHUP | EPOLLERR);
            if (found->second.readable && (failed || (flags & (EPOLLIN | EPOLLPRI))))
                ready.push_back(found->second.readable->slot);
            if (found->second.writable && (failed || (flags & EPOLLOUT))) ready.push_back(found->second.writable->slot);
        }
    }

    std::size_t ran = 0;
    for (auto& slot : ready)
        if (slot.invoke()) ++ran;
    ran += runPosted();
    ran += runDueTimers();
    return ran;
}

int RunLoop::waitTimeout(Duration maxWait) {
    {
        std::lock_guard lock(postedMutex_);
        if (!posted_.empty()) return 0;
    }
    const auto deadline = earliestDeadline();
    if (deadline && *deadline <= BootClock::now()) return 0;
    armTimer(deadline);
    if (maxWait == Duration::max()) return -1;
    if (maxWait <= Duration::zero()) return 0;
    // Rounded up: a wait never ends before `maxWait`.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(maxWait).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

std::optional<BootClock::time_point> RunLoop::earliestDeadline() {
    while (!timers_.empty() && !timers_.begin()->second.isPending()) timers_.erase(timers_.begin());
    if (timers_.empty() || timers_.begin()->first.first == BootClock::time_point::max()) return std::nullopt;
    return timers_.begin()->first.first;
}

void RunLoop::armTimer(std::optional<BootClock::time_point> deadline) {
    if (deadline == armedDeadline_) return;
    itimerspec spec{};
    if (deadline) {
        const auto ns = deadline->time_since_epoch().count();
        spec.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        spec.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        // All zero would disarm: the start of boot time is long past anyway.
        if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
    }
    if (::timerfd_settime(timer_.get(), TFD_TIMER_ABSTIME, &spec, nullptr) < 0) throwErrno("timerfd_settime");
    armedDeadline_ = deadline;
}

void RunLoop::drain(int fd) {
    std::uint64_t value = 0;
    while (::read(fd, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

std::size_t RunLoop::runPosted() {
    // Only what was posted before this point: work that keeps posting cannot
    // starve the timers and watches.
    std::size_t pending = 0;
    {
        std::lock_guard lock(postedMutex_);
        pending = posted_.size();
    }
    std::size_t ran = 0;
    for (; ran < pending; ++ran) {
        Function fn;
        {
            std::lock_guard lock(postedMutex_);
            fn = std::move(posted_.front());
            posted_.pop_front();
        }
        fn();
    }
    return ran;
}

std::size_t RunLoop::runDueTimers() {
    const auto now = BootClock::now();
    std::size_t ran = 0;
    while (!timers_.empty() && timers_.begin()->first.first <= now) {
        auto slot = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
        if (slot.fire()) ++ran;
    }
    return ran;
}

void RunLoop::removeWatch(int fd, FdEvent event, std::uint64_t number) {
    auto found = watches_.find(fd);
    if (found == watches_.end()) return;
    auto& entry = found->second.of(event);
    if (!entry || entry->number != number) return;
    auto gone = std::move(entry);
    entry.reset();
    try {
        updateRegistration(fd, found->second);
    } catch (const std::system_error&) {
        // The descriptor was closed under its watch; the kernel forgot it.
        found->second.registered = false;
    }
    if (!found->second.readable && !found->second.writable) watches_.erase(found);
}

void RunLoop::updateRegistration(int fd, FdWatches& watches) {
    std::uint32_t interest = 0;
    if (watches.readable) interest |= EPOLLIN | EPOLLPRI;
    if (watches.writable) interest |= EPOLLOUT;
    epoll_event event{};
    event.events = interest;
    event.data.fd = fd;
    if (interest == 0) {
        if (watches.registered) ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
        watches.registered = false;
        return;
    }
    int op = watches.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
    if (::epoll_ctl(epoll_.get(), op, fd, &event) < 0) {
        // A descriptor closed and reopened under the same number, or one the
        // kernel already knows: try the other operation once.
        if (!((op == EPOLL_CTL_MOD && errno == ENOENT) || (op == EPOLL_CTL_ADD && errno == EEXIST)))
            throwErrno("epoll_ctl");
        op = op == EPOLL_CTL_MOD ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
        if (::epoll_ctl(epoll_.get(), op, fd, &event) < 0) throwErrno("epoll_ctl");
    }
    watches.registered = true;
}

}  // namespace vexmoor
