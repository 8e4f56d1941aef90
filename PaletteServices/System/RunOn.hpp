#pragma once

#include "PaletteCore/Async/CompletionSource.hpp"

#include <type_traits>
#include <utility>

namespace vexmoor {

// Runs `work` on `executor` (a SerialQueue, say) and gives its result to
// whoever awaits, on the awaiter's own executor:
//   auto snapshot = co_await runOn(usageQueue, [events] { return rebuild(events); });
// The work is a plain function: it runs to its end once started. Cancelling
// the returned task before it starts skips it. An exception of the work
// reaches the awaiters as a copy of their own; an executor destroyed
// without running it gives them BrokenPromise.
template <class F>
SharedTask<std::invoke_result_t<F&>> runOn(Executor& executor, F work) {
    using T = std::invoke_result_t<F&>;
    CompletionSource<T> source;
    auto task = source.task();
    executor.post([source = std::move(source), work = std::move(work)]() mutable {
        if (source.stopToken().stop_requested()) return;
        source.setResult(WorkResult<T>::of(work));
    });
    return task;
}

}  // namespace vexmoor
