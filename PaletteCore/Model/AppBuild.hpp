#pragma once

#include <string_view>

namespace vexmoor {

// The build number this build carries, the same in the app and the tool:
// the app announces it in the control socket's hello and the tool compares.
std::string_view builtBuildNumber();

}  // namespace vexmoor
