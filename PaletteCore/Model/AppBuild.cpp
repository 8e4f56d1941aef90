#include "PaletteCore/Model/AppBuild.hpp"

namespace vexmoor {

std::string_view builtBuildNumber() { return VEXMOOR_BUILD; }

std::string_view builtVersion() { return VEXMOOR_VERSION; }

}  // namespace vexmoor
