/*
 * Tests AtomicFile::write for one file and for several. The content must land whole with the
 * requested mode, missing folders must be created 0700, and no staged or backup file may remain.
 * Failures come back as PersistenceError IO, naming the operation, the path and the errno. They
 * are forced by a folder at the destination, a file-size limit in a forked child, a read-only
 * folder with privileges dropped, or a SystemCallFailure hook on rename. The multi-file cases
 * check that destinations are restored to their original inodes on rollback. The hidden-sibling
 * names used for staged files are checked both ways.
 */
#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"

#include "PersistenceTestSupport.hpp"
#include "SystemCallFailures.hpp"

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
    // The soft and hard limits are both set to bytes. Called only inside a child process, so the
    // test runner's own limit is unchanged.
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Both missing parent folders are made 0700, the file gets 0600, and only the final file is left
// in its folder.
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

// A new inode shows the file was replaced by rename rather than rewritten in place, so the old
// 0644 mode is not kept. Empty content is written as an empty file.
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

// A folder at the destination makes the final rename fail with EISDIR. The error names the
// destination, the folder's contents are kept, and the staged file is removed.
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

// With a 4096-byte limit the 64 KiB write fails with EFBIG in the child, and the old content and
// folder listing are unchanged.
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

// A 0500 folder refuses the create with EACCES; privileges are dropped because root would bypass
// the mode. The child returns 1 only if the error names the staged path: a name of the form
// .settings.json.<36 characters>.tmp, which is 15 + 36 + 4 = 55 characters. It returns 2 for a
// different error and 3 for a different name.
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

// A staged name leads back to the file it stands for; anything that only
// looks like one does not.
TEST(AtomicFileTest, AHiddenSiblingNamesTheFileItStandsFor) {
    // The accepted names are "." + file + "." + UUID + "." + suffix. The rows refuse a different
    // suffix, a missing leading dot, a missing or empty file part, a hyphen before the UUID, no
    // dot before the suffix, a non-hex digit in the UUID, and no UUID at all.
    const std::string uuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    EXPECT_EQ(fileio::hiddenSiblingOf(fileio::hiddenSibling("/data/settings.json", "tmp").filename().string(), "tmp"),
              "settings.json");
    EXPECT_EQ(fileio::hiddenSiblingOf(fileio::hiddenSibling("x", "bak").filename().string(), "bak"), "x");
    const struct {
        std::string name;
        const char* suffix;
        std::optional<std::string> file;
    } rows[] = {
        {".macros.json." + uuid + ".tmp", "tmp", "macros.json"},
        {".a.b." + uuid + ".bak", "bak", "a.b"},
        {".macros.json." + uuid + ".tmp", "bak", std::nullopt},
        {"macros.json." + uuid + ".tmp", "tmp", std::nullopt},
        {"." + uuid + ".tmp", "tmp", std::nullopt},
        {".." + uuid + ".tmp", "tmp", std::nullopt},
        {".macros.json-" + uuid + ".tmp", "tmp", std::nullopt},
        {".macros.json." + uuid + "tmp", "tmp", std::nullopt},
        {".macros.json.6F9619FF-8B86-D011-B42D-00C04FC964FG.tmp", "tmp", std::nullopt},
        {".plan.tmp", "tmp", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(fileio::hiddenSiblingOf(row.name, row.suffix), row.file) << row.name;
}

// One call replaces an existing file, creates two new ones including a missing subfolder, gives
// each mode 0600 and leaves nothing else behind.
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

// The second destination cannot be replaced: its backup link fails (a
// folder), or the rename onto it does. Either way the first is put back.
TEST(AtomicFileTest, MultiFileWriteRollsBackWhenACommitFails) {
    // The state of the second destination before the write: missing, a regular file, or a folder.
    enum class Second { absent, file, folder };
    struct Row {
        const char* name;
        bool firstExisted;
        Second second;
        const char* operation;
    };
    const Row rows[] = {
        {"rename fails, both existed", true, Second::file, "rename"},
        {"rename fails, both were new", false, Second::absent, "rename"},
        {"rename fails, first was new", false, Second::file, "rename"},
        {"second is a folder that cannot be linked", true, Second::folder, "link"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const fs::path first = dir / "first.json", second = dir / "second.json";
        if (row.firstExisted) writeFile(first, "old first");
        if (row.second == Second::file) writeFile(second, "old second");
        if (row.second == Second::folder) fs::create_directory(second);
        // 0 marks a file that did not exist; it is only compared when the file existed.
        const auto firstInode = row.firstExisted ? inodeOf(first) : 0;
        const auto secondInode = row.second != Second::absent ? inodeOf(second) : 0;

        // The rename onto second is made to fail with EIO. In the folder row the backup link fails
        // first, so the reported operation is link instead.
        const auto failure = SystemCallFailure::renameOnto(second, EIO);
        const auto error = ioErrorOf([&] { AtomicFile::write({{"new first", first}, {"new second", second}}, 0600); });
        EXPECT_EQ(error.operation, row.operation);
        EXPECT_EQ(error.path, second.string());
        std::set<std::string> names;
        if (row.firstExisted) {
            EXPECT_EQ(readFile(first), "old first");
            EXPECT_EQ(inodeOf(first), firstInode);  // the very file, back from its backup
            names.insert("first.json");
        }
        if (row.second != Second::absent) {
            EXPECT_EQ(inodeOf(second), secondInode);
            names.insert("second.json");
        }
        if (row.second == Second::file) {
            EXPECT_EQ(readFile(second), "old second");
        }
        EXPECT_EQ(namesIn(dir.path()), names);  // no backup, no staged file left
    }
}

// Staging the second file fails, so nothing is committed: the first file keeps its old text even
// though its own staged write would have succeeded.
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
