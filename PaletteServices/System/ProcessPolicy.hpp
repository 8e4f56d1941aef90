#pragma once

#include <string_view>

namespace vexmoor {

class Log;

// Ignores SIGPIPE for the whole process, so that writing to a socket or pipe
// whose reader has gone fails with EPIPE instead of ending the process.
// Linux has no per-socket switch for it; sends also pass MSG_NOSIGNAL.
// Idempotent and thread safe.
void ignoreBrokenPipeSignal();

// What a broken internal rule does. Services never end the process: tests
// run under `throwLogicError` so the fault surfaces, production under
// `logError` so the app survives it.
enum class InvariantPolicy { logError, throwLogicError };

void setInvariantPolicy(InvariantPolicy policy);
InvariantPolicy invariantPolicy();

// Reports a broken rule: logs it under `log` at error level and, under
// `throwLogicError`, throws std::logic_error with the same text.
void invariantFailed(const Log& log, std::string_view what);

}  // namespace vexmoor
