#include "AsyncTestSupport.hpp"

#include "PaletteCore/Async/CompletionSource.hpp"
#include "PaletteCore/Async/RunUntilComplete.hpp"
#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Async/ThenIfAlive.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>

namespace vexmoor {
namespace {

using namespace test;

// --- Continuations never run inline -----------------------------------------

Task<void> logging(FrameProbe, std::vector<std::string>& log, std::string name) {
    log.push_back(name);
    co_return;
}

Task<void> parentOfImmediateChild(FrameProbe probe, std::vector<std::string>& log) {
    co_await logging(probe, log, "child");
    log.push_back("parent goes on");
}

TEST(TaskTest, SpawnRunsNothingInline) {
    FrameCount frames;
    ManualExecutor executor;
    std::vector<std::string> log;
    spawn(executor, logging(FrameProbe(frames), log, "work"));
    EXPECT_TRUE(log.empty());
    executor.runUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"work"});
    EXPECT_EQ(frames.live, 0);
}

TEST(TaskTest, AwaiterOfAFinishedChildContinuesOnALaterTurn) {
    FrameCount frames;
    ManualExecutor executor;
    std::vector<std::string> log;
    spawn(executor, parentOfImmediateChild(FrameProbe(frames), log));
    executor.post([&] { log.push_back("posted meanwhile"); });
    executor.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"child", "posted meanwhile", "parent goes on"}));
    EXPECT_EQ(frames.live, 0);
}

Task<void> awaitAnswer(FrameProbe, SharedTask<int> answer, std::vector<std::string>& log) {
    const int value = co_await answer;
    log.push_back("awaiter got " + std::to_string(value));
}

TEST(TaskTest, CompletingFromACallbackNeverResumesInsideIt) {
    FrameCount frames;
    ManualExecutor executor;
    std::vector<std::string> log;
    CompletionSource<int> reply;
    spawn(executor, awaitAnswer(FrameProbe(frames), reply.task(), log));
    executor.runUntilIdle();

    // As a reply handler does: settle, then tell the observers.
    EXPECT_TRUE(reply.setValue(7));
    log.push_back("observers told");
    EXPECT_EQ(log, std::vector<std::string>{"observers told"});
    executor.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"observers told", "awaiter got 7"}));
    EXPECT_EQ(frames.live, 0);
}

// --- Results and exceptions -------------------------------------------------

Task<int> throwsAfter(FrameProbe, Executor::Duration delay) {
    if (delay > 0ms) co_await sleepFor(delay);
    throw std::out_of_range("slot 128");
}

Task<int> addsOne(FrameProbe probe, Executor::Duration delay) {
    const int value = co_await throwsAfter(probe, delay);
    co_return value + 1;
}

TEST(TaskTest, ExceptionReachesTheAwaiterThroughEveryLevel) {
    for (auto delay : {0ms, 20ms}) {
        SCOPED_TRACE(delay.count());
        FrameCount frames;
        ManualExecutor executor;
        try {
            runUntilComplete(executor, addsOne(FrameProbe(frames), delay));
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "slot 128");
        }
        EXPECT_EQ(frames.live, 0);
    }
}

Task<std::unique_ptr<int>> movesOnly(FrameProbe probe) {
    auto value = std::make_unique<int>(co_await valueAfter(probe, 5ms, 41));
    ++*value;
    co_return value;
}

TEST(TaskTest, ResultIsMovedToTheAwaiter) {
    FrameCount frames;
    ManualExecutor executor;
    const auto start = executor.clock().monotonicNow();
    auto result = runUntilComplete(executor, movesOnly(FrameProbe(frames)));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 42);
    EXPECT_EQ(executor.clock().monotonicNow() - start, 5ms) << "virtual time moved to the one timer";
    EXPECT_EQ(frames.live, 0);
}

Task<Executor*> whereAmI(FrameProbe) { co_return &(co_await currentExecutor()); }

TEST(TaskTest, AwaitedTasksRunOnTheirAwaitersExecutor) {
    FrameCount frames;
    ManualExecutor executor;
    EXPECT_EQ(runUntilComplete(executor, whereAmI(FrameProbe(frames))), &executor);
}

