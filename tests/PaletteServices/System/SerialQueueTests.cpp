#include "PaletteServices/System/SerialQueue.hpp"

#include "PaletteCore/Async/Sleep.hpp"
#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteServices/System/RunOn.hpp"
#include "support/ServicesTestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using test::runUntil;

TEST(SerialQueueTest, RunsFunctionsOneAfterAnotherOnItsOwnThread) {
    std::vector<int> order;
    std::thread::id worker;
    bool currentThere = false;
    {
        SerialQueue queue("ad.tesk.Vexmoor.test");
        EXPECT_FALSE(queue.isCurrent());
        EXPECT_EQ(queue.label(), "ad.tesk.Vexmoor.test");
        for (int i = 0; i < 100; ++i)
            queue.post([&order, i, &worker, &currentThere, &queue] {
                order.push_back(i);
                worker = std::this_thread::get_id();
                currentThere = queue.isCurrent();
            });
        // The destructor runs everything posted before it.
    }
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_TRUE(currentThere);
}

TEST(SerialQueueTest, ATaskSpawnedOnItUsesItsTimers) {
    std::promise<std::thread::id> wokeOn;
    SerialQueue queue("sleeper");
    spawn(queue, [](std::promise<std::thread::id>& woke) -> Task<void> {
        co_await sleepFor(10ms);
        woke.set_value(std::this_thread::get_id());
    }(wokeOn));
    auto woke = wokeOn.get_future();
    ASSERT_EQ(woke.wait_for(5s), std::future_status::ready);
    EXPECT_NE(woke.get(), std::this_thread::get_id());
}

TEST(SerialQueueTest, AFailingFunctionIsLoggedAndTheQueueGoesOn) {
    test::LogCapture log;
    std::promise<void> laterRan;
    {
        SerialQueue queue("ad.tesk.Vexmoor.usage");
        queue.post([] { throw std::runtime_error("disk full"); });
        queue.post([&] { laterRan.set_value(); });
    }
    EXPECT_EQ(laterRan.get_future().wait_for(0s), std::future_status::ready);
    const std::vector<LogEntry> expected{
        {.level = LogLevel::error, .category = "queue", .message = "work on ad.tesk.Vexmoor.usage failed: disk full"}};
    EXPECT_EQ(log.entries(), expected);
}

// A main-thread task that hands work to the queue and continues with the
// answer back on the main loop.
Task<void> askQueue(SerialQueue& queue, RunLoop& loop, std::optional<int>& answer, bool& backOnLoop,
                    std::string& failure) {
    try {
        answer = co_await runOn(queue, [&queue] {
            if (!queue.isCurrent()) throw std::logic_error("not on the queue");
            return 42;
        });
        backOnLoop = loop.isCurrent();
        co_await runOn(queue, [] { throw std::runtime_error("read failed"); });
    } catch (const std::exception& error) {
        failure = error.what();
    }
}

TEST(SerialQueueTest, RunOnHopsToTheQueueAndBack) {
    RunLoop loop;
    SerialQueue queue("hop");
    std::optional<int> answer;
    bool backOnLoop = false;
    std::string failure;
    spawn(loop, askQueue(queue, loop, answer, backOnLoop, failure));

    ASSERT_TRUE(runUntil(loop, [&] { return !failure.empty(); }));
    EXPECT_EQ(answer, 42);
    EXPECT_TRUE(backOnLoop);
    EXPECT_EQ(failure, "read failed") << "the work's exception reaches the awaiter";
}

TEST(SerialQueueTest, RunOnCancelledBeforeItStartsSkipsTheWork) {
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> workRan = false;
    SerialQueue queue("cancel");
    queue.post([released] { released.wait(); });  // holds the queue
    auto result = runOn(queue, [&] { workRan = true; });
    result.cancel();
    release.set_value();

    std::promise<void> drained;
    queue.post([&] { drained.set_value(); });
    drained.get_future().wait();
    EXPECT_FALSE(workRan);
    EXPECT_TRUE(result.isDone());
}

TEST(SerialQueueTest, RunOnWorkNeverRunBreaksItsPromise) {
    RunLoop loop;
    std::string failure;
    {
        RunLoop other;
        auto never = runOn(other, [] { return 1; });
        spawn(loop, [](SharedTask<int> task, std::string& failed) -> Task<void> {
            try {
                co_await task;
            } catch (const BrokenPromise&) {
                failed = "broken promise";
            }
        }(never, failure));
        // `other` goes without ever turning: its function is destroyed unrun.
    }
    EXPECT_TRUE(runUntil(loop, [&] { return !failure.empty(); }));
}

}  // namespace
}  // namespace vexmoor
