#include "PaletteCore/CLI/CLICommands.hpp"

#include "CLITestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using testing::fromWire;
using testing::wire;

TEST(CLICommandTest, EveryCommandWithItsWordsDeadlineAndStreaming) {
    struct Row {
        CLICommand command;
        const char* words;
        std::chrono::seconds timeout;
        bool streams;
    };
    const std::vector<Row> rows = {
        {CLICommand::find, "find", 5s, false},
        {CLICommand::run, "run", 5s, false},
        {CLICommand::pluginInsert, "plugin insert", 5s, false},
        {CLICommand::pluginClear, "plugin clear", 5s, false},
        {CLICommand::macroRun, "macro run", 5s, true},
        {CLICommand::ctx, "ctx", 5s, false},
        {CLICommand::status, "status", 5s, false},
        {CLICommand::generate, "generate", 120s, false},
        {CLICommand::settings, "settings", 5s, false},
        {CLICommand::show, "show", 5s, false},
        {CLICommand::quit, "quit", 5s, false},
        {CLICommand::diagPing, "diag ping", 5s, false},
        {CLICommand::diagLag, "diag lag", 5s, true},
        {CLICommand::diagSelection, "diag selection", 30s, false},
        {CLICommand::diagSnap, "diag snap", 30s, false},
        {CLICommand::diagDiff, "diag diff", 5s, false},
        {CLICommand::diagAX, "diag ax", 30s, false},
        {CLICommand::diagRaw, "diag raw", 10s, false},
        {CLICommand::diagBurst, "diag burst", 5s, true},
        {CLICommand::diagMenuMap, "diag menumap", 120s, false},
        {CLICommand::diagStats, "diag stats", 5s, false},
        {CLICommand::diagInspect, "diag inspect", 5s, false},
        {CLICommand::diagCanPerform, "diag canperform", 5s, false},
    };
    const auto all = allCases<CLICommand>();
    ASSERT_EQ(all.size(), rows.size());
    std::set<std::string_view> words;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.words);
        EXPECT_EQ(all[i], row.command);  // declaration order
        EXPECT_EQ(toString(row.command), row.words);
        EXPECT_EQ(fromString<CLICommand>(row.words), row.command);
        EXPECT_EQ(timeout(row.command), row.timeout);
        EXPECT_EQ(isStreaming(row.command), row.streams);
        words.insert(toString(row.command));
    }
    EXPECT_EQ(words.size(), rows.size());
}

TEST(CLICommandTest, WordsMatchExactly) {
    for (const char* words : {"plugin  insert", "Plugin insert", "plugin", " find", "find ", "", "diag", "diag  ping",
                              "pluginInsert", "DIAG PING"}) {
        EXPECT_EQ(fromString<CLICommand>(words), std::nullopt) << '"' << words << '"';
    }
}

TEST(CLIRunOutcomeTest, Encodings) {
    using Status = CLIRunOutcome::Status;
    const std::vector<std::pair<CLIRunOutcome, std::string>> cases = {
        {{.status = Status::done}, R"({"status":"done"})"},
        {{.status = Status::done, .slot = 3}, R"({"slot":3,"status":"done"})"},
        {{.status = Status::failed, .code = "noFreeSlot"}, R"({"code":"noFreeSlot","status":"failed"})"},
        {{.status = Status::cancelled}, R"({"status":"cancelled"})"},
        {{.status = Status::done, .slot = -1}, R"({"slot":-1,"status":"done"})"},
    };
    for (const auto& [outcome, text] : cases) {
        EXPECT_EQ(wire(outcome), text);
        testing::expectRoundTrip(outcome);
    }
}

TEST(CLIRunOutcomeTest, Decoding) {
    EXPECT_EQ(fromWire<CLIRunOutcome>(R"({"status":"done","code":null,"extra":[1]})"),
              (CLIRunOutcome{.status = CLIRunOutcome::Status::done}));
    for (const char* text : {R"({"status":"Done"})", R"({"code":"timeout"})", R"({"status":null})",
                             R"({"status":"done","slot":"3"})", R"({"status":"done","slot":3.5})"}) {
        EXPECT_THROW(fromWire<CLIRunOutcome>(text), DecodingError) << text;
    }
}

TEST(CLISequenceEventTest, EncodesAndNeedsEveryKey) {
    const CLISequenceEvent event{.title = "Bounce / Mixdown", .step = 2, .total = 5};
    EXPECT_EQ(wire(event), R"({"step":2,"title":"Bounce / Mixdown","total":5})");
    testing::expectRoundTrip(event);
    EXPECT_THROW(fromWire<CLISequenceEvent>(R"({"title":"t","step":2})"), DecodingError);
    EXPECT_THROW(fromWire<CLISequenceEvent>(R"({"title":"t","total":2})"), DecodingError);
    EXPECT_THROW(fromWire<CLISequenceEvent>(R"({"step":1,"total":2})"), DecodingError);
}

// Sets the process's time zone for one test and puts the old one back.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

TEST(CLIDateTest, WritesUTCWholeSecondsInAnyTimeZone) {
    const Date date = std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + 14h + 5min + 9s + 870ms;
    for (const char* zone : {"UTC", "Pacific/Kiritimati", "America/St_Johns", "Asia/Kathmandu"}) {
        TimeZone tz(zone);
        EXPECT_EQ(CLIDate::string(date), "2025-03-01T14:05:09Z") << zone;
    }
    EXPECT_EQ(CLIDate::date("2025-03-01T14:05:09Z"), floorToSecond(date));
    const Date whole = floorToSecond(date);
    EXPECT_EQ(CLIDate::date(CLIDate::string(whole)), whole);
}

TEST(CLIDateTest, ReadsOnlyItsOwnForm) {
    for (const char* text :
         {"2025-03-01T14:05:09.5Z", "2025-03-01T14:05:09+00:00", "2025-03-01 14:05:09Z", "2025-03-01T14:05:09z",
          "2025-02-30T00:00:00Z", "2025-03-01T24:00:00Z", "2025-03-01T14:05:09", "", " 2025-03-01T14:05:09Z"}) {
        EXPECT_EQ(CLIDate::date(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace vexmoor
