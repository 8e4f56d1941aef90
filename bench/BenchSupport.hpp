#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace vexmoor::bench {

// The real Cubase files, when present (VEXMOOR_FIXTURES overrides).
inline std::optional<std::filesystem::path> realFixtures() {
    const char* env = std::getenv("VEXMOOR_FIXTURES");
    std::filesystem::path dir = env && *env ? env : VEXMOOR_FIXTURES_DIR;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir / "cubase", ec)) return std::nullopt;
    return dir;
}

}  // namespace vexmoor::bench