TEST(TaskTest, RunUntilCompleteRefusesWorkNothingWillWake) {
    FrameCount frames;
    std::vector<std::string> log;
    {
        ManualExecutor executor;
        CompletionSource<int> never;
        EXPECT_THROW(runUntilComplete(executor, awaitAnswer(FrameProbe(frames), never.task(), log)), std::logic_error);
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(frames.live, 0);
}

// --- Cancellation -----------------------------------------------------------

struct Outcome {
    bool reachedEnd = false;
    bool cancelled = false;
};

Task<int> sleepsLong(FrameProbe, std::vector<std::string>& log) {
    UnwindMark mark(log, "inner frame unwound");
    co_await sleepFor(10s);
    log.push_back("slept to the end");
    co_return 1;
}

Task<void> awaitsSleeper(FrameProbe probe, std::vector<std::string>& log, Outcome& outcome) {
    try {
        co_await sleepsLong(probe, log);
        outcome.reachedEnd = true;
    } catch (const TaskCancelled&) {
        outcome.cancelled = true;
    }
}

TEST(TaskTest, StopRequestWakesTheWorkAtOnceAndStopsIt) {
    enum class From { executorThread, otherThread };
    for (auto from : {From::executorThread, From::otherThread}) {
        SCOPED_TRACE(from == From::executorThread ? "executor thread" : "other thread");
        FrameCount frames;
        ManualExecutor executor;
        std::vector<std::string> log;
        Outcome outcome;
        std::stop_source stop;
        const auto start = executor.clock().monotonicNow();
        spawn(executor, awaitsSleeper(FrameProbe(frames), log, outcome), stop.get_token());
        executor.advance(1s);

        if (from == From::executorThread)
            stop.request_stop();
        else
            std::thread([&] { stop.request_stop(); }).join();
        executor.runUntilIdle();

        EXPECT_TRUE(outcome.cancelled) << "the awaiter of the sleeping child saw TaskCancelled";
        EXPECT_FALSE(outcome.reachedEnd);
        EXPECT_EQ(log, std::vector<std::string>{"inner frame unwound"});
        EXPECT_EQ(executor.clock().monotonicNow() - start, 1s) << "no waiting for the timer";
        EXPECT_FALSE(executor.nextDeadline().has_value()) << "the sleep's timer is gone";
        EXPECT_EQ(frames.live, 0);
    }
}

Task<void> checksFirst(FrameProbe, std::vector<std::string>& log) {
    log.push_back((co_await currentStopToken()).stop_requested() ? "token says stopped" : "token says running");
    try {
        co_await checkCancellation();
        log.push_back("check passed");
    } catch (const TaskCancelled&) {
        log.push_back("check threw");
    }
    try {
        co_await sleepFor(1h);
        log.push_back("slept");
    } catch (const TaskCancelled& error) {
        log.push_back(std::string("sleep threw ") + error.what());
    }
}

TEST(TaskTest, WorkCancelledBeforeItStartsSeesItEverywhere) {
    FrameCount frames;
    ManualExecutor executor;
    std::vector<std::string> log;
    std::stop_source stop;
    stop.request_stop();
    const auto start = executor.clock().monotonicNow();
    runUntilComplete(executor, checksFirst(FrameProbe(frames), log), stop.get_token());
    EXPECT_EQ(log, (std::vector<std::string>{"token says stopped", "check threw", "sleep threw cancelled"}));
    EXPECT_EQ(executor.clock().monotonicNow(), start) << "a cancelled task does not sleep";
    EXPECT_EQ(frames.live, 0);
}

TEST(TaskTest, WorkWithoutStopRequestRunsThrough) {
    FrameCount frames;
    ManualExecutor executor;
    std::vector<std::string> log;
    std::stop_source stop;
    runUntilComplete(executor, checksFirst(FrameProbe(frames), log), stop.get_token());
    EXPECT_EQ(log, (std::vector<std::string>{"token says running", "check passed", "slept"}));
}

// --- Owners held weakly -------------------------------------------------------

struct Session {
    std::vector<int> answers;
    void didAnswer(int value) { answers.push_back(value); }
};

TEST(TaskTest, LateAnswerAfterTheStarterIsGoneDoesNothing) {
    for (bool starterStays : {true, false}) {
        SCOPED_TRACE(starterStays ? "starter stays" : "starter gone");
        FrameCount frames;
        ManualExecutor executor;
        auto session = std::make_shared<Session>();
        std::weak_ptr<Session> watcher = session;
        spawn(executor, thenIfAlive(std::weak_ptr(session), valueAfter(FrameProbe(frames), 50ms, 5), &Session::didAnswer));
        executor.advance(10ms);
        auto kept = starterStays ? session : nullptr;
        session.reset();
        EXPECT_EQ(watcher.expired(), !starterStays) << "waiting does not keep the starter alive";

        executor.advance(50ms);
        if (starterStays) {
            EXPECT_EQ(kept->answers, std::vector<int>{5});
        }
        EXPECT_EQ(frames.live, 0);
    }
}

TEST(TaskTest, ExceptionReachesTheAwaiterEvenWhenTheOwnerIsGone) {
    FrameCount frames;
    ManualExecutor executor;
    auto session = std::make_shared<Session>();
    auto work = thenIfAlive(std::weak_ptr(session), throwsAfter(FrameProbe(frames), 5ms), &Session::didAnswer);
    session.reset();
    EXPECT_THROW(runUntilComplete(executor, std::move(work)), std::out_of_range);
}

// --- Frames -------------------------------------------------------------------

Task<void> waitsOn(FrameProbe, SharedTask<int> answer, std::vector<std::string>& log) {
    UnwindMark mark(log, "waiter unwound");
    try {
        co_await answer;
    } catch (const BrokenPromise&) {
        log.push_back("broken promise");
    }
}

TEST(TaskTest, NoFrameOutlivesWhatCouldResumeIt) {
    struct Row {
        const char* name;
        void (*scenario)(FrameCount&, std::vector<std::string>&);
        std::vector<std::string> log;
    };
    const Row rows[] = {
        {"never started",
         [](FrameCount& frames, std::vector<std::string>&) {
             auto unused = valueAfter(FrameProbe(frames), 1s, 1);
             (void)unused;
         },
         {}},
        {"spawned but its executor went first",
         [](FrameCount& frames, std::vector<std::string>&) {
             ManualExecutor executor;
             spawn(executor, [](FrameProbe) -> Task<void> { co_return; }(FrameProbe(frames)));
         },
         {}},
        {"nested and asleep when the executor goes",
         [](FrameCount& frames, std::vector<std::string>& log) {
             ManualExecutor executor;
             Outcome outcome;
             spawn(executor, awaitsSleeper(FrameProbe(frames), log, outcome));
             executor.advance(1s);
             EXPECT_GT(frames.live, 0);
         },
         {"inner frame unwound"}},
        {"waiting on a source whose last copy is dropped",
         [](FrameCount& frames, std::vector<std::string>& log) {
             ManualExecutor executor;
             std::optional<CompletionSource<int>> source(std::in_place);
             spawn(executor, waitsOn(FrameProbe(frames), source->task(), log));
             executor.runUntilIdle();
             source.reset();
             executor.runUntilIdle();
             EXPECT_EQ(frames.live, 0);
         },
         {"broken promise", "waiter unwound"}},
        {"woken, but the executor goes before it resumes",
         [](FrameCount& frames, std::vector<std::string>& log) {
             ManualExecutor executor;
             CompletionSource<int> source;
             spawn(executor, waitsOn(FrameProbe(frames), source.task(), log));
             executor.runUntilIdle();
             source.setValue(3);
         },
         {"waiter unwound"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FrameCount frames;
        std::vector<std::string> log;
        row.scenario(frames, log);
        EXPECT_EQ(frames.live, 0);
        EXPECT_EQ(log, row.log);
    }
}

}  // namespace
}  // namespace vexmoor
