#pragma once

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Async/Spawn.hpp"

#include <stdexcept>

namespace vexmoor {

// For tests: runs `work` on the manual executor to its end and gives its
// result, or throws its exception. Whenever nothing is ready, virtual time
// moves to the next timer. Throws std::logic_error when the work waits for
// something no posted function or timer will bring (a watch, another
// thread); it stays suspended then, and goes with the executor.
template <class T>
T runUntilComplete(ManualExecutor& executor, Task<T> work, std::stop_token stop = {}) {
    auto state = std::make_shared<detail::SharedState<T>>();
    detail::runShared(std::move(work), state).start(executor, std::move(stop));
    for (;;) {
        executor.runUntilIdle();
        if (state->isDone()) return state->take();
        const auto next = executor.nextDeadline();
        if (!next) throw std::logic_error("the task waits for something nothing will bring");
        executor.advance(*next - executor.clock().monotonicNow());
    }
}

}  // namespace vexmoor
