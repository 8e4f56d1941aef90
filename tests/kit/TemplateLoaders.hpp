#pragma once

#include "PaletteServices/Engine/EngineDependencies.hpp"

#include <string>

namespace vexmoor::test {

// Template loaders for the engine: the template of the source tree, a
// text of the test's own, or none at all (EngineError templateMissing).
EngineDependencies::TemplateLoader sourceTemplateLoader();
EngineDependencies::TemplateLoader textTemplateLoader(std::string text);
EngineDependencies::TemplateLoader missingTemplateLoader();

}  // namespace vexmoor::test
