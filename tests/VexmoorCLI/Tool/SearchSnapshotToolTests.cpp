// Offline `find` leaves a search snapshot in the cache folder and reads it
// on the next run. A snapshot that is damaged, or was made from other
// files than the data folder now holds, must not change a single byte of
// what the tool prints: the answer is the one a home without any snapshot
// gives.

#include "PaletteCore/CLI/OfflineSearch.hpp"
#include "PaletteCore/CLI/SearchSnapshot.hpp"
#include "PaletteCore/CLI/SearchSnapshotFile.hpp"
#include "PaletteCore/Catalog/CatalogCache.hpp"
#include "PaletteServices/Accessibility/AccessibilityPermission.hpp"
#include "ToolFixture.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

void replaceIn(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = test::readFile(file);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    test::writeFile(file, text.replace(at, from.size(), to));
}

// What tells a file written anew from one left as it was: its inode and
// when it was last written.
std::tuple<ino_t, std::int64_t, std::int64_t> writtenAs(const fs::path& file) {
    struct stat s {};
    EXPECT_EQ(::stat(file.c_str(), &s), 0) << file;
    return {s.st_ino, s.st_mtim.tv_sec, s.st_mtim.tv_nsec};
}

void flipByte(const fs::path& file, std::size_t at) {
    std::string bytes = test::readFile(file);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    test::writeFile(file, bytes);
}

// A copy of a home with the dates of its files, which decide the newest
// catalog cache.
void copyHome(const fs::path& from, const fs::path& to) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const auto& entry : fs::recursive_directory_iterator(from))
        if (entry.is_regular_file())
            fs::last_write_time(to / fs::relative(entry.path(), from), entry.last_write_time());
}

std::string printed(const test::ToolRun& run) {
    return "status " + std::to_string(run.status) + "\nout:\n" + run.out + "err:\n" + run.err;
}

const std::vector<std::string> findUndo = {"find", "undo"};

// Fills the data folder of `home` and runs a first `find`, which writes the
// snapshot; gives that run.
test::ToolRun firstFind(const fs::path& home) {
    test::fillDataFolder(home);
    return test::runTool(findUndo, home);
}

fs::path catalogCacheFile(const fs::path& home) { return test::dataFolder(home) / "catalog-cache-cubase-14.json"; }

// A valid snapshot of the home's files with Build Menu Map offered where
// this desktop does not offer it, or left out where it does: as a tool of
// the other kind would have left it.
void writeSnapshotOfTheOtherAppActions(const fs::path& home) {
    const auto other = AccessibilityPermission::isOffered() ? SearchIndexFactory::MenuMapOffer::unavailable
                                                            : SearchIndexFactory::MenuMapOffer::offered;
    const AppPaths paths{.root = test::dataFolder(home)};
    const auto origin = SearchSnapshot::Origin::current(
        paths, SearchSnapshot::Source::at(catalogCacheFile(home), CatalogCache::maxFileBytes), other);
    const std::string bytes = test::readFile(catalogCacheFile(home));
    const Catalog catalog = CatalogCache::decode(bytes).catalog;
    const Ranker ranker =
        OfflineSearch::ranker(catalog, OfflineSearch::Documents::load(paths),
                              std::chrono::time_point_cast<DateTicks>(std::chrono::system_clock::now()), other);
    SearchSnapshot::write(test::searchSnapshotFile(home), paths, origin, ranker, catalog);
    ASSERT_TRUE(SearchSnapshot::fromBytes(test::readFile(test::searchSnapshotFile(home))));
}

// The tool's answer when its catalog cache cannot be used.
bool refusedForADamagedCache(const test::ToolRun& run) {
    return run.status == 3 && run.err.find("its catalog cache is damaged") != std::string::npos;
}

struct Case {
    const char* name;
    std::vector<std::string> words;
    // What happens to the home, its snapshot written, before the run.
    std::function<void(const fs::path& home)> change;
    // Whether the change alters the answer itself, not only the snapshot.
    bool changesTheAnswer = false;
    std::vector<std::string> locale = {"LC_ALL=C.UTF-8"};
};

