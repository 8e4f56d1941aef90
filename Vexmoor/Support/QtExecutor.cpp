/*
 * Runs an executor's work on the Qt event loop through one shared State object. Posts from any
 * thread go into a mutex-guarded queue that one queued invocation drains per batch. Timers sit in
 * a map ordered by deadline, served by one single-shot QTimer armed for the earliest. Each
 * descriptor watch owns a QSocketNotifier parented to the context object. Callbacks hold only weak
 * pointers to State, so one delivered after State is gone does nothing, and the destructor's
 * shutDown closes the queue and drops pending work.
 */
#include "Vexmoor/Support/QtExecutor.hpp"

#include "PaletteCore/Async/HeldWork.hpp"
#include "PaletteServices/System/Log.hpp"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace vexmoor {

namespace {

// Every function run from the event loop goes through here, so an exception is logged and never
// propagates into Qt.
void runGuarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& error) {
        Log("executor").error(std::string("main-thread work failed: ") + error.what());
    } catch (...) {
        Log("executor").error("main-thread work failed");
    }
}

}  // namespace

struct QtExecutor::State : std::enable_shared_from_this<QtExecutor::State> {
    // Posts may come from any thread: the queue and the closed flag are
    // guarded; everything else belongs to the executor's thread.
    std::mutex mutex;
    std::deque<Function> posted;
    bool drainScheduled = false;
    bool closed = false;

    QObject context;
    QTimer timer;
    struct TimerKey {
        BootClock::time_point deadline;
        std::uint64_t sequence;
        friend auto operator<=>(const TimerKey&, const TimerKey&) = default;
    };
    // Ordered by deadline, then sequence, so timers with equal deadlines fire in posting order and
    // never collide as keys.
    std::map<TimerKey, TimerSlot> timers;
    std::uint64_t nextSequence = 0;

    struct Watch {
        WatchSlot slot;
        QSocketNotifier* notifier;
    };
    // At most one watch per descriptor and event pair; watch() throws on a second.
    std::map<std::pair<int, FdEvent>, Watch> watches;

    // Called with the mutex held.
    void scheduleDrain() {
        // One pending invocation serves every post made before it runs, since drain takes the
        // whole queue; drain clears the flag under the same lock.
        if (drainScheduled) return;
        drainScheduled = true;
        std::weak_ptr<State> weak = weak_from_this();
        QMetaObject::invokeMethod(
            &context,
            [weak] {
                if (auto self = weak.lock()) self->drain();
            },
            Qt::QueuedConnection);
    }

    // Runs what was posted before this turn began; what those functions
    // post waits for the next turn, so the loop keeps serving its events.
    void drain() {
        std::deque<Function> batch;
        {
            std::lock_guard lock(mutex);
            drainScheduled = false;
            batch.swap(posted);
        }
        // A function may destroy the executor; holding State keeps the members drain still reads
        // alive, and the closed check then stops the rest of the batch.
        auto keepAlive = shared_from_this();
        while (!batch.empty()) {
            Function fn = std::move(batch.front());
            batch.pop_front();
            runGuarded(fn);
            std::lock_guard lock(mutex);
            if (closed) return;
        }
    }

