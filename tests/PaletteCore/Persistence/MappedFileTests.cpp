#include "PaletteCore/Persistence/MappedFile.hpp"

#include "PersistenceTestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
using namespace vexmoor::test;

// Nothing to map: the caller falls back as for a missing file. A FIFO
// must not block the opening until some writer comes.
TEST(MappedFileTest, OnlyARegularFileWithBytesMaps) {
    TempDir dir;
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"missing", [](const fs::path&) {}},
        {"empty", [](const fs::path& path) { writeFile(path, ""); }},
        {"a folder", [](const fs::path& path) { fs::create_directory(path); }},
        {"a FIFO", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        const fs::path path = dir / c.name;
        c.make(path);
        EXPECT_FALSE(MappedFile::open(path)) << c.name;
    }
}

TEST(MappedFileTest, KeepsItsBytesWhenANewFileIsRenamedOverIt) {
    TempDir dir;
    const fs::path path = dir / "cache.json";
    writeFile(path, "first");
    auto mapped = MappedFile::open(path);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->bytes(), "first");

    writeFile(dir / "next", "second, longer");
    fs::rename(dir / "next", path);
    EXPECT_EQ(mapped->bytes(), "first");

    // Moved, the bytes go with the value.
    MappedFile moved = std::move(*mapped);
    EXPECT_EQ(moved.bytes(), "first");
    mapped = MappedFile::open(path);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->bytes(), "second, longer");
}

}  // namespace
}  // namespace vexmoor
