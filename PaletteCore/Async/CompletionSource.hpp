#pragma once

#include "PaletteCore/Async/SharedTask.hpp"

namespace vexmoor {

// The completing side of a SharedTask, for an answer that arrives through a
// callback (a reply from the script, a result handed back by a worker).
// Copies complete one result; the first completion wins, from any thread.
// When the last copy goes without completing, the awaiters get
// BrokenPromise.
//
// Hand the source over before awaiting its task: a frame that keeps the only
// copy while it waits can never be woken by the loss of it.
template <class T>
class CompletionSource {
public:
    CompletionSource() : producer_(std::make_shared<Producer>()) {}

    // False when the result was set before (or the task was cancelled).
    template <class... A>
        requires(std::is_void_v<T> ? sizeof...(A) == 0 : std::is_constructible_v<detail::Stored<T>, A...>)
    bool setValue(A&&... value) {
        return producer_->state->setValue(std::forward<A>(value)...);
    }
    // An error caught on any thread, as ErrorValue::current() took it there.
    bool setError(ErrorValue error) { return producer_->state->setError(std::move(error)); }
    // The value or the error of work that ran on another thread.
    bool setResult(WorkResult<T>&& result) { return producer_->state->setResult(std::move(result)); }

    SharedTask<T> task() const { return SharedTask<T>(producer_->state); }
    bool isDone() const { return producer_->state->isDone(); }
    // Requested when the task is cancelled: the answer is no longer wanted.
    std::stop_token stopToken() const { return producer_->state->stopSource().get_token(); }

private:
    struct Producer {
        Producer() = default;
        Producer(const Producer&) = delete;
        Producer& operator=(const Producer&) = delete;
        ~Producer() { state->setError(ErrorValue::of(BrokenPromise())); }

        std::shared_ptr<detail::SharedState<T>> state = std::make_shared<detail::SharedState<T>>();
    };

    std::shared_ptr<Producer> producer_;
};

}  // namespace vexmoor
