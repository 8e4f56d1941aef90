#pragma once

#include "PaletteCore/Async/Task.hpp"
#include "PaletteCore/CLI/CLIProtocol.hpp"
#include "PaletteCore/Model/JSONValue.hpp"
#include "PaletteServices/IPC/CLIEventSink.hpp"

#include <functional>

namespace vexmoor {

// Runs one control-socket request on the main thread and gives the
// command's result; the app's command router is one. Several requests may
// be in its hands at once, and any of them may be cancelled (the task's
// stop token) when its client goes. It reports failures by throwing,
// a CLIError where it can; events go through the sink while it runs.
using CLIRequestHandler = std::function<Task<JSONValue>(CLIRequest request, CLIEventSink sink)>;

}  // namespace vexmoor
