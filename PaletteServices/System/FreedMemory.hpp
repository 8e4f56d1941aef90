#pragma once

namespace vexmoor {

// Hands memory the process has freed back to the system. The allocator
// otherwise keeps freed blocks for reuse, so a burst of large buffers (the
// answers of a flood of requests, say) would hold the footprint at its peak
// long after they are gone. Any thread; a few milliseconds on a large heap,
// so not for every free.
void returnFreedMemory();

}  // namespace vexmoor
