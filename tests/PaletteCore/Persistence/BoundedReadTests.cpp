#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Persistence/SchemaJSON.hpp"

#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
using namespace vexmoor::test;

constexpr std::uint64_t twoGiB = std::uint64_t{2} << 30;

// What may stand at a document's path, and what the rule makes of it: never
// a wait, never a read past the bound, and the thing left where it was.
struct OddFileCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::size_t limit;
    int errorNumber;  // 0: admitted and read
    fs::file_type type;
};

const OddFileCase oddFileCases[] = {
    {"a file at its bound", [](const fs::path& p) { writeFile(p, "{}\n"); }, 3, 0, fs::file_type::regular},
    {"a file one byte past its bound", [](const fs::path& p) { writeFile(p, "{ }\n"); }, 3, EFBIG,
     fs::file_type::regular},
    {"a 2 GiB file of zeros", [](const fs::path& p) { writeSparseFile(p, "{", twoGiB); }, SchemaJSON::maxFileBytes,
     EFBIG, fs::file_type::regular},
    {"a FIFO nothing writes to", [](const fs::path& p) { makeFifo(p); }, SchemaJSON::maxFileBytes, EINVAL,
     fs::file_type::fifo},
    {"a link to a device without an end", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
     SchemaJSON::maxFileBytes, EINVAL, fs::file_type::character},
    {"a folder", [](const fs::path& p) { fs::create_directory(p); }, SchemaJSON::maxFileBytes, EISDIR,
     fs::file_type::directory},
    {"nothing", [](const fs::path&) {}, SchemaJSON::maxFileBytes, ENOENT, fs::file_type::not_found},
};

TEST(BoundedReadTest, OnlyARegularFileWithinItsBoundIsOpenedOrRead) {
    for (const auto& c : oddFileCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir / "macros.json";
        c.make(path);

        fileio::FileContents read;
        ASSERT_TRUE(returnsWithoutAWriter(path, [&] { read = fileio::readBoundedFile(path, c.limit); }))
            << "the read waited for a writer";
        EXPECT_EQ(read.errorNumber, c.errorNumber);
        EXPECT_EQ(read.data, c.errorNumber == 0 ? readFile(path) : "");

        // Opened for appending, as the usage log is.
        fileio::OpenedFile appending;
        ASSERT_TRUE(
            returnsWithoutAWriter(path, [&] { appending = fileio::openBounded(path, c.limit, O_RDWR | O_APPEND); }));
        EXPECT_EQ(appending.errorNumber, c.errorNumber);
        EXPECT_EQ(appending.fd.valid(), c.errorNumber == 0);

        EXPECT_EQ(fs::status(path).type(), c.type) << "left where it was";
        if (c.errorNumber == EFBIG && c.limit == SchemaJSON::maxFileBytes) {
            EXPECT_EQ(fs::file_size(path), twoGiB);
            EXPECT_LT(cachedBytes(path), std::uint64_t{1} << 20) << "refused unread";
        }
    }
}

// Passed over in pieces, as a checksum reads a file: the bytes read whole,
// in pieces of at most 64 KiB whatever the file's size, and a file that
// grows past its bound while read fails as the whole read does.
TEST(BoundedReadTest, PiecesHoldTheFileWithinItsBound) {
    TempDir dir;
    const fs::path path = dir / "catalog-cache.json";
    std::string bytes(3 * 65536 + 7, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    const struct {
        const char* name;
        std::size_t limit;
        std::size_t grows;  // bytes added once the file was admitted
        int errorNumber;
    } cases[] = {
        {"at its bound", bytes.size(), 0, 0},
        {"grown to its bound while read", bytes.size() + 10, 10, 0},
        {"grown past its bound while read", bytes.size(), 1, EFBIG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, bytes);
        const fileio::OpenedFile opened = fileio::openBounded(path, c.limit);
        ASSERT_TRUE(opened.fd);
        std::ofstream(path, std::ios::binary | std::ios::app) << std::string(c.grows, '+');

        fileio::PieceReader reader(opened.fd.get(), c.limit);
        std::string read;
        for (std::string_view piece; !(piece = reader.next()).empty();) {
            EXPECT_LE(piece.size(), std::size_t{64} << 10);
            read.append(piece);
        }
        EXPECT_EQ(reader.errorNumber(), c.errorNumber);
        if (c.errorNumber == 0) {
            EXPECT_EQ(read, readFile(path));
        }
        EXPECT_TRUE(reader.next().empty()) << "nothing after the end or a failure";
    }
}

}  // namespace
}  // namespace vexmoor
