#include "PaletteCore/Persistence/StagedFileSweep.hpp"

#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteCore/Support/UUID.hpp"

#include "PersistenceTestSupport.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace vexmoor::test;

std::string stagedName(const std::string& file, const std::string& suffix = "tmp") {
    return "." + file + "." + UUID::random().string() + "." + suffix;
}

// Sets the file's (or link's own) modification time `age` before `now`.
void ageBy(const fs::path& path, std::chrono::system_clock::time_point now, std::chrono::seconds age) {
    const auto when = std::chrono::duration_cast<std::chrono::nanoseconds>((now - age).time_since_epoch()).count();
    const timespec times[2] = {{when / 1'000'000'000, when % 1'000'000'000},
                               {when / 1'000'000'000, when % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(StagedFileSweepTest, RemovesOnlyOldStagedCopiesOfOurWriters) {
    TempDir home;
    const AppPaths paths{home / "Vexmoor"};
    fs::create_directories(paths.manifestsDirectory());
    fs::create_directories(paths.snapshotsDirectory());
    fs::create_directories(paths.root / "other");
    writeFile(home / "outside.json", "the user's");
    const auto now = std::chrono::system_clock::now();
    const auto old = std::chrono::hours(30);
    std::string lower = stagedName("settings.json");
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });

    enum class Kind { file, folder, link };
    const struct Row {
        const char* why;
        fs::path path;
        std::chrono::seconds age;
        bool removed;
        Kind kind = Kind::file;
    } rows[] = {
        {"settings", paths.root / stagedName("settings.json"), old, true},
        {"library", paths.root / stagedName("library.json"), old, true},
        {"macros", paths.root / stagedName("macros.json"), old, true},
        {"chains", paths.root / stagedName("chains.json"), old, true},
        {"learning snapshot", paths.root / stagedName("usage.json"), old, true},
        {"usage log compaction", paths.root / stagedName("usage-events.jsonl"), old, true},
        {"engine state", paths.root / stagedName("engine-state.json"), old, true},
        {"registry", paths.root / stagedName("registry-cubase.json"), old, true},
        {"catalog cache", paths.root / stagedName("catalog-cache-cubase-14.json"), old, true},
        {"menu map", paths.root / stagedName("menumap-cubase-14-en.json"), old, true},
        {"manifest", paths.manifestsDirectory() / stagedName("1a2b3c4d.json"), old, true},
        {"diagnostic snapshot", paths.snapshotsDirectory() / stagedName("support.txt"), old, true},
        {"just past the age", paths.root / stagedName("settings.json"), 10min + 1s, true},
        {"in progress", paths.root / stagedName("settings.json"), 9min, false},
        {"modified in the future", paths.root / stagedName("library.json"), -1h, false},
        {"a backup of an import", paths.root / stagedName("settings.json", "bak"), old, false},
        {"a lower-case UUID", paths.root / lower, old, false},
        {"no UUID", paths.root / ".settings.json.tmp", old, false},
        {"the document", paths.root / "settings.json", old, false},
        {"a corrupt document moved aside", paths.root / "settings.json.corrupt", old, false},
        {"a user's file", paths.root / "notes.tmp", old, false},
        {"a folder we do not stage in", paths.root / "other" / stagedName("x.json"), old, false},
        {"a folder under the name", paths.root / stagedName("macros.json"), old, false, Kind::folder},
        {"a link under the name", paths.root / stagedName("chains.json"), old, false, Kind::link},
    };
    for (const Row& row : rows) {
        switch (row.kind) {
            case Kind::file:
                writeFile(row.path, "staged");
                break;
            case Kind::folder:
                fs::create_directory(row.path);
                break;
            case Kind::link:
                fs::create_symlink(home / "outside.json", row.path);
                break;
        }
        ageBy(row.path, now, row.age);
    }
    ageBy(home / "outside.json", now, old);

    const StagedFileSweep sweep = StagedFileSweep::inDataFolder(paths, now);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(fs::exists(fs::symlink_status(row.path)), !row.removed);
        EXPECT_EQ(std::count(sweep.removed.begin(), sweep.removed.end(), row.path), row.removed ? 1 : 0);
    }
    EXPECT_EQ(readFile(home / "outside.json"), "the user's");
    EXPECT_TRUE(sweep.failed.empty());
}

// A manifests folder that is a link leads outside the data folder: it is not
// swept, nor is a missing data folder.
TEST(StagedFileSweepTest, FollowsNoLinkedFolderAndToleratesAMissingOne) {
    TempDir home;
    const AppPaths paths{home / "Vexmoor"};
    fs::create_directories(paths.root);
    fs::create_directories(home / "elsewhere");
    const fs::path foreign = home / "elsewhere" / stagedName("1a2b3c4d.json");
    writeFile(foreign, "not ours to remove");
    const auto now = std::chrono::system_clock::now();
    ageBy(foreign, now, std::chrono::hours(30));
    fs::create_directory_symlink(home / "elsewhere", paths.manifestsDirectory());

    EXPECT_TRUE(StagedFileSweep::inDataFolder(paths, now).removed.empty());
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_TRUE(StagedFileSweep::inDataFolder(AppPaths{home / "missing"}, now).removed.empty());
    // Nor a missing cache folder, or none at all.
    EXPECT_TRUE(
        StagedFileSweep::inCacheFolder({.root = paths.root, .cacheRoot = home / "missing"}, now).removed.empty());
    EXPECT_TRUE(StagedFileSweep::inCacheFolder(paths, now).removed.empty());
}

TEST(StagedFileSweepTest, LeavesAnotherUsersFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
    TempDir home;
    const AppPaths paths{home / "Vexmoor"};
    fs::create_directories(paths.root);
    const fs::path staged = paths.root / stagedName("settings.json");
    writeFile(staged, "someone else's");
    ASSERT_EQ(::chown(staged.c_str(), 65534, 65534), 0);
    const auto now = std::chrono::system_clock::now();
    ageBy(staged, now, std::chrono::hours(30));
    EXPECT_TRUE(StagedFileSweep::inDataFolder(paths, now).removed.empty());
    EXPECT_TRUE(fs::exists(staged));
}

}  // namespace
}  // namespace vexmoor
