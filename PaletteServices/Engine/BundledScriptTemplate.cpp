/*
 * Loads the bundled script template's text from a given folder and sorts failures into two kinds.
 * A missing folder or file becomes the engine's template-missing error. Any other read failure, or
 * contents that are not valid UTF-8, is thrown as a file read error.
 */
#include "PaletteServices/Engine/BundledScriptTemplate.hpp"

#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Script/ScriptGenerator.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <cerrno>
#include <system_error>

namespace vexmoor::BundledScriptTemplate {

std::string load(const std::optional<std::filesystem::path>& directory) {
    if (!directory) throw EngineError::templateMissing();
    const auto path = *directory / ScriptGenerator::templateFileName;
    auto contents = fileio::readWholeFile(path);
    // ENOTDIR covers a path component that is a file and not a folder, and is treated like an
    // absent template.
    if (contents.errorNumber == ENOENT || contents.errorNumber == ENOTDIR) throw EngineError::templateMissing();
    if (contents.errorNumber != 0) fileio::throwReadError(path, contents.errorNumber);
    // A read failure like any other: the file is there but not readable as text.
    if (unicode::validUTF8(contents.data) != contents.data)
        throw fileio::ReadError("not UTF-8 text", path, std::make_error_code(std::errc::illegal_byte_sequence));
    return std::move(contents.data);
}

}  // namespace vexmoor::BundledScriptTemplate
