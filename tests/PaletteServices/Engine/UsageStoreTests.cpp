#include "PaletteCore/Async/ManualClock.hpp"
#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Persistence/FileIdentity.hpp"
#include "PaletteCore/Persistence/JSONLinesLog.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteServices/Engine/UsageStore.hpp"
#include "kit/BusyUsageFiles.hpp"
#include "kit/LogLines.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

namespace vexmoor {
namespace {

using test::readFile;
using test::writeFile;

UsageEvent event(std::int64_t seq, std::string name = "Undo", std::optional<std::string> prev = std::nullopt) {
    return {
        .seq = seq,
        .t = Date(std::chrono::seconds(1'700'000'000 + seq)),
        .item = ItemRef::command("Edit", std::move(name)),
        .ctx = UsageContext::unknown(),
        .prev = prev ? std::optional(ItemRef::command("Edit", *prev)) : std::nullopt,
        .query = std::nullopt,
    };
}

std::vector<UsageEvent> events(std::int64_t first, std::int64_t last) {
    std::vector<UsageEvent> list;
    for (auto seq = first; seq <= last; ++seq) list.push_back(event(seq, seq % 2 ? "Undo" : "Redo"));
    return list;
}

template <class T>
Task<void> awaitInto(SharedTask<T> task, std::optional<T>& result) {
    result = co_await task;
}

// Awaits a store's task on a main loop, as the engine does.
template <class T>
T awaitOnLoop(SharedTask<T> task) {
    RunLoop loop;
    std::optional<T> result;
    spawn(loop, awaitInto(std::move(task), result));
    EXPECT_TRUE(test::runUntil(loop, [&] { return result.has_value(); }));
    return std::move(result).value();
}

class UsageStoreTest : public ::testing::Test {
protected:
    void writeLog(const std::vector<UsageEvent>& list) {
        JSONLinesLog log(paths.usageEvents(), UsageStore::maxLoggedEvents);
        log.replaceAll(list);
    }
    std::vector<std::string> bodyLines() {
        std::istringstream in(readFile(paths.usageEvents()));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        EXPECT_FALSE(lines.empty());
        if (!lines.empty()) {
            EXPECT_EQ(lines.front(), R"({"schema":1})");
            lines.erase(lines.begin());
        }
        return lines;
    }

    test::TempDir dir;
    AppPaths paths{dir.path()};
    test::LogCapture log;
};

TEST_F(UsageStoreTest, NoFilesGiveAnEmptyModelAndWriteItsSnapshot) {
    UsageStore store(paths);
    EXPECT_EQ(store.loadNow(), LearningModel());
    EXPECT_EQ(readFile(paths.usageSnapshot()), LearningModel().snapshotData());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(UsageStoreTest, ReplaysOnlyTheEventsNewerThanTheSnapshot) {
    const auto all = events(1, 12);
    const LearningModel atTen(std::span<const UsageEvent>(all).first(10));
    writeFile(paths.usageSnapshot(), atTen.snapshotData());
    writeLog(events(8, 12));
    const auto before = FileIdentity::of(paths.usageSnapshot());

    UsageStore store(paths);
    auto expected = atTen;
    expected.record(all[10]);
    expected.record(all[11]);
    EXPECT_EQ(store.loadNow(), expected);
    EXPECT_EQ(FileIdentity::of(paths.usageSnapshot()), before) << "usage.json was rewritten";
}

TEST_F(UsageStoreTest, ASnapshotOfAnotherVersionIsRebuiltFromTheLog) {
    auto snapshot = LearningModel(events(1, 3)).snapshotData();
    snapshot.replace(snapshot.find("\"version\":1"), 11, "\"version\":2");
    writeFile(paths.usageSnapshot(), snapshot);
    writeLog(events(1, 5));

    UsageStore store(paths);
    const auto model = store.loadNow();
    EXPECT_EQ(model, LearningModel(events(1, 5)));
    EXPECT_EQ(readFile(paths.usageSnapshot()), model.snapshotData());
    const auto info = test::logLines(log, "learning", LogLevel::info);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_TRUE(info[0].starts_with("usage snapshot rebuilt from the log: ")) << info[0];
}

TEST_F(UsageStoreTest, AppendsInOrderAndTrimsPastTheSlack) {
    UsageStore store(paths);
    store.append({});
    store.flush();
    EXPECT_FALSE(std::filesystem::exists(paths.usageEvents())) << "an empty append wrote";

    store.append(events(1, 21000));
    store.flush();
    EXPECT_EQ(bodyLines().size(), 21000u) << "trimmed within the slack of 1,000";
    store.append({event(21001)});
    store.flush();
    const auto lines = bodyLines();
    ASSERT_EQ(lines.size(), 20000u);
    EXPECT_EQ(decodeJSONText<UsageEvent>(lines.front()).seq, 1002);
    EXPECT_EQ(decodeJSONText<UsageEvent>(lines.back()).seq, 21001);
}

TEST_F(UsageStoreTest, SavedSnapshotIsACopyTakenAtTheCall) {
    UsageStore store(paths);
    LearningModel model(events(1, 2));
    const auto saved = model.snapshotData();
    store.saveSnapshot(model);
    model.record(event(3));
    store.flush();
    EXPECT_EQ(readFile(paths.usageSnapshot()), saved);
}

TEST_F(UsageStoreTest, MovingItems) {
    const UsageStore::ItemMoves moves = {{ItemRef::command("Edit", "Old"), ItemRef::command("Edit", "New")}};
    {
        // Nothing names the old item: no file touched, no model.
        writeLog(events(1, 3));
        writeFile(paths.usageSnapshot(), "untouched");
        const auto logBefore = FileIdentity::of(paths.usageEvents());
        UsageStore store(paths);
        EXPECT_EQ(store.moveItemsNow(moves), std::nullopt);
        EXPECT_EQ(FileIdentity::of(paths.usageEvents()), logBefore);
        EXPECT_EQ(readFile(paths.usageSnapshot()), "untouched");
    }
    {
        // Named only as a predecessor: still rewritten.
        writeLog({event(1, "Old"), event(2, "Undo", "Old")});
        UsageStore store(paths);
        const auto moved = awaitOnLoop(store.moveItems(moves));
        const std::vector<UsageEvent> expected = {event(1, "New"), event(2, "Undo", "New")};
        ASSERT_TRUE(moved.has_value());
        EXPECT_EQ(*moved, LearningModel(expected));
        EXPECT_EQ(JSONLinesLog(paths.usageEvents(), 20000).entries<UsageEvent>(), expected);
        EXPECT_EQ(readFile(paths.usageSnapshot()), moved->snapshotData());
    }
    EXPECT_TRUE(test::logLines(log, "learning").empty());
}

// A move that cannot be done throws, unlike one with nothing to move: the
// caller can say it. The log stays as it was.
TEST_F(UsageStoreTest, AMoveThatCannotBeDoneThrowsAndLeavesTheLogAlone) {
    const UsageStore::ItemMoves moves = {{ItemRef::command("Edit", "Old"), ItemRef::command("Edit", "New")}};
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        bool (*expected)(const std::exception&);
    } cases[] = {
        {"a log of a newer version",
         [](const std::filesystem::path& file) {
             writeFile(file, "{\"schema\":2}\n" + encodeJSONText(event(1, "Old")) + "\n");
         },
         [](const std::exception& e) { return dynamic_cast<const PersistenceError*>(&e) != nullptr; }},
        {"a folder at the log's path",
         [](const std::filesystem::path& file) { std::filesystem::create_directory(file); },
         [](const std::exception& e) { return dynamic_cast<const fileio::ReadError*>(&e) != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(paths.usageEvents());
        c.make(paths.usageEvents());
        const auto before = FileIdentity::of(paths.usageEvents());
        const std::string contents =
            std::filesystem::is_regular_file(paths.usageEvents()) ? readFile(paths.usageEvents()) : "";
        UsageStore store(paths);
        try {
            store.moveItemsNow(moves);
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception& e) {
            EXPECT_TRUE(c.expected(e)) << e.what();
        }
        EXPECT_EQ(FileIdentity::of(paths.usageEvents()), before);
        if (!contents.empty()) {
            EXPECT_EQ(readFile(paths.usageEvents()), contents);
        }
        const auto errors = test::logLines(log, "learning");
        ASSERT_FALSE(errors.empty());
        EXPECT_TRUE(errors.back().starts_with("usage not moved to the new names: ")) << errors.back();
    }
}

TEST_F(UsageStoreTest, ClearLeavesTheHeaderAndAnEmptySnapshot) {
    writeLog(events(1, 4));
    UsageStore store(paths);
    store.clear();
    EXPECT_TRUE(bodyLines().empty());
    EXPECT_EQ(readFile(paths.usageSnapshot()), LearningModel().snapshotData());
    EXPECT_EQ(store.loadNow(), LearningModel());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(UsageStoreTest, ReplacedFilesAreReadAfresh) {
    UsageStore store(paths);
    store.append(events(1, 3));
    EXPECT_EQ(awaitOnLoop(store.load()), LearningModel(events(1, 3)));
    store.replacingFiles([&] {
        std::filesystem::remove(paths.usageSnapshot());
        writeLog(events(1, 1));
    });
    // A cached line count of the old log would make this append trim wrongly
    // or miscount; the new file is read instead.
    store.append({event(2)});
    const std::vector<UsageEvent> expected = {events(1, 1)[0], event(2)};
    EXPECT_EQ(store.loadNow(), LearningModel(expected));
    EXPECT_THROW(store.replacingFiles([] { throw std::runtime_error("import failed"); }), std::runtime_error);
}

TEST_F(UsageStoreTest, ANewerLogIsNotWrittenAndSaysSo) {
    writeFile(paths.usageEvents(), "{\"schema\":2}\n");
    UsageStore store(paths);
    store.append({event(1)});
    store.flush();
    EXPECT_EQ(readFile(paths.usageEvents()), "{\"schema\":2}\n");
    const auto errors = test::logLines(log, "learning");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("usage log append failed: ")) << errors[0];
}

// A FIFO or 2 GiB of zeros in the log's place: loading waits for no writer
// and reads nothing, learning starts empty, appends leave the file alone,
// and the log says why in plain words.
TEST_F(UsageStoreTest, AnOddLogIsLeftAloneAndLearningGoesOn) {
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        std::string why;
    } cases[] = {
        {"a FIFO", [](const std::filesystem::path& p) { test::makeFifo(p); }, "not a regular file"},
        {"2 GiB of zeros",
         [](const std::filesystem::path& p) { test::writeSparseFile(p, "{\"schema\":1}\n", std::uint64_t{2} << 30); },
         "larger than any such file could be"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir home;
        const AppPaths files{home.path()};
        c.make(files.usageEvents());
        const auto before = std::filesystem::status(files.usageEvents()).type();
        test::LogCapture caught;

        UsageStore store(files);
        std::optional<LearningModel> loaded;
        ASSERT_TRUE(test::returnsWithoutAWriter(files.usageEvents(), [&] {
            loaded = store.loadNow();
            store.append({event(1)});
            store.flush();
        })) << "the usage store waited for a writer";
        EXPECT_EQ(loaded, LearningModel());
        EXPECT_EQ(std::filesystem::status(files.usageEvents()).type(), before);
        if (before == std::filesystem::file_type::regular) {
            EXPECT_EQ(std::filesystem::file_size(files.usageEvents()), std::uint64_t{2} << 30);
            EXPECT_LT(test::cachedBytes(files.usageEvents()), std::uint64_t{1} << 20) << "refused unread";
        }
        const auto errors = test::logLines(caught, "learning");
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0], "usage log unreadable: usage-events.jsonl " + c.why);
        EXPECT_TRUE(errors[1].starts_with("usage log append failed: ")) << errors[1];
    }
}

// The bounded wait gives up while a file call holds the queue, once its
// clock reaches the deadline: a test's clock, moved by another thread, as
// well as the machine's; the queue's work still runs once the call returns.
TEST_F(UsageStoreTest, AWaitForTheFilesGivesUpAtItsDeadline) {
    UsageStore store(paths);
    test::BusyUsageFiles busy(store);
    // An hour of virtual time: a wait measured on the machine's clock
    // instead would outlast the test's time-out.
    ManualClock clock;
    const auto deadline = clock.monotonicNow() + std::chrono::hours(1);
    std::thread mover([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        clock.advance(std::chrono::minutes(30));
        clock.advance(std::chrono::minutes(30));
    });
    EXPECT_FALSE(store.flush(deadline, clock));
    mover.join();
    EXPECT_EQ(clock.monotonicNow(), deadline);
    const SystemClock machine;
    EXPECT_FALSE(store.flush(machine.monotonicNow() + std::chrono::milliseconds(50), machine));
    store.append({event(1)});
    busy.release();
    EXPECT_TRUE(store.flush(machine.monotonicNow() + std::chrono::minutes(1), machine));
    EXPECT_EQ(store.loadNow(), LearningModel(std::vector<UsageEvent>{event(1)}));
}

}  // namespace
}  // namespace vexmoor
