/*
 * Tests FileIdentity, which records a file's inode, size and modification time so that later
 * changes can be found. of reads one path, snapshot maps several paths to their identities, and
 * changedPaths compares a saved map with a current one. Identities also hash and round-trip
 * through JSON without losing precision.
 */
#include "PaletteCore/Persistence/FileIdentity.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"
#include "PersistenceTestSupport.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unordered_set>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
using namespace vexmoor::test;
using Map = std::map<std::string, FileIdentity>;

// Sets only the modification time, to the nanosecond; UTIME_OMIT leaves the access time alone.
void setModificationTime(const fs::path& path, std::int64_t seconds, long nanoseconds) {
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FileIdentityTest, TakesInodeSizeAndNanosecondTime) {
    TempDir dir;
    const fs::path url = dir / "Key Commands.xml";
    writeFile(url, "12345");
    setModificationTime(url, 1'700'000'000, 250'000'000);
    const auto identity = FileIdentity::of(url);
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->inode, static_cast<std::uint64_t>(inodeOf(url)));
    EXPECT_EQ(identity->size, 5);
    // The time is seconds as a double, so 250'000'000 ns becomes the fraction .25.
    EXPECT_EQ(identity->mtime, 1'700'000'000.25);
    // A missing file has no identity rather than raising an error.
    EXPECT_EQ(FileIdentity::of(dir / "missing"), std::nullopt);
}

TEST(FileIdentityTest, SnapshotLeavesOutWhatCannotBeExamined) {
    TempDir dir;
    const std::string a = (dir / "a").string(), missing = (dir / "missing").string();
    writeFile(a, "x");
    // The map holds each path once, so the duplicate collapses, and a path that cannot be examined
    // is dropped.
    const auto snapshot = FileIdentity::snapshot({a, missing, a});
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot.begin()->first, a);
    EXPECT_TRUE(FileIdentity::snapshot({missing}).empty());
    EXPECT_TRUE(FileIdentity::snapshot({}).empty());
}

TEST(FileIdentityTest, ChangesAreSeenInEveryField) {
    TempDir dir;
    const fs::path url = dir / "PluginManager.xml";
    const std::vector<std::string> paths = {url.string()};
    writeFile(url, "same size");
    setModificationTime(url, 1'700'000'000, 100'000'000);
    const Map saved = FileIdentity::snapshot(paths);
    EXPECT_TRUE(FileIdentity::changedPaths(saved, FileIdentity::snapshot(paths)).empty());

    // A touch a microsecond later: same size, same inode.
    setModificationTime(url, 1'700'000'000, 100'001'000);
    // A change of 1000 ns in the time alone counts as a change.
    EXPECT_EQ(FileIdentity::changedPaths(saved, FileIdentity::snapshot(paths)), paths);

    // Replaced by a rename: a new inode even with size and time put back.
    writeFile(dir / "new", "same size");
    fs::rename(dir / "new", url);
    setModificationTime(url, 1'700'000'000, 100'000'000);
    const Map current = FileIdentity::snapshot(paths);
    EXPECT_EQ(current.at(url.string()).mtime, saved.at(url.string()).mtime);
    // Size and mtime match the saved ones, so only the inode tells this replacement apart.
    EXPECT_EQ(FileIdentity::changedPaths(saved, current), paths);
}

TEST(FileIdentityTest, ChangedPathsAreTheSortedSymmetricDifference) {
    const FileIdentity one{.inode = 1, .size = 10, .mtime = 5.5};
    const FileIdentity two{.inode = 2, .size = 10, .mtime = 5.5};
    struct Case {
        const char* name;
        Map saved, current;
        std::vector<std::string> changed;
    };
    // A path counts as changed when it is in one map only or its identities differ in any field;
    // the result is sorted by path.
    const std::vector<Case> cases = {
        {"equal", {{"a", one}, {"b", two}}, {{"a", one}, {"b", two}}, {}},
        {"gone and new", {{"gone", one}}, {{"new", one}}, {"gone", "new"}},
        {"sorted", {{"b", one}, {"a", one}}, {}, {"a", "b"}},
        {"differs", {{"a", one}, {"b", one}}, {{"a", one}, {"b", two}}, {"b"}},
        {"size", {{"a", one}}, {{"a", FileIdentity{.inode = 1, .size = 11, .mtime = 5.5}}}, {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileIdentity::changedPaths(c.saved, c.current), c.changed);
    }
    // Equal identities hash alike, so three inserts leave two.
    EXPECT_EQ((std::unordered_set<FileIdentity>{one, two, one}).size(), 2u);
}

TEST(FileIdentityTest, JSONGivesBackTheExactDouble) {
    for (double mtime : {1'700'000'000.123456789, 1'733'000'000.000000001, 0.1, 1e-9, 1'700'000'000.0}) {
        // The largest uint64 inode must survive alongside each of the times.
        const FileIdentity identity{.inode = 18'446'744'073'709'551'615ull, .size = 123, .mtime = mtime};
        const std::string text = encodeJSONText(identity);
        EXPECT_EQ(decodeJSONText<FileIdentity>(text), identity) << text;
    }
    // All three members are required, and a negative inode is rejected.
    EXPECT_THROW(decodeJSONText<FileIdentity>(R"({"inode": 1, "size": 2})"), DecodingError);
    EXPECT_THROW(decodeJSONText<FileIdentity>(R"({"inode": -1, "size": 2, "mtime": 1})"), DecodingError);
}

}  // namespace
}  // namespace vexmoor
