#include "PaletteServices/Files/FileWatcher.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

// The delivery rules on virtual time: real files in a temporary folder, the
// watcher's descriptor polled by hand, the timers moved by the test.
namespace vexmoor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Changes = FileWatcher::Changes;

class FileWatcherDebounceTest : public ::testing::Test {
protected:
    void SetUp() override { watcher = make(); }

    std::unique_ptr<FileWatcher> make(std::size_t maxFolders = FileWatcher::defaultMaxFolders) {
        return std::make_unique<FileWatcher>(
            executor, folder.path(), std::set<std::string>{"Key Commands.xml", "vst3plugins.xml"}, 1s, 2s,
            [this](const Changes& changes) {
                deliveries.push_back(changes);
                deliveredAt.push_back(elapsed());
            },
            maxFolders);
    }

    // Writes a file and lets the watcher read the events of it now.
    void touch(const fs::path& relative, std::string_view contents = "x") {
        fs::create_directories((folder.path() / relative).parent_path());
        test::writeFile(folder.path() / relative, contents);
        executor.pollDescriptors();
    }
    std::string full(const fs::path& relative) const { return (folder.path() / relative).string(); }
    Executor::Duration elapsed() { return executor.clock().monotonicNow() - start; }

    test::TempDir folder;
    ManualExecutor executor;
    BootClock::time_point start = executor.clock().monotonicNow();
    std::vector<Changes> deliveries;
    std::vector<Executor::Duration> deliveredAt;
    std::unique_ptr<FileWatcher> watcher;
};

TEST_F(FileWatcherDebounceTest, TwoBatchesASecondApartGiveOneDeliveryAfterTheQuietInterval) {
    ASSERT_TRUE(watcher->start());
    touch("vst3plugins.xml");
    executor.advance(1s);  // the first batch closes: delivery due at 3 s
    touch("Key Commands.xml");
    executor.advance(1s);  // the second closes at 2 s: delivery pushed to 4 s
    executor.advance(1999ms);
    EXPECT_TRUE(deliveries.empty());
    executor.advance(1ms);

    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0], (Changes{.paths = {full("Key Commands.xml"), full("vst3plugins.xml")}}));
    EXPECT_EQ(deliveredAt[0], 4s);
}

TEST_F(FileWatcherDebounceTest, UnrelatedFilesNeitherDeliverNorPushBack) {
    ASSERT_TRUE(watcher->start());
    touch("Other.xml");
    executor.advance(10s);
    EXPECT_TRUE(deliveries.empty());

    touch("Key Commands.xml");  // at 10 s: delivered at 13 s
    executor.advance(2s);
    touch("Key Commands.bak");
    touch("sub/Notes.txt");
    executor.advance(2s);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveredAt[0], 13s);
    EXPECT_EQ(deliveries[0].paths, std::vector<std::string>{full("Key Commands.xml")});
}

TEST_F(FileWatcherDebounceTest, AFileChangedTenTimesIsListedOnce) {
    ASSERT_TRUE(watcher->start());
    for (int i = 0; i < 10; ++i) {
        touch("Key Commands.xml", std::string(i + 1, 'x'));
        executor.advance(500ms);
    }
    executor.advance(3s);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0], (Changes{.paths = {full("Key Commands.xml")}}));
}

TEST_F(FileWatcherDebounceTest, NothingIsDeliveredAfterStopOrWithTheWatcherGone) {
    ASSERT_TRUE(watcher->start());
    touch("Key Commands.xml");
    executor.advance(2s);
    watcher->stop();
    EXPECT_FALSE(watcher->isRunning());
    executor.advance(10s);
    EXPECT_TRUE(deliveries.empty());

    ASSERT_TRUE(watcher->start()) << "a stopped watcher starts again";
    touch("vst3plugins.xml");
    executor.advance(3s);
    EXPECT_EQ(deliveries, (std::vector<Changes>{{.paths = {full("vst3plugins.xml")}}}))
        << "what was pending at stop is forgotten";

    touch("Key Commands.xml");
    executor.advance(1s);
    watcher.reset();
    executor.advance(10s);
    EXPECT_EQ(deliveries.size(), 1u) << "the destructor stops the watch";
}

TEST_F(FileWatcherDebounceTest, StartingAnswersForTheFolder) {
    EXPECT_TRUE(watcher->start());
    EXPECT_TRUE(watcher->start()) << "already running";
    touch("Key Commands.xml");
    executor.advance(3s);
    EXPECT_EQ(deliveries.size(), 1u) << "one stream, one delivery";

    test::writeFile(folder / "plain", "");
    const struct {
        const char* name;
        fs::path directory;
    } rows[] = {{"a missing folder", folder / "missing"}, {"a file", folder / "plain"}};
    for (const auto& row : rows) {
        FileWatcher other(executor, row.directory, {"Key Commands.xml"}, 1s, 2s, [](const Changes&) {});
        EXPECT_FALSE(other.start()) << row.name;
        EXPECT_FALSE(other.isRunning()) << row.name;
    }
}

TEST_F(FileWatcherDebounceTest, ReachingTheFolderCapAsksForARescan) {
    for (const auto* name : {"a", "b", "c"}) fs::create_directories(folder / name);
    watcher = make(3);  // the folder and two of its three folders
    ASSERT_TRUE(watcher->start());
    executor.advance(3s);
    EXPECT_EQ(deliveries, (std::vector<Changes>{{.mustRescan = true}}));
}

TEST_F(FileWatcherDebounceTest, TheHandlerMayDestroyTheWatcher) {
    watcher = std::make_unique<FileWatcher>(executor, folder.path(), std::set<std::string>{"Key Commands.xml"}, 1s, 2s,
                                            [this](const Changes& changes) {
                                                deliveries.push_back(changes);
                                                watcher.reset();
                                            });
    ASSERT_TRUE(watcher->start());
    touch("Key Commands.xml");
    executor.advance(3s);
    EXPECT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(watcher, nullptr);
}

TEST_F(FileWatcherDebounceTest, StartingOffTheExecutorsThreadIsAFault) {
    std::exception_ptr failure;
    std::thread([&] {
        try {
            watcher->start();
        } catch (...) {
            failure = std::current_exception();
        }
    }).join();
    EXPECT_THROW(std::rethrow_exception(failure), std::logic_error);
    EXPECT_FALSE(watcher->isRunning());
}

}  // namespace
}  // namespace vexmoor
