#include "PaletteServices/System/InstallTree.hpp"

namespace vexmoor::InstallTree {

std::optional<std::filesystem::path> prefix(const std::filesystem::path& executable) {
    if (!executable.is_absolute() || !executable.has_filename()) return std::nullopt;
    const auto bin = executable.parent_path();
    if (bin.filename() != "bin") return std::nullopt;
    auto root = bin.parent_path();
    std::error_code error;
    if (!std::filesystem::is_directory(root / "share" / "vexmoor", error)) return std::nullopt;
    return root;
}

}  // namespace vexmoor::InstallTree
