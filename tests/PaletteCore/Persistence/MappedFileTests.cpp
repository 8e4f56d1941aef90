#include "PaletteCore/Persistence/MappedFile.hpp"

#include "PersistenceTestSupport.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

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

// The size and the first bytes decide before anything is mapped: a file
// of 2 GB refused from its head is not read beyond it.
TEST(MappedFileTest, AFileRefusedFromItsHeadIsReadNoFurther) {
    TempDir dir;
    const fs::path path = dir / "large";
    constexpr std::uint64_t size = 2ull << 30;
    writeSparseFile(path, "HEAD and more", size);
    std::uint64_t seenSize = 0;
    std::string seenHead;
    const auto refused =
        MappedFile::open(path, {.headSize = 4, .accepts = [&](std::uint64_t size, std::string_view head) {
                                    seenSize = size;
                                    seenHead = head;
                                    return false;
                                }});
    EXPECT_FALSE(refused);
    EXPECT_EQ(seenSize, size);
    EXPECT_EQ(seenHead, "HEAD");
    EXPECT_LT(cachedBytes(path), 16u << 20);

    // A file shorter than the head is seen whole; one accepted is mapped.
    writeFile(path, "HE");
    const auto accepted = MappedFile::open(path, {.headSize = 4, .accepts = [&](std::uint64_t, std::string_view head) {
                                                      seenHead = head;
                                                      return true;
                                                  }});
    EXPECT_EQ(seenHead, "HE");
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->bytes(), "HE");
}

// Another program cuts the file short while it is mapped: the bytes before
// the cut stay, those after it read as zeros, and the value says it is no
// longer the file's; the process goes on.
TEST(MappedFileTest, AFileCutShortUnderTheMappingReadsAsZerosFromTheCut) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::string original(3 * page + 100, '\0');
    for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<char>('a' + i % 26);
    const struct {
        const char* name;
        std::size_t cut;
        bool writtenBack;  // the whole file written again after a read while it was short
    } cases[] = {
        {"to nothing", 0, false},
        {"within a page", page + 10, false},
        {"at a page boundary", 2 * page, false},
        {"and written back", 0, true},
    };
    for (const auto& c : cases)
        for (const MappedFile::Paging paging : {MappedFile::Paging::atOnce, MappedFile::Paging::asRead}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(paging == MappedFile::Paging::atOnce ? "paged in at once" : "paged in as read");
            TempDir dir;
            const fs::path path = dir / "cache.json";
            writeFile(path, original);
            auto mapped = MappedFile::open(path, {}, paging);
            ASSERT_TRUE(mapped);
            EXPECT_TRUE(mapped->intact());
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.cut)), 0);

            const std::string read(mapped->bytes());
            ASSERT_EQ(read.size(), original.size());
            EXPECT_EQ(read.substr(0, c.cut), original.substr(0, c.cut));
            EXPECT_EQ(read.substr(c.cut), std::string(original.size() - c.cut, '\0'));
            if (c.writtenBack) {
                writeFile(path, original);
                EXPECT_EQ(mapped->bytes(), read) << "what was cut away stays zeros";
            }
            EXPECT_FALSE(mapped->intact());
        }
}

// The kilobytes of the mapping that holds `data` that this process holds
// in memory, as /proc/self/smaps counts them.
std::size_t residentKilobytes(const void* data) {
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (line.find(' ') > line.find('-') && head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= address && address < to;
            continue;
        }
        if (inside && line.starts_with("Rss:")) return std::stoul(line.substr(4));
    }
    ADD_FAILURE() << "no mapping holds the bytes";
    return 0;
}

// A file mapped to be paged in as read holds none of its pages in the
// process until a read needs them, and then about those: a query of a
// large snapshot brings in only what it reads. Paged in at once, it holds
// them all.
TEST(MappedFileTest, AFilePagedInAsReadHoldsOnlyThePagesRead) {
    TempDir dir;
    const fs::path path = dir / "offline-search.snapshot";
    constexpr std::size_t size = 32 << 20;
    writeFile(path, std::string(size, 'x'));

    const auto asRead = MappedFile::open(path, {}, MappedFile::Paging::asRead);
    ASSERT_TRUE(asRead);
    EXPECT_EQ(residentKilobytes(asRead->bytes().data()), 0u);
    const volatile char read = asRead->bytes()[size / 2];
    EXPECT_EQ(read, 'x');
    const std::size_t held = residentKilobytes(asRead->bytes().data());
    EXPECT_GT(held, 0u);
    // The page cache may hold the file in pieces of up to 2 MiB, each
    // mapped whole.
    EXPECT_LE(held, 2048u);

    const auto atOnce = MappedFile::open(path);
    ASSERT_TRUE(atOnce);
    EXPECT_EQ(residentKilobytes(atOnce->bytes().data()), size / 1024);
}

// Files beyond those it can watch at once are read into memory instead,
// with the same bytes.
TEST(MappedFileTest, ManyFilesOpenAtOnceKeepTheirBytes) {
    TempDir dir;
    std::vector<MappedFile> files;
    for (int i = 0; i < 80; ++i) {
        const fs::path path = dir / std::to_string(i);
        writeFile(path, "file " + std::to_string(i));
        auto file = MappedFile::open(path);
        ASSERT_TRUE(file) << i;
        files.push_back(std::move(*file));
    }
    for (int i = 0; i < 80; ++i) {
        EXPECT_EQ(files[static_cast<std::size_t>(i)].bytes(), "file " + std::to_string(i));
        EXPECT_TRUE(files[static_cast<std::size_t>(i)].intact());
    }
}

// A bus error in memory that is not a mapped file of ours still ends the
// process, as it would without them.
TEST(MappedFileTest, OtherBusErrorsStillEndTheProcess) {
    TempDir dir;
    writeFile(dir / "ours", "ours");
    writeFile(dir / "theirs", std::string(8192, 'x'));
    ChildProcess child([&] {
        const auto ours = MappedFile::open(dir / "ours");
        const int fd = ::open((dir / "theirs").c_str(), O_RDONLY);
        void* theirs = ::mmap(nullptr, 8192, PROT_READ, MAP_PRIVATE, fd, 0);
        if (!ours || theirs == MAP_FAILED || ::truncate((dir / "theirs").c_str(), 0) != 0) return 1;
        return static_cast<int>(static_cast<const volatile char*>(theirs)[4096]);
    });
    // The bus error itself, or the abort of a sanitizer that reported it.
    const int status = child.wait();
    EXPECT_TRUE(status == 128 + SIGBUS || status == 128 + SIGABRT) << status;
}

}  // namespace
}  // namespace vexmoor
