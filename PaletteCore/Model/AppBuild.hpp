#pragma once

#include <string_view>

namespace vexmoor {

// The build number this build carries, the same in the app and the tool:
// the app announces it in the control socket's hello and the tool compares.
std::string_view builtBuildNumber();

// The project's version ("1.0.0"), the same in the app and the tool: the
// app reports it in `status` and shows it in its About window.
std::string_view builtVersion();

}  // namespace vexmoor
