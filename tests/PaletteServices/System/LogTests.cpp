#include "PaletteServices/System/Log.hpp"

#include "PaletteServices/System/ProcessPolicy.hpp"
#include "support/ServicesTestSupport.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace vexmoor {
namespace {

TEST(LogTest, LinesReachTheSinkWithLevelAndCategory) {
    test::LogCapture capture;
    const Log engine("engine");
    engine.error("catalog cache not written: disk full");
    Log("learning").info("snapshot rebuilt from the log");

    const std::vector<LogEntry> expected{
        {.level = LogLevel::error, .category = "engine", .message = "catalog cache not written: disk full"},
        {.level = LogLevel::info, .category = "learning", .message = "snapshot rebuilt from the log"},
    };
    EXPECT_EQ(capture.entries(), expected);
}

TEST(LogTest, LinesFromManyThreadsAreAllKept) {
    test::LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) Log("queue").info("line");
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(capture.entries().size(), 2000u);
}

TEST(LogTest, TheSystemLogTakesMessagesAsTextNotAsFormats) {
    // Outside text with conversions in it must come through untouched; as a
    // format it would read arguments that are not there.
    systemLogSink()->write(LogLevel::error, "test %s", "not opened: %s%s%n%s %1$s");
    auto previous = setLogSink(nullptr);
    EXPECT_EQ(setLogSink(previous), systemLogSink()) << "null puts the system log back";
}

TEST(LogTest, BrokenInvariantsFollowThePolicy) {
    test::LogCapture capture;
    const Log log("files");
    ASSERT_EQ(invariantPolicy(), InvariantPolicy::throwLogicError) << "tests run with throwing invariants";
    EXPECT_THROW(invariantFailed(log, "watcher started off its thread"), std::logic_error);

    setInvariantPolicy(InvariantPolicy::logError);
    EXPECT_NO_THROW(invariantFailed(log, "watcher started off its thread"));
    setInvariantPolicy(InvariantPolicy::throwLogicError);

    ASSERT_EQ(capture.entries().size(), 2u) << "logged under both policies";
    EXPECT_EQ(capture.entries()[1].level, LogLevel::error);
}

}  // namespace
}  // namespace vexmoor
