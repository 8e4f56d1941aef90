#pragma once

#include "PaletteCore/Async/Task.hpp"

#include <functional>
#include <memory>

namespace vexmoor {

// Awaits `work`, then hands the result to `deliver` together with the
// owner, but only when the owner still exists by then: an answer that comes
// after its starter is gone does nothing. The owner is held weakly
// throughout, so waiting never keeps it alive. An exception of `work`
// reaches the awaiter whether or not the owner exists.
//   spawn(executor, thenIfAlive(weak_from_this(), engine->refreshSlots(),
//                               &PaletteSession::didRefreshSlots));
template <class Owner, class T, class F>
Task<void> thenIfAlive(std::weak_ptr<Owner> owner, Task<T> work, F deliver) {
    if constexpr (std::is_void_v<T>) {
        co_await std::move(work);
        if (auto alive = owner.lock()) std::invoke(deliver, *alive);
    } else {
        T result = co_await std::move(work);
        if (auto alive = owner.lock()) std::invoke(deliver, *alive, std::move(result));
    }
}

}  // namespace vexmoor
