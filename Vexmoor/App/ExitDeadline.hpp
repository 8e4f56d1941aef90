#pragma once

#include <chrono>

namespace vexmoor {

// The last guard of an ordered stop. Once everything owed is saved the
// process still runs destructors that wait for worker threads, and a worker
// busy with a large file, or stuck in a call that never returns, would hold
// it there. After `limit`, unless the process has ended by then, a thread of
// its own says so on standard error and in the system log and ends the
// process with `status`, running nothing more. For a process that is
// ending (armed when a quit begins, or for the last steps): it cannot be
// called off.
void armExitDeadline(std::chrono::milliseconds limit, int status);

}  // namespace vexmoor
