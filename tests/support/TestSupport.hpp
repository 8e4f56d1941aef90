#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vexmoor::test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the value goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The folder of real files written by Cubase, when it is there; realdata
// tests skip themselves otherwise. VEXMOOR_FIXTURES overrides the built-in
// location.
std::optional<std::filesystem::path> realFixtures();

// The project's own small fixtures (tests/fixtures).
std::filesystem::path testFixture(const std::string& relative);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view contents);

}  // namespace vexmoor::test

// Skips the current test when the real Cubase files are not there.
#define VEXMOOR_REQUIRE_REAL_FIXTURES(var)                             \
    const auto var##Opt = ::vexmoor::test::realFixtures();             \
    if (!var##Opt) GTEST_SKIP() << "real Cubase fixtures not present"; \
    const std::filesystem::path& var = *var##Opt
