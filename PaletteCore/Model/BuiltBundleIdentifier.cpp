// Alone in its file: the programs `cmake --install` installs link a copy of
// this file built with the installed variant's identifier, which then stands
// in for the library's.
#include "PaletteCore/Model/AppVariant.hpp"

#ifndef VEXMOOR_BUNDLE_IDENTIFIER
#error "the build chooses the bundle identifier"
#endif

namespace vexmoor {

std::string_view builtBundleIdentifier() { return VEXMOOR_BUNDLE_IDENTIFIER; }

}  // namespace vexmoor
