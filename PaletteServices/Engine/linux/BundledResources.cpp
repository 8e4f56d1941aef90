#include "PaletteServices/Engine/BundledScriptTemplate.hpp"

namespace vexmoor::BundledScriptTemplate {

std::optional<std::filesystem::path> resourceDirectory() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    auto folder = executable.parent_path();
    for (int level = 0; level < 3 && !folder.empty(); ++level, folder = folder.parent_path()) {
        const auto candidate = folder / "share" / "vexmoor";
        if (std::filesystem::is_directory(candidate, error)) return candidate;
        if (folder == folder.parent_path()) break;
    }
    return std::nullopt;
}

}  // namespace vexmoor::BundledScriptTemplate
