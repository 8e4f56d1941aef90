#include "PaletteCore/Async/Task.hpp"

namespace vexmoor::detail {

void PromiseBase::resumeContinuation() noexcept {
    if (!continuation) return;
    // The Job keeps the awaiting frame alive until it has resumed.
    context.executor->post([job = context.job.lock(), next = continuation] { next.resume(); });
}

}  // namespace vexmoor::detail
