#include "PaletteCore/Model/AppBuild.hpp"

namespace vexmoor {

std::string_view builtBuildNumber() { return VEXMOOR_BUILD; }

}  // namespace vexmoor
