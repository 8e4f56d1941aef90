#include "PaletteServices/Cubase/CubaseWindowTracker.hpp"

#include "support/ServicesTestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

// The tracker on a real run loop, with a reader that holds each read until
// the test lets it go.
namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using Answer = CubaseWindowTracker::Answer;

const Rect windowOf7{.x = 10, .y = 20, .width = 800, .height = 600};

// Answers 7 with a window and every other process with none; while closed,
// a read waits at the gate.
class GatedReader {
public:
    std::optional<Rect> read(std::int32_t pid) {
        std::unique_lock lock(mutex_);
        ++reads_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
        return pid == 7 ? std::optional(windowOf7) : std::nullopt;
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    int reads() {
        std::lock_guard lock(mutex_);
        return reads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int reads_ = 0;
};

class CubaseWindowTrackerTest : public ::testing::Test {
protected:
    RunLoop loop;
    std::shared_ptr<GatedReader> reader = std::make_shared<GatedReader>();
    CubaseWindowTracker tracker{loop, [r = reader](std::int32_t pid) { return r->read(pid); }};
};

TEST_F(CubaseWindowTrackerTest, AQuickReadIsAnsweredWithinTheWait) {
    EXPECT_EQ(tracker.latestBounds(7, 5s), windowOf7);
    EXPECT_EQ(tracker.latest(), (Answer{.pid = 7, .bounds = windowOf7}));
    EXPECT_FALSE(tracker.isReading());
}

TEST_F(CubaseWindowTrackerTest, NoWindowIsAnAnswerToo) {
    EXPECT_EQ(tracker.latestBounds(8, 5s), std::nullopt);
    EXPECT_EQ(tracker.latest(), (Answer{.pid = 8, .bounds = std::nullopt}));
}

TEST_F(CubaseWindowTrackerTest, ASlowReadLandsLaterAndServesTheNextQuestion) {
    reader->close();
    EXPECT_EQ(tracker.latestBounds(7, 2ms), std::nullopt);
    EXPECT_TRUE(tracker.isReading());
    EXPECT_EQ(tracker.latest(), std::nullopt);

    reader->open();
    ASSERT_TRUE(test::runUntil(loop, [&] { return tracker.latest().has_value(); }));
    EXPECT_FALSE(tracker.isReading());
    EXPECT_EQ(tracker.latest(), (Answer{.pid = 7, .bounds = windowOf7}));
}

TEST_F(CubaseWindowTrackerTest, ARefreshForAnotherProcessIsDroppedWhileOneReads) {
    reader->close();
    tracker.refresh(7);
    ASSERT_TRUE(test::runUntil(loop, [&] { return reader->reads() == 1; }));
    tracker.refresh(8);
    // The question about 8 finds no answer of 8 and waits for no read of 8.
    EXPECT_EQ(tracker.latestBounds(8, 50ms), std::nullopt);
    reader->open();
    ASSERT_TRUE(test::runUntil(loop, [&] { return !tracker.isReading(); }));
    EXPECT_EQ(reader->reads(), 1);
    EXPECT_EQ(tracker.latest()->pid, 7);
}

TEST_F(CubaseWindowTrackerTest, AReadLandedByTheWaiterIsNotLandedAgain) {
    EXPECT_EQ(tracker.latestBounds(7, 5s), windowOf7);
    // The landing the queue posted for that read is still due; a read of
    // another process starts before it runs.
    reader->close();
    tracker.refresh(8);
    test::runFor(loop, 50ms);
    EXPECT_TRUE(tracker.isReading());
    EXPECT_EQ(tracker.latest(), (Answer{.pid = 7, .bounds = windowOf7}));
    reader->open();
    ASSERT_TRUE(test::runUntil(loop, [&] { return !tracker.isReading(); }));
    EXPECT_EQ(tracker.latest(), (Answer{.pid = 8, .bounds = std::nullopt}));
}

TEST(CubaseWindowTrackerLifetimeTest, ATrackerGoingAwayDropsTheReadUnderWay) {
    RunLoop loop;
    auto reader = std::make_shared<GatedReader>();
    reader->close();
    auto tracker = std::make_unique<CubaseWindowTracker>(loop, [r = reader](std::int32_t pid) { return r->read(pid); });
    tracker->refresh(7);
    ASSERT_TRUE(test::runUntil(loop, [&] { return reader->reads() == 1; }));
    std::thread opener([&] {
        std::this_thread::sleep_for(20ms);
        reader->open();
    });
    tracker.reset();  // waits for the read, whose landing then finds no tracker
    opener.join();
    test::runFor(loop, 20ms);
}

}  // namespace
}  // namespace vexmoor
