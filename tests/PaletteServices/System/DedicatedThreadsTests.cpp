#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteServices/System/DedicatedThreads.hpp"
#include "kit/VirtualTime.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;

template <class T>
Task<void> collect(SharedTask<T> task, std::optional<T>& value, std::exception_ptr& error) {
    try {
        value = co_await task;
    } catch (...) {
        error = std::current_exception();
    }
}

std::string currentThreadName() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

TEST(DedicatedThreadsTest, BodyRunsOnANamedThreadAndItsValueComesBackOnTheMainExecutor) {
    struct Case {
        std::string name;
        std::string threadName;
    };
    for (const Case& c : {Case{"diag.selection", "diag.selection"}, Case{"diag.a-very-long-name", "diag.a-very-lon"}}) {
        SCOPED_TRACE(c.name);
        test::VirtualTime time;
        DedicatedThreads threads(time.executor);
        const auto mainThread = std::this_thread::get_id();
        auto body = [mainThread] {
            if (std::this_thread::get_id() == mainThread) throw std::logic_error("ran on the main thread");
            return currentThreadName();
        };
        std::optional<std::string> value;
        std::exception_ptr error;
        auto task = threads.run(c.name, body);
        spawn(time.executor, collect(task, value, error));
        ASSERT_TRUE(time.runUntil([&] { return value || error; }));
        ASSERT_FALSE(error);
        EXPECT_EQ(*value, c.threadName);
        EXPECT_EQ(threads.pendingCount(), 0u);
    }
}

TEST(DedicatedThreadsTest, BodyExceptionReachesTheAwaiter) {
    test::VirtualTime time;
    DedicatedThreads threads(time.executor);
    std::optional<int> value;
    std::exception_ptr error;
    auto failing = []() -> int { throw std::runtime_error("unreadable"); };
    spawn(time.executor, collect(threads.run("diag.ax", failing), value, error));
    ASSERT_TRUE(time.runUntil([&] { return value || error; }));
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), std::runtime_error);
}

// Work that waits for a release; `alive` shows when the thread has let go
// of everything it held.
struct HeldBody {
    std::shared_future<void> release;
    std::shared_ptr<int> alive;
    int operator()() const {
        release.wait();
        return 7;
    }
};

TEST(DedicatedThreadsTest, AResultAfterShutdownDoesNothing) {
    test::VirtualTime time;
    std::promise<void> release;
    auto alive = std::make_shared<int>(0);
    std::optional<int> value;
    std::exception_ptr error;
    {
        DedicatedThreads threads(time.executor);
        spawn(time.executor,
              collect(threads.run("diag.lag", HeldBody{release.get_future().share(), alive}), value, error));
        time.runUntilIdle();
    }
    // The awaiter learns at once that no answer will come.
    time.runUntilIdle();
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), BrokenPromise);

    release.set_value();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (alive.use_count() > 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(alive.use_count(), 1);
    EXPECT_EQ(time.runUntilIdle(), 0u);
    EXPECT_FALSE(value);
}

TEST(DedicatedThreadsTest, CancellingTheAwaiterLeavesTheBodyToFinish) {
    test::VirtualTime time;
    DedicatedThreads threads(time.executor);
    std::promise<void> release;
    auto alive = std::make_shared<int>(0);
    std::optional<int> value;
    std::exception_ptr error;
    std::stop_source stop;
    spawn(time.executor, collect(threads.run("diag.snap", HeldBody{release.get_future().share(), alive}), value, error),
          stop.get_token());
    time.runUntilIdle();
    stop.request_stop();
    time.runUntilIdle();
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), TaskCancelled);
    EXPECT_EQ(threads.pendingCount(), 1u);

    release.set_value();
    EXPECT_TRUE(time.runUntil([&] { return threads.pendingCount() == 0; }));
    EXPECT_FALSE(value);
}

}  // namespace
}  // namespace vexmoor
