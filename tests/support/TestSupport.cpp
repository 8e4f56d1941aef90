#include "support/TestSupport.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vexmoor::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexmoor-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::optional<std::filesystem::path> realFixtures() {
    const char* env = std::getenv("VEXMOOR_FIXTURES");
    std::filesystem::path dir = env && *env ? env : VEXMOOR_FIXTURES_DIR;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir / "cubase", ec)) return std::nullopt;
    return dir;
}

std::filesystem::path testFixture(const std::string& relative) {
    return std::filesystem::path(VEXMOOR_TEST_FIXTURES_DIR) / relative;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& path, std::string_view contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace vexmoor::test
