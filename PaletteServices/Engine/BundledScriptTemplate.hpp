#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vexmoor {

// The MIDI Remote script template shipped with the programs, in the folder
// of bundled files: share/vexmoor beside the programs of an install tree
// (<prefix>/bin and <prefix>/share/vexmoor), which the build copies to its
// own tree, so that programs run from the build find it too.
namespace BundledScriptTemplate {

// The first share/vexmoor folder in this program's folder or the two
// above it; none when there is none.
std::optional<std::filesystem::path> resourceDirectory();

// The template's text from `directory`. Throws EngineError templateMissing
// when there is no folder or no template in it; a failed read, or text that
// is not UTF-8, throws std::filesystem::filesystem_error.
std::string load(const std::optional<std::filesystem::path>& directory);
inline std::string load() { return load(resourceDirectory()); }

}  // namespace BundledScriptTemplate

}  // namespace vexmoor
