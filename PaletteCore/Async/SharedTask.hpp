#pragma once

#include "PaletteCore/Async/Task.hpp"
#include "PaletteCore/Async/WorkResult.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace vexmoor {

namespace detail {

// One result that several frames await. Set once, from any thread; the
// waiters are woken in the order they began to wait. An error is kept as a
// value: each awaiter throws a copy of its own, on its own thread.
template <class T>
class SharedState {
public:
    template <class... A>
    bool setValue(A&&... value) {
        return complete(std::in_place, std::forward<A>(value)...);
    }
    bool setError(ErrorValue error) { return complete(std::move(error)); }
    bool setResult(WorkResult<T>&& result) { return complete(std::move(result)); }

    bool isDone() const {
        std::lock_guard lock(mutex_);
        return result_.has_value();
    }

    // False when the result is in already: the awaiter then goes on at once.
    bool addWaiter(Waker waker) {
        std::lock_guard lock(mutex_);
        if (result_) return false;
        waiters_.push_back(std::move(waker));
        return true;
    }

    void removeWaiter(const WakeState* suspension) {
        if (!suspension) return;
        std::vector<Waker> removed;  // released outside the lock
        std::lock_guard lock(mutex_);
        auto found = std::find_if(waiters_.begin(), waiters_.end(),
                                  [&](const Waker& waker) { return waker.suspension() == suspension; });
        if (found == waiters_.end()) return;
        removed.push_back(std::move(*found));
        waiters_.erase(found);
    }

    // A copy of the value for one of several awaiters, or its error.
    T get() const {
        std::lock_guard lock(mutex_);
        return result_->get();
    }

    // The value itself, for the one reader of a result nobody else sees.
    T take() {
        std::lock_guard lock(mutex_);
        return std::move(*result_).get();
    }

    // Requested when the result is no longer wanted.
    std::stop_source& stopSource() { return stop_; }

private:
    template <class... A>
    bool complete(A&&... args) {
        std::vector<Waker> woken;
        {
            std::lock_guard lock(mutex_);
            if (result_) return false;
            result_.emplace(std::forward<A>(args)...);
            woken.swap(waiters_);
        }
        for (auto& waker : woken) waker.wake();
        return true;
    }

    mutable std::mutex mutex_;
    std::optional<WorkResult<T>> result_;
    std::vector<Waker> waiters_;
    std::stop_source stop_;
};

}  // namespace detail

// A result several tasks may await, each getting a copy of the value or of
// the error; made by spawnShared() from work, or by a CompletionSource.
// Awaiting a finished one goes on without suspending; otherwise the awaiter
// continues on a later turn of its own executor. An awaiter whose own task
// is cancelled leaves with TaskCancelled and the result stays for the others.
// Dropping every handle neither cancels nor stops the work.
template <class T>
class SharedTask {
public:
    // For spawnShared() and CompletionSource.
    explicit SharedTask(std::shared_ptr<detail::SharedState<T>> state) : state_(std::move(state)) {}

    bool isDone() const { return state_->isDone(); }

    // Wakes every awaiter with TaskCancelled, unless the result came first,
    // and requests the work's stop token: spawned work stops at its next
    // await. Thread safe.
    void cancel() const {
        state_->stopSource().request_stop();
        state_->setError(ErrorValue::of(TaskCancelled()));
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<detail::SharedState<T>> state) : state_(std::move(state)) {}
        ~Awaiter() {
            suspension_.retire();
            state_->removeWaiter(suspension_.id());
        }

        bool await_ready() const { return state_->isDone(); }
        template <detail::TaskPromiseType P>
        bool await_suspend(std::coroutine_handle<P> self) {
            const auto& context = self.promise().context;
            if (!suspension_.arm(context, self)) return false;
            if (!state_->addWaiter(suspension_.waker())) return false;
            suspension_.watchStop(context);
            return true;
        }
        T await_resume() {
            suspension_.retire();
            if (suspension_.wasCancelled()) throw TaskCancelled();
            return state_->get();
        }

    private:
        std::shared_ptr<detail::SharedState<T>> state_;
        detail::Suspension suspension_;
    };

    Awaiter operator co_await() const { return Awaiter(state_); }

private:
    std::shared_ptr<detail::SharedState<T>> state_;
};

}  // namespace vexmoor