    void armTimer() {
        while (!timers.empty() && !timers.begin()->second.isPending()) timers.erase(timers.begin());
        if (timers.empty()) {
            timer.stop();
            return;
        }
        const auto remaining = timers.begin()->first.deadline - BootClock::now();
        // Rounded up: Qt counts whole milliseconds and must not wake early.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining);
        // Clamped to 0 for an overdue deadline and to INT32_MAX for a far one, since QTimer takes
        // an int; for example 2.3 ms remaining arms 3 ms.
        timer.start(static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(ms.count(), INT32_MAX))));
    }

    void fireDueTimers() {
        auto keepAlive = shared_from_this();
        const auto now = BootClock::now();
        std::vector<TimerSlot> due;
        // Due slots are moved out before any fires, so a fired function may add or cancel timers
        // without disturbing this loop; a QTimer wake before the deadline finds none due and just
        // re-arms.
        while (!timers.empty() && timers.begin()->first.deadline <= now) {
            due.push_back(std::move(timers.begin()->second));
            timers.erase(timers.begin());
        }
        for (auto& slot : due) {
            runGuarded([&slot] { slot.fire(); });
            if (closed) return;
        }
        armTimer();
    }

    void shutDown() {
        {
            std::lock_guard lock(mutex);
            closed = true;
        }
        timer.stop();
        // Destroying held work may post more; that is destroyed as well.
        for (;;) {
            std::deque<Function> dropped;
            {
                std::lock_guard lock(mutex);
                dropped.swap(posted);
            }
            if (dropped.empty()) break;
        }
        // Moved into locals first, so anything the destroyed slots do to timers or watches meets
        // empty members.
        auto droppedTimers = std::move(timers);
        droppedTimers.clear();
        auto droppedWatches = std::move(watches);
        for (auto& [key, watch] : droppedWatches) delete watch.notifier;
        droppedWatches.clear();
    }
};

QtExecutor::QtExecutor() : state_(std::make_shared<State>()) {
    state_->timer.setSingleShot(true);
    state_->timer.setTimerType(Qt::PreciseTimer);
    std::weak_ptr<State> weak = state_;
    QObject::connect(&state_->timer, &QTimer::timeout, &state_->context, [weak] {
        if (auto self = weak.lock()) self->fireDueTimers();
    });
}

QtExecutor::~QtExecutor() { state_->shutDown(); }

void QtExecutor::post(Function fn) {
    std::unique_lock lock(state_->mutex);
    if (state_->closed) {
        lock.unlock();
        return;  // destroyed unrun, outside the lock
    }
    state_->posted.push_back(std::move(fn));
    state_->scheduleDrain();
}

TimerHandle QtExecutor::postAfter(Duration delay, Function fn) {
    TimerSlot slot(std::move(fn));
    auto handle = slot.handle();
    const auto deadline = deadlineAfter(BootClock::now(), delay);
    state_->timers.emplace(State::TimerKey{deadline, state_->nextSequence++}, std::move(slot));
    state_->armTimer();
    return handle;
}

FdWatch QtExecutor::watch(int fd, FdEvent event, Function fn) {
    const auto key = std::make_pair(fd, event);
    if (state_->watches.contains(key)) throw std::logic_error("a descriptor is watched once per event");
    // A child of the context, so a notifier still waiting for its deferred
    // deletion goes with the executor.
    auto* notifier = new QSocketNotifier(fd, event == FdEvent::readable ? QSocketNotifier::Read : QSocketNotifier::Write,
                                         &state_->context);
    std::weak_ptr<State> weak = state_;
    WatchSlot slot(std::move(fn), [weak, key, notifier] {
        auto self = weak.lock();
        if (!self) return;
        auto found = self->watches.find(key);
        // A key reused by a later watch has a different notifier, so cancelling the old handle
        // leaves the new watch in place.
        if (found == self->watches.end() || found->second.notifier != notifier) return;
        // The notifier may be delivering this very call: it goes later.
        notifier->setEnabled(false);
        notifier->deleteLater();
        self->watches.erase(found);
    });
    auto handle = slot.handle();
    // The connection's context is the notifier itself, so the handler goes with it once
    // deleteLater runs.
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [slot]() mutable {
        runGuarded([&slot] { slot.invoke(); });
    });
    state_->watches.emplace(key, State::Watch{std::move(slot), notifier});
    notifier->setEnabled(true);
    return handle;
}

// True only on the thread that owns the context object, the thread that created the executor.
bool QtExecutor::isCurrent() const { return QThread::currentThread() == state_->context.thread(); }

std::size_t QtExecutor::scheduledTimerCount() const { return state_->timers.size(); }

}  // namespace vexmoor
