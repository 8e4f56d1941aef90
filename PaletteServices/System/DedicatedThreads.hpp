#pragma once

#include "PaletteCore/Async/CompletionSource.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace vexmoor {

// Runs blocking bodies each on a new named thread of its own and hands
// each result back on the main executor, for work that may block for
// seconds (Accessibility reads of a busy Cubase) and must keep the main
// thread free. Nothing joins the threads: each ends when its body returns.
//
// The threads reach the main side only through shared state that the
// destructor closes: a result that arrives after it does nothing, and the
// awaiters still waiting then get BrokenPromise. Make it on the main thread
// and destroy it there, before the executor.
class DedicatedThreads {
public:
    explicit DedicatedThreads(Executor& main);
    ~DedicatedThreads();
    DedicatedThreads(const DedicatedThreads&) = delete;
    DedicatedThreads& operator=(const DedicatedThreads&) = delete;

    // Starts a thread called `name` (cut to 15 bytes) that runs `body` once;
    // its value or exception (a copy of their own) reaches the awaiters on
    // the main executor.
    // Cancelling an awaiter does not interrupt the body. Main thread only;
    // throws std::system_error when no thread can be made.
    template <class F>
    SharedTask<std::invoke_result_t<F&>> run(std::string name, F body);

    // Bodies started and not yet handed back.
    std::size_t pendingCount() const { return shared_->pending.size(); }

private:
    struct Shared {
        std::mutex mutex;
        Executor* main = nullptr;  // null once closed; guarded by `mutex`
        // Main thread only: the sources of the results still to come. The
        // threads hold them weakly, so none is ever released on a thread.
        std::unordered_map<std::uint64_t, std::shared_ptr<void>> pending;
        std::uint64_t lastID = 0;
    };

    using Completion = std::function<void(void* source)>;

    // Posts `complete` to the main executor unless closed; any thread.
    static void deliver(const std::shared_ptr<Shared>& shared, std::uint64_t id, Completion complete);
    static void startThread(std::string name, std::function<void()> body);

    std::shared_ptr<Shared> shared_;
};

template <class F>
SharedTask<std::invoke_result_t<F&>> DedicatedThreads::run(std::string name, F body) {
    using T = std::invoke_result_t<F&>;
    auto source = std::make_shared<CompletionSource<T>>();
    auto task = source->task();
    const std::uint64_t id = ++shared_->lastID;
    shared_->pending.emplace(id, source);
    try {
        startThread(std::move(name), [shared = shared_, id, body = std::move(body)]() mutable {
            deliver(shared, id, [result = WorkResult<T>::of(body)](void* s) mutable {
                static_cast<CompletionSource<T>*>(s)->setResult(std::move(result));
            });
        });
    } catch (...) {
        shared_->pending.erase(id);
        throw;
    }
    return task;
}

}  // namespace vexmoor
