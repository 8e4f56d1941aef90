#pragma once

#include "PaletteCore/CLI/CLIError.hpp"
#include "PaletteCore/Engine/EngineError.hpp"

namespace vexmoor::CLIErrorText {

// The control-socket form of an engine error: a code chosen by the case and
// the error's own text (the Accessibility case gets the tool's sentence).
// The command-line tool's offline generator reports engine errors with it.
CLIError error(const EngineError& error);

}  // namespace vexmoor::CLIErrorText
