#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vexmoor::bench {

// The real Cubase files, when present (VEXMOOR_FIXTURES overrides).
inline std::optional<std::filesystem::path> realFixtures() {
    const char* env = std::getenv("VEXMOOR_FIXTURES");
    std::filesystem::path dir = env && *env ? env : VEXMOOR_FIXTURES_DIR;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir / "cubase", ec)) return std::nullopt;
    return dir;
}

// A folder of its own under the temporary folder, named `prefix` and a
// unique ending, so that runs side by side never share files; removed with
// the value.
class ScratchFolder {
public:
    explicit ScratchFolder(std::string_view prefix = "vexmoor-bench") {
        std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace vexmoor::bench
