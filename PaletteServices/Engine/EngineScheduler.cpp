/*
 * Posts each action as a delayed main-executor timer; the returned handle cancels that timer.
 */
#include "PaletteServices/Engine/EngineScheduler.hpp"

namespace vexmoor {

ScheduledAction TaskScheduler::schedule(Duration delay, Action action) {
    auto timer = main_.postAfter(delay, std::move(action));
    return ScheduledAction([timer]() mutable { timer.cancel(); });
}

}  // namespace vexmoor
