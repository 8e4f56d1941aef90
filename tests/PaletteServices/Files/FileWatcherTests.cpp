#include "PaletteServices/Files/FileWatcher.hpp"

#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// The watcher on a real run loop and real folders, with millisecond latency
// and quiet values.
namespace vexmoor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Changes = FileWatcher::Changes;

class FileWatcherTest : public ::testing::Test {
protected:
    // The watched folder lies two levels down, so that its parent can go too.
    fs::path preferences() const { return temp.path() / "Preferences" / "Cubase 14"; }
    std::string full(const fs::path& relative) const { return (preferences() / relative).string(); }

    void start() {
        fs::create_directories(preferences());
        watcher = std::make_unique<FileWatcher>(loop, preferences(),
                                                std::set<std::string>{"Key Commands.xml", "vst3plugins.xml"}, 5ms, 20ms,
                                                [this](const Changes& changes) { deliveries.push_back(changes); });
        ASSERT_TRUE(watcher->start());
    }

    void write(const fs::path& relative) {
        fs::create_directories((preferences() / relative).parent_path());
        test::writeFile(preferences() / relative, "<xml/>");
    }

    // The next delivery; none when nothing came within the wait.
    std::optional<Changes> next() {
        const auto before = deliveries.size();
        if (!test::runUntil(loop, [&] { return deliveries.size() > before; })) return std::nullopt;
        return deliveries[before];
    }

    // The deliveries from now until `path` shows up, merged.
    Changes until(const std::string& path) {
        const auto before = deliveries.size();
        Changes merged;
        test::runUntil(loop, [&] {
            merged = {};
            for (auto i = before; i < deliveries.size(); ++i) {
                merged.mustRescan = merged.mustRescan || deliveries[i].mustRescan;
                merged.paths.insert(merged.paths.end(), deliveries[i].paths.begin(), deliveries[i].paths.end());
            }
            return std::find(merged.paths.begin(), merged.paths.end(), path) != merged.paths.end();
        });
        return merged;
    }

    test::TempDir temp;
    RunLoop loop;
    std::vector<Changes> deliveries;
    std::unique_ptr<FileWatcher> watcher;
};

TEST_F(FileWatcherTest, SeesChangesInSubfoldersAndInFoldersMadeLater) {
    fs::create_directories(preferences() / "VST3 Cache");
    start();

    write("VST3 Cache/vst3plugins.xml");
    EXPECT_EQ(next(), (Changes{.paths = {full("VST3 Cache/vst3plugins.xml")}}));

    fs::create_directories(preferences() / "Later");
    test::runFor(loop, 30ms);
    write("Later/Key Commands.xml");
    EXPECT_EQ(next(), (Changes{.paths = {full("Later/Key Commands.xml")}}));

    // Made in one go: the file may exist before its folder is watched.
    write("New/Deeper/vst3plugins.xml");
    EXPECT_EQ(until(full("New/Deeper/vst3plugins.xml")).paths,
              std::vector<std::string>{full("New/Deeper/vst3plugins.xml")});
}

TEST_F(FileWatcherTest, AFolderMovedAwayIsNoLongerReportedAndOneMovedInIs) {
    fs::create_directories(preferences() / "Cache");
    fs::create_directories(temp.path() / "Outside");
    test::writeFile(temp.path() / "Outside" / "vst3plugins.xml", "");
    start();

    fs::rename(preferences() / "Cache", temp.path() / "Moved");
    test::writeFile(temp.path() / "Moved" / "Key Commands.xml", "");
    fs::rename(temp.path() / "Outside", preferences() / "Inside");
    const auto changes = until(full("Inside/vst3plugins.xml"));
    EXPECT_EQ(changes.paths, std::vector<std::string>{full("Inside/vst3plugins.xml")})
        << "the moved-away folder's watch is gone; the moved-in folder's files count";

    write("Inside/Key Commands.xml");
    EXPECT_EQ(until(full("Inside/Key Commands.xml")).paths, std::vector<std::string>{full("Inside/Key Commands.xml")});
}

TEST_F(FileWatcherTest, AFolderThatGoesAndComesBackIsWatchedAgain) {
    const struct {
        const char* name;
        void (*remove)(const fs::path& folder);
    } rows[] = {
        {"deleted", [](const fs::path& folder) { fs::remove_all(folder); }},
        {"deleted with its parent", [](const fs::path& folder) { fs::remove_all(folder.parent_path()); }},
        {"moved away", [](const fs::path& folder) { fs::rename(folder, folder.parent_path() / "Old"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(temp.path() / "Preferences");
        deliveries.clear();
        fs::create_directories(preferences() / "Sub");
        start();

        row.remove(preferences());
        EXPECT_EQ(next(), (Changes{.mustRescan = true}));
        fs::create_directories(temp.path() / "Preferences" / "Old");
        test::runFor(loop, 30ms);
        EXPECT_TRUE(deliveries.size() == 1) << "nothing while the folder is away";

        fs::create_directories(preferences() / "Sub");
        EXPECT_EQ(next(), (Changes{.mustRescan = true})) << "back: check everything";
        write("Sub/Key Commands.xml");
        EXPECT_EQ(until(full("Sub/Key Commands.xml")).paths, std::vector<std::string>{full("Sub/Key Commands.xml")})
            << "and events again, in its new folders too";
        watcher.reset();
    }
}

}  // namespace
}  // namespace vexmoor
