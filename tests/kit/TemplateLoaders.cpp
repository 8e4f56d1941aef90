/*
 * Template loaders for engine tests. One reads the template from the source tree's resources
 * folder on each call, one returns a fixed text, and one always throws templateMissing.
 */
#include "kit/TemplateLoaders.hpp"

#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Script/ScriptGenerator.hpp"
#include "support/TestSupport.hpp"

namespace vexmoor::test {

EngineDependencies::TemplateLoader sourceTemplateLoader() {
    return [] { return readFile(sourcePath("resources/" + std::string(ScriptGenerator::templateFileName))); };
}

EngineDependencies::TemplateLoader textTemplateLoader(std::string text) {
    return [text = std::move(text)] { return text; };
}

EngineDependencies::TemplateLoader missingTemplateLoader() {
    return []() -> std::string { throw EngineError::templateMissing(); };
}

}  // namespace vexmoor::test
