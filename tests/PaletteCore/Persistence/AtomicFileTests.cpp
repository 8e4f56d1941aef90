#include "PaletteCore/Persistence/AtomicFile.hpp"

#include "PersistenceTestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
using namespace vexmoor::test;

// In a child: any write past `bytes` fails with EFBIG instead of a signal.
void limitFileSize(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

TEST(AtomicFileTest, CreatesTheMissingFolderAndAPrivateFile) {
    TempDir dir;
    const fs::path url = dir / "data" / "Vexmoor" / "settings.json";
    AtomicFile::write("{\"a\": \"b/c\"}\n", url, 0600);
    EXPECT_EQ(readFile(url), "{\"a\": \"b/c\"}\n");
    EXPECT_EQ(modeOf(url), 0600u);
    EXPECT_EQ(modeOf(dir / "data"), 0700u);
    EXPECT_EQ(modeOf(url.parent_path()), 0700u);
    EXPECT_EQ(namesIn(url.parent_path()), std::set<std::string>{"settings.json"});
}

TEST(AtomicFileTest, ReplacesTheWholeFile) {
    TempDir dir;
    const fs::path url = dir / "settings.json";
    writeFile(url, "old content that is longer than the new one");
    ::chmod(url.c_str(), 0644);
    const auto oldInode = inodeOf(url);
    AtomicFile::write("new", url, 0600);
    EXPECT_EQ(readFile(url), "new");
    EXPECT_EQ(modeOf(url), 0600u);  // nothing of the old file is kept
    EXPECT_NE(inodeOf(url), oldInode);
    AtomicFile::write("", url, 0600);
    EXPECT_EQ(readFile(url), "");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"settings.json"});
}

TEST(AtomicFileTest, FailedRenameKeepsTheDestination) {
    TempDir dir;
    const fs::path url = dir / "settings.json";
    fs::create_directory(url);
    writeFile(url / "inside", "kept");
    const auto error = ioErrorOf([&] { AtomicFile::write("new", url, 0600); });
    EXPECT_EQ(error.operation, "rename");
    EXPECT_EQ(error.path, url.string());
    EXPECT_EQ(error.errorNumber, EISDIR);
    EXPECT_EQ(readFile(url / "inside"), "kept");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"settings.json"});
}

TEST(AtomicFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    TempDir dir;
    const fs::path url = dir / "settings.json";
    writeFile(url, "old");
    const std::string big(64 * 1024, 'x');
    const int status = childExpectingIO(
        [&] {
            limitFileSize(4096);
            AtomicFile::write(big, url, 0600);
        },
        "write", EFBIG);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(readFile(url), "old");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"settings.json"});
}

TEST(AtomicFileTest, RefusedOpenNamesTheTemporaryFile) {
    TempDir dir;
    const fs::path folder = dir / "data";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0500);  // for a test run that is not root
    const fs::path url = folder / "settings.json";
    ChildProcess child([&] {
        dropPrivileges();
        try {
            AtomicFile::write("new", url, 0600);
            return 0;
        } catch (const PersistenceError& e) {
            auto io = e.as<PersistenceError::IO>();
            if (!io || io->operation != "open" || io->errorNumber != EACCES) return 2;
            const std::string name = fs::path(io->path).filename();
            const bool hidden = io->path.starts_with(folder.string() + "/.settings.json.") && name.ends_with(".tmp") &&
                                name.size() == std::string(".settings.json.").size() + 36 + 4;
            return hidden ? 1 : 3;
        }
    });
    EXPECT_EQ(child.wait(), 1);
    ::chmod(folder.c_str(), 0700);
    EXPECT_TRUE(namesIn(folder).empty());
}

struct MultiFileCase {
    const char* name;
    bool firstExisted;
};

TEST(AtomicFileTest, MultiFileWriteReplacesEveryDestination) {
    TempDir dir;
    writeFile(dir / "b.json", "old b");
    AtomicFile::write({{"new a", dir / "a.json"}, {"new b", dir / "b.json"}, {"new c", dir / "sub" / "c.json"}}, 0600);
    EXPECT_EQ(readFile(dir / "a.json"), "new a");
    EXPECT_EQ(readFile(dir / "b.json"), "new b");
    EXPECT_EQ(readFile(dir / "sub" / "c.json"), "new c");
    EXPECT_EQ(modeOf(dir / "b.json"), 0600u);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a.json", "b.json", "sub"}));
}

TEST(AtomicFileTest, MultiFileWriteRollsBackWhenACommitFails) {
    for (const auto& c : {MultiFileCase{"first destination existed", true}, MultiFileCase{"first was new", false}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path first = dir / "first.json", second = dir / "second.json";
        if (c.firstExisted) writeFile(first, "old first");
        const auto firstInode = c.firstExisted ? inodeOf(first) : 0;
        fs::create_directory(second);  // cannot be replaced by a file

        const auto error = ioErrorOf([&] { AtomicFile::write({{"new first", first}, {"new second", second}}, 0600); });
        EXPECT_EQ(error.path, second.string());
        if (c.firstExisted) {
            EXPECT_EQ(readFile(first), "old first");
            EXPECT_EQ(inodeOf(first), firstInode);  // the very file, back from its backup
            EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"first.json", "second.json"}));
        } else {
            EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"second.json"});
        }
    }
}

TEST(AtomicFileTest, MultiFileWriteTouchesNothingWhenStagingFails) {
    TempDir dir;
    writeFile(dir / "first.json", "old first");
    const std::string big(64 * 1024, 'x');
    const int status = childExpectingIO(
        [&] {
            limitFileSize(4096);
            AtomicFile::write({{"small", dir / "first.json"}, {big, dir / "second.json"}}, 0600);
        },
        "write", EFBIG);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(readFile(dir / "first.json"), "old first");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"first.json"});
}

}  // namespace
}  // namespace vexmoor