TEST(SearchSnapshotTool, ADamagedOrStaleSnapshotGivesTheAnswerOfAHomeWithoutOne) {
    const auto data = [&](const fs::path& home) { return test::dataFolder(home); };
    const Case cases[] = {
        {"damaged in the middle",
         {"find", "undo"},
         [&](const fs::path& home) {
             flipByte(test::searchSnapshotFile(home), fs::file_size(test::searchSnapshotFile(home)) / 2);
         }},
        {"damaged in its last byte",
         {"find", "tempo", "--json"},
         [&](const fs::path& home) {
             flipByte(test::searchSnapshotFile(home), fs::file_size(test::searchSnapshotFile(home)) - 1);
         }},
        {"cut short",
         {"find", "/m", "tidy"},
         [&](const fs::path& home) {
             fs::resize_file(test::searchSnapshotFile(home), fs::file_size(test::searchSnapshotFile(home)) - 8);
         }},
        {"not a snapshot",
         {"find", "redo"},
         [&](const fs::path& home) { test::writeFile(test::searchSnapshotFile(home), "{}"); }},
        {"empty",
         {"find", "select"},
         [&](const fs::path& home) { test::writeFile(test::searchSnapshotFile(home), ""); }},
        {"made from another catalog",
         {"find", "select"},
         [&](const fs::path& home) {
             // A valid snapshot of a catalog that titles Select All otherwise.
             test::ShortTempDir other;
             test::fillDataFolder(other.path());
             replaceIn(data(other.path()) / "catalog-cache-cubase-14.json", "Select Everything", "Select Every Item");
             test::runTool({"find", "select"}, other.path());
             fs::copy_file(test::searchSnapshotFile(other.path()), test::searchSnapshotFile(home),
                           fs::copy_options::overwrite_existing);
         }},
        {"the library changed since",
         {"find", "wipe"},
         [&](const fs::path& home) { test::writeFile(data(home) / "library.json", "{\"schema\":1}"); },
         true},
        {"the macros changed since",
         {"find", "/m", "tidy"},
         [&](const fs::path& home) { fs::remove(data(home) / "macros.json"); },
         true},
        {"a newer catalog cache",
         {"find", "redo"},
         [&](const fs::path& home) {
             fs::copy_file(data(home) / "catalog-cache-cubase-14.json", data(home) / "catalog-cache-cubase-15.json");
             replaceIn(data(home) / "catalog-cache-cubase-15.json", "\"title\":\"Redo\"", "\"title\":\"Redo Again\"");
         },
         true},
        {"another language", {"find", "ajustes"}, [](const fs::path&) {}, true, {"LC_ALL=es_ES.UTF-8"}},
        {"made with the other app actions", {"find", "build menu map"}, writeSnapshotOfTheOtherAppActions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ShortTempDir home;
        test::fillDataFolder(home.path());
        const test::ToolRun first = test::runTool(c.words, home.path());
        ASSERT_TRUE(fs::exists(test::searchSnapshotFile(home.path())));
        c.change(home.path());

        const test::ToolRun run = test::runTool(c.words, home.path(), {.locale = c.locale});
        // The same files in a home that never had a snapshot.
        test::ShortTempDir clean;
        copyHome(home.path(), clean.path());
        fs::remove(test::searchSnapshotFile(clean.path()));
        const test::ToolRun expected = test::runTool(c.words, clean.path(), {.locale = c.locale});
        EXPECT_EQ(printed(run), printed(expected));
        if (c.changesTheAnswer)
            EXPECT_NE(printed(run), printed(first));
        else
            EXPECT_EQ(printed(run), printed(first));
        // The run left a snapshot of what it searched, which the next run
        // reads as it is.
        const fs::path snapshot = test::searchSnapshotFile(home.path());
        EXPECT_TRUE(SearchSnapshot::fromBytes(test::readFile(snapshot)));
        const auto left = writtenAs(snapshot);
        EXPECT_EQ(printed(test::runTool(c.words, home.path(), {.locale = c.locale})), printed(expected));
        EXPECT_EQ(writtenAs(snapshot), left);
    }
}

// When `file` was last written, to the nanosecond.
timespec modifiedAt(const fs::path& file) {
    struct stat s {};
    EXPECT_EQ(::stat(file.c_str(), &s), 0) << file;
    return s.st_mtim;
}

void setModified(const fs::path& file, timespec modified) {
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// `file` written over in place with `bytes`, then given back its time: as
// a program that keeps times would leave it.
void writeInPlaceKeepingTime(const fs::path& file, const std::string& bytes) {
    const timespec modified = modifiedAt(file);
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0) << file;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    setModified(file, modified);
}

// While the snapshot is current, the files it names are not read at all:
// written over with bytes of no use, their identity kept, they leave the
// answer as it was, and the snapshot as it was written.
TEST(SearchSnapshotTool, ACurrentSnapshotAnswersWithoutReadingTheFilesItNames) {
    const std::vector<std::vector<std::string>> finds = {
        findUndo, {"find", "bpm", "--json"}, {"find", "/m", "tidy"}, {"find", "/kb", "cmd+z"}};
    test::ShortTempDir home;
    test::fillDataFolder(home.path());
    std::vector<test::ToolRun> first;
    for (const auto& words : finds) first.push_back(test::runTool(words, home.path()));
    const auto written = writtenAs(test::searchSnapshotFile(home.path()));
    const fs::path data = test::dataFolder(home.path());
    for (const fs::path& file : {catalogCacheFile(home.path()), data / "library.json", data / "macros.json"})
        writeInPlaceKeepingTime(file, std::string(fs::file_size(file), '#'));

    for (std::size_t i = 0; i < finds.size(); ++i) {
        SCOPED_TRACE(finds[i][1]);
        EXPECT_EQ(printed(test::runTool(finds[i], home.path())), printed(first[i]));
    }
    EXPECT_EQ(writtenAs(test::searchSnapshotFile(home.path())), written);
}

// A file the snapshot names changed in any part of its identity: renamed
// over by a copy (another inode), written again (another time, even a
// nanosecond later) or grown (another size). Its content may be the same;
// the snapshot is stale all the same: the run answers from the whole
// index, as a home without a snapshot does, and writes the snapshot anew,
// which the next run reads as it is.
TEST(SearchSnapshotTool, AnyChangeInTheIdentityOfAFileItNamesMakesTheSnapshotStale) {
    const auto renamedOverByACopy = [](const fs::path& file) {
        const fs::path copy = file.parent_path() / ("." + file.filename().string() + ".copy");
        fs::copy_file(file, copy);
        setModified(copy, modifiedAt(file));
        fs::rename(copy, file);
    };
    const auto aNanosecondLater = [](const fs::path& file) {
        timespec modified = modifiedAt(file);
        if (++modified.tv_nsec == 1'000'000'000) {
            modified.tv_nsec = 0;
            ++modified.tv_sec;
        }
        setModified(file, modified);
    };
    const auto grownByABlank = [](const fs::path& file) { writeInPlaceKeepingTime(file, test::readFile(file) + " "); };
    const auto library = [](const fs::path& home) { return test::dataFolder(home) / "library.json"; };
    const struct {
        const char* name;
        std::function<fs::path(const fs::path& home)> file;
        std::function<void(const fs::path& file)> change;
    } cases[] = {
        {"the catalog cache renamed over by a copy", catalogCacheFile, renamedOverByACopy},
        {"the catalog cache written a nanosecond later", catalogCacheFile, aNanosecondLater},
        {"the catalog cache grown, its time kept", catalogCacheFile, grownByABlank},
        {"the library renamed over by a copy", library, renamedOverByACopy},
        {"the library written a nanosecond later", library, aNanosecondLater},
        {"the library grown, its time kept", library, grownByABlank},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ShortTempDir home;
        const test::ToolRun first = firstFind(home.path());
        const fs::path snapshot = test::searchSnapshotFile(home.path());
        const auto before = writtenAs(snapshot);
        c.change(c.file(home.path()));

        test::ShortTempDir clean;
        copyHome(home.path(), clean.path());
        fs::remove(test::searchSnapshotFile(clean.path()));
        const test::ToolRun expected = test::runTool(findUndo, clean.path());
        EXPECT_EQ(printed(test::runTool(findUndo, home.path())), printed(expected));
        EXPECT_EQ(printed(expected), printed(first));
        const auto after = writtenAs(snapshot);
        EXPECT_NE(after, before) << "written anew";
        EXPECT_EQ(printed(test::runTool(findUndo, home.path())), printed(expected));
        EXPECT_EQ(writtenAs(snapshot), after) << "read as it is";
    }
}

// A snapshot of the former format, its sums holding, is never read as one
// of this format: the run answers from the whole index and leaves a
// snapshot of this format in its place.
TEST(SearchSnapshotTool, ASnapshotOfTheFormerFormatIsWrittenAnew) {
    test::ShortTempDir home;
    const test::ToolRun first = firstFind(home.path());
    const fs::path file = test::searchSnapshotFile(home.path());
    const std::string current = test::readFile(file);
    const std::string sections = current.substr(0, snapshotfile::sectionsEnd(current));
    ASSERT_EQ(snapshotfile::sealed(sections), current);
    const std::string former = snapshotfile::sealed(sections, snapshotfile::snapshotFormat - 1);
    ASSERT_FALSE(SearchSnapshot::fromBytes(former));
    test::writeFile(file, former);

    EXPECT_EQ(printed(test::runTool(findUndo, home.path())), printed(first));
    EXPECT_EQ(test::readFile(file), current) << "the same inputs, written in this format";
}

// Whether every block of a snapshot holds its sum.
bool holdsWhole(const std::string& bytes) {
    return SearchSnapshot::fromBytes(bytes) &&
           snapshotfile::sealed(bytes.substr(0, snapshotfile::sectionsEnd(bytes))) == bytes;
}

// A byte damaged in a block that only a query reads, deep in a snapshot of
// a few hundred commands: the run that reads it prints the answer of the
// whole index and writes the snapshot anew.
TEST(SearchSnapshotTool, ADamagedBlockIsFoundByTheQueryThatReadsItAndTheSnapshotWrittenAnew) {
    const std::vector<std::string> words = {"Alpha",  "Bravo",  "Cobalt",  "Delta",   "Ember",   "Falcon", "Garnet",
                                            "Harbor", "Indigo", "Juniper", "Kestrel", "Lantern", "Meadow", "Nimbus",
                                            "Orchid", "Pebble", "Quartz",  "Raven",   "Saffron", "Tundra"};
    Catalog catalog;
    for (std::size_t i = 0; i < 400; ++i) {
        const std::string name = words[i % 20] + " " + words[i / 20] + " Motion";
        catalog.commands.push_back(Command::make(static_cast<std::int64_t>(i + 1), {"Edit", name}, name, {}));
    }
    const std::string title = catalog.commands[300].title;
    test::ShortTempDir home;
    const fs::path data = test::dataFolder(home.path());
    fs::create_directories(data);
    ::chmod(data.c_str(), 0700);
    test::writeFile(data / "catalog-cache-cubase-14.json", CatalogCache::make(catalog, {}).encoded());
    const std::vector<std::string> find = {"find", title};
    const test::ToolRun first = test::runTool(find, home.path());
    ASSERT_EQ(first.status, 0) << printed(first);
    ASSERT_NE(first.out.find(title), std::string::npos) << printed(first);

    const fs::path file = test::searchSnapshotFile(home.path());
    const std::size_t titleAt = test::textFieldAt(test::readFile(file), title);
    ASSERT_NE(titleAt, std::string::npos) << title;
    flipByte(file, titleAt + 1);
    ASSERT_TRUE(SearchSnapshot::fromBytes(test::readFile(file))) << "a block read at open";
    ASSERT_FALSE(holdsWhole(test::readFile(file)));

    EXPECT_EQ(printed(test::runTool(find, home.path())), printed(first));
    EXPECT_TRUE(holdsWhole(test::readFile(file)));
}

// The second run reads the snapshot the first one wrote, and leaves it as
// it is: a run that had to index the catalog would have written it anew.
TEST(SearchSnapshotTool, TheNextRunReadsTheSnapshotAndPrintsTheSame) {
    test::ShortTempDir home;
    test::fillDataFolder(home.path());
    for (const std::vector<std::string>& words : {std::vector<std::string>{"find", "undo"},
                                                  {"find", "bpm", "--json"},
                                                  {"find", "/p", "eq"},
                                                  {"find", "/kb", "cmd+z"},
                                                  {"find", "/c", "edit"}}) {
        SCOPED_TRACE(words[1]);
        const test::ToolRun first = test::runTool(words, home.path());
        const auto written = writtenAs(test::searchSnapshotFile(home.path()));
        const test::ToolRun second = test::runTool(words, home.path());
        EXPECT_EQ(printed(second), printed(first));
        EXPECT_EQ(writtenAs(test::searchSnapshotFile(home.path())), written);
    }
}

// A file of 2 GB at the snapshot's path is refused from its size and
// header: the answer comes the old way. One at the catalog cache's path is
// no cache of Cubase's commands: refused from its size. The tool never
// holds either file.
TEST(SearchSnapshotTool, AFileOf2GBIsNotRead) {
    constexpr std::uint64_t large = 2ull << 30;
    const auto snapshotFile = [](const fs::path& home) { return test::searchSnapshotFile(home); };
    const struct {
        const char* name;
        std::function<fs::path(const fs::path& home)> file;
        std::function<std::string(const std::string& bytes)> head;
        bool refused;  // nothing is left to search
    } cases[] = {
        {"snapshot: zeros", snapshotFile, [](const std::string&) { return std::string(); }, false},
        {"snapshot: a header claiming that size", snapshotFile,
         [&](const std::string& snapshot) {
             std::string header = snapshot.substr(0, 32);
             std::memcpy(header.data() + 16, &large, sizeof large);
             return header;
         },
         false},
        {"snapshot: a snapshot with the rest after it", snapshotFile,
         [](const std::string& snapshot) { return snapshot; }, false},
        {"catalog cache: the cache with the rest after it", catalogCacheFile,
         [](const std::string& cache) { return cache; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ShortTempDir home;
        const test::ToolRun first = firstFind(home.path());
        const fs::path file = c.file(home.path());
        test::writeSparseFile(file, c.head(test::readFile(file)), large);

        const test::ToolRun run = test::runTool(findUndo, home.path());
        EXPECT_LT(run.maxResidentKilobytes, 256 * 1024);
        if (c.refused) {
            EXPECT_TRUE(refusedForADamagedCache(run)) << printed(run);
            continue;
        }
        EXPECT_EQ(printed(run), printed(first));
        EXPECT_TRUE(SearchSnapshot::fromBytes(test::readFile(file))) << "a snapshot written in its place";
    }
}

// Another program keeps cutting a file the tool reads short and writing it
// back: every run prints the answer, or finds no usable catalog cache;
// none is ended by a signal.
TEST(SearchSnapshotTool, FilesCutShortWhileTheToolRunsGiveTheAnswerOrARefusal) {
    const struct {
        const char* name;
        std::function<fs::path(const fs::path& home)> file;
        bool mayRefuse;  // without the file as it was, there is nothing to search
    } cases[] = {
        {"the snapshot", [](const fs::path& home) { return test::searchSnapshotFile(home); }, false},
        {"the catalog cache", catalogCacheFile, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ShortTempDir home;
        const test::ToolRun first = firstFind(home.path());
        ASSERT_EQ(first.status, 0);
        const std::string path = c.file(home.path()).string();
        const std::string bytes = test::readFile(path);

        // The same file by name each time: the tool may rename a new
        // snapshot over it.
        test::ChildProcess cutter([&] {
            for (;;) {
                const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
                if (fd < 0) continue;
                if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, bytes.data(), bytes.size(), 0) < 0) return 1;
                ::close(fd);
            }
        });
        for (int i = 0; i < 60; ++i) {
            const test::ToolRun run = test::runTool(findUndo, home.path());
            ASSERT_NE(run.status, -1) << "ended by a signal, run " << i;
            if (c.mayRefuse && refusedForADamagedCache(run)) continue;
            EXPECT_EQ(printed(run), printed(first)) << "run " << i;
        }
    }
}

// A run ended while it wrote the snapshot leaves its staged copy in the
// cache folder. The next find removes such copies once ten minutes old,
// by the data folder's rule: a writer may still be at a fresh one, and
// nothing else of that name or kind is ours to remove.
TEST(SearchSnapshotTool, FindRemovesTheOldStagedSnapshotsOfRunsEndedMidWrite) {
    using namespace std::chrono_literals;
    test::ShortTempDir home;
    const test::ToolRun first = firstFind(home.path());
    const fs::path cacheFolder = test::searchSnapshotFile(home.path()).parent_path();
    const std::string uuid = "9C1D2E3F-4A5B-4C6D-8E7F-0A1B2C3D4E5F";
    const struct {
        const char* name;
        std::string file;
        std::chrono::seconds age;
        bool isFolder;
        bool removed;
    } cases[] = {
        {"ours, old", ".offline-search.snapshot." + uuid + ".tmp", 11min, false, true},
        {"ours, being written", ".offline-search.snapshot.0" + uuid.substr(1) + ".tmp", 9min, false, false},
        {"another name", ".offline-search.snapshot." + uuid + ".part", 11min, false, false},
        {"a lower-case UUID", ".offline-search.snapshot.9c1d2e3f-4a5b-4c6d-8e7f-0a1b2c3d4e5f.tmp", 11min, false, false},
        {"a folder of our name", ".offline-search.snapshot.1" + uuid.substr(1) + ".tmp", 11min, true, false},
    };
    const auto now = std::chrono::system_clock::now();
    for (const auto& c : cases) {
        const fs::path path = cacheFolder / c.file;
        if (c.isFolder)
            fs::create_directory(path);
        else
            test::writeFile(path, "staged");
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>((now - c.age).time_since_epoch()).count();
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << c.name;
    }

    const test::ToolRun run = test::runTool(findUndo, home.path());
    EXPECT_EQ(printed(run), printed(first));
    for (const auto& c : cases) EXPECT_EQ(fs::exists(cacheFolder / c.file), !c.removed) << c.name;
    EXPECT_TRUE(fs::exists(test::searchSnapshotFile(home.path())));
}

}  // namespace
}  // namespace vexmoor
