#include "PaletteCore/CLI/CLICommandRecords.hpp"
#include "PaletteCore/Support/Localization.hpp"

#include "CLITestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

namespace vexmoor {
namespace {

using testing::expectRoundTrip;
using testing::fromWire;
using testing::wire;

CLIFoundItem commandRow() {
    return {.ref = "cmd:Edit/Undo",
            .kind = "command",
            .title = "Undo",
            .qualifiedName = "Edit/Undo",
            .id = 17,
            .keys = {"Cmd+Z", "Ctrl+Z"},
            .vendor = "Steinberg",
            .menuPath = {"Edit", "Undo"},
            .family = "Undo",
            .isExact = true,
            .score = 0.75};
}

// Every member set to something other than its default, so that a member
// missing from the JSON form shows.
TEST(CLICommandRecordsTest, EveryRecordRoundTrips) {
    expectRoundTrip(CLIFindArgs{.text = "/p eq", .limit = 500});
    expectRoundTrip(commandRow());
    expectRoundTrip(
        CLIFindResult{.items = {commandRow(), CLIFoundItem{.ref = "plg:ABC", .kind = "plugin"}}, .offline = true});
    expectRoundTrip(CLIRunArgs{.target = "Transport/Start", .times = 3, .best = true});
    expectRoundTrip(CLIRunResult{
        .ref = "mac:X", .title = "Bounce", .times = 2, .outcome = {.status = CLIRunOutcome::Status::done, .slot = 4}});
    expectRoundTrip(CLIPluginInsertArgs{.plugin = "Pro-Q 3", .slot = 0, .replace = true});
    expectRoundTrip(CLIPluginClearArgs{.slot = 5});
    expectRoundTrip(CLIPluginResult{.uid = "565354", .name = "Pro-Q 3", .slot = 2});
    expectRoundTrip(CLIMacroRunArgs{.name = "Mixdown"});
    expectRoundTrip(CLIMacroRunResult{.id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", .name = "Mixdown", .steps = 4});
    expectRoundTrip(CLIContextArgs{.slots = true});
    expectRoundTrip(CLIGenerateArgs{.install = true});
    expectRoundTrip(CLIGenerateResult{
        .commands = 2400, .plugins = 310, .fingerprint = "ab12", .installed = true, .needsReload = true});
    expectRoundTrip(CLIGenerateResult{.commands = 1, .plugins = 0, .failures = std::vector<std::string>{"a", "b"}});
    expectRoundTrip(CLIShowArgs{.text = "  eq  "});
}

TEST(CLICommandRecordsTest, AbsentValuesAreLeftOutAndListsAlwaysWritten) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {wire(CLIFindArgs{.text = "tempo"}), R"({"text":"tempo"})"},
        {wire(CLIFoundItem{.ref = "plg:1", .kind = "instrument", .title = "Halion", .vendor = "Steinberg"}),
         R"({"isExact":false,"keys":[],"kind":"instrument","menuPath":[],"ref":"plg:1","title":"Halion","vendor":"Steinberg"})"},
        {wire(CLIFoundItem{
             .ref = "cmd:A/B", .kind = "command", .title = "B", .qualifiedName = "A/B", .id = 1, .isExact = true}),
         R"({"id":1,"isExact":true,"keys":[],"kind":"command","menuPath":[],"qualifiedName":"A/B","ref":"cmd:A/B","title":"B"})"},
        {wire(CLIFindResult{}), R"({"items":[],"offline":false})"},
        {wire(CLIRunArgs{.target = "Edit/Undo"}), R"({"target":"Edit/Undo"})"},
        {wire(CLIPluginResult{.slot = 3}), R"({"slot":3})"},
        {wire(CLIPluginInsertArgs{.plugin = "Eq", .replace = true}), R"({"plugin":"Eq","replace":true})"},
        {wire(CLIGenerateResult{.commands = 1, .plugins = 2}),
         R"({"commands":1,"installed":false,"needsReload":false,"plugins":2})"},
        {wire(CLIShowArgs{}), "{}"},
        {wire(CLIContextArgs{}), "{}"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(CLICommandRecordsTest, DecodesStrictly) {
    EXPECT_EQ(fromWire<CLIFindArgs>(R"({"text":"a","limit":null})"), (CLIFindArgs{.text = "a"}));
    EXPECT_EQ(fromWire<CLIFindArgs>(R"({"text":"a","limit":0,"more":{}})"), (CLIFindArgs{.text = "a", .limit = 0}));
    EXPECT_EQ(fromWire<CLIRunArgs>(R"({"target":"x","best":false})").best, false);
    EXPECT_EQ(fromWire<CLIShowArgs>("{}"), CLIShowArgs{});
    EXPECT_EQ(fromWire<CLIFindResult>(R"({"items":[],"offline":true})"), (CLIFindResult{.offline = true}));

    for (const char* text : {R"({"limit":3})", R"({"text":"a","limit":"3"})", R"({"text":"a","limit":2.5})",
                             R"({"text":"a","limit":1e19})", R"({"text":null})", R"({"text":7})", "[]"}) {
        EXPECT_THROW(fromWire<CLIFindArgs>(text), DecodingError) << text;
    }
    EXPECT_THROW(fromWire<CLIRunArgs>(R"({"target":"x","best":1})"), DecodingError);
    EXPECT_THROW(fromWire<CLIFindResult>(R"({"items":[]})"), DecodingError);
    EXPECT_THROW(fromWire<CLIFindResult>(R"({"items":[{"ref":"x"}],"offline":false})"), DecodingError);
    EXPECT_THROW(fromWire<CLIMacroRunResult>(R"({"id":"x","name":"y"})"), DecodingError);
    EXPECT_THROW(fromWire<CLIMacroRunResult>(R"({"id":"x","steps":1})"), DecodingError);
    EXPECT_THROW(fromWire<CLIMacroRunResult>(R"({"name":"y","steps":1})"), DecodingError);
    EXPECT_THROW(fromWire<CLIPluginClearArgs>("{}"), DecodingError);
    EXPECT_THROW(fromWire<CLIGenerateResult>(R"({"commands":1,"plugins":2,"installed":false})"), DecodingError);
}

TEST(CLICommandRecordsTest, RunStreamsFromTwoTimesOn) {
    const std::vector<std::pair<std::optional<std::int64_t>, bool>> cases = {
        {std::nullopt, false}, {0, false}, {1, false}, {-3, false}, {2, true}, {99, true}, {1000, true},
    };
    for (const auto& [times, streams] : cases)
        EXPECT_EQ((CLIRunArgs{.target = "x", .times = times}).isStreaming(), streams) << times.value_or(-999);
}

// The constants as the user reads them in help texts and usage errors.
TEST(CLICommandRecordsTest, RangesInTheUsersWords) {
    EXPECT_EQ(L("Show at most n results (%ld–%ld, %ld by default).", CLIFindArgs::limitRange.lower,
                CLIFindArgs::limitRange.upper, CLIFindArgs::defaultLimit),
              "Show at most n results (1–500, 20 by default).");
    EXPECT_EQ(
        L("%@ must be between %ld and %ld.", "--times", CLIRunArgs::timesRange.lower, CLIRunArgs::timesRange.upper),
        "--times must be between 1 and 99.");
    EXPECT_FALSE(CLIFindArgs::limitRange.contains(0));
    EXPECT_TRUE(CLIFindArgs::limitRange.contains(CLIFindArgs::defaultLimit));
    EXPECT_FALSE(CLIFindArgs::limitRange.contains(501));
    EXPECT_FALSE(CLIRunArgs::timesRange.contains(100));
}

std::size_t encodedSize(const CLIFindResult& result) { return CLILineFramer::makeEncoder().encode(result).size(); }

CLIFoundItem rowOfSize(int index, std::size_t titleLength) {
    return {.ref = "cmd:C/" + std::to_string(index), .kind = "command", .title = std::string(titleLength, 't')};
}

TEST(CLIFindResultTest, FitsOneLineByDroppingRowsFromTheEnd) {
    CLIFindResult result{.offline = true};
    for (int i = 0; i < 500; ++i) result.items.push_back(rowOfSize(i, 200 + std::size_t(i)));
    ASSERT_GT(encodedSize(result), std::size_t(CLIFindResult::maxEncodedBytes));

    const CLIFindResult fitted = result.fittingOneLine();
    EXPECT_TRUE(fitted.offline);
    ASSERT_FALSE(fitted.items.empty());
    ASSERT_LT(fitted.items.size(), result.items.size());
    EXPECT_TRUE(std::equal(fitted.items.begin(), fitted.items.end(), result.items.begin()));
    EXPECT_LE(encodedSize(fitted), std::size_t(CLIFindResult::maxEncodedBytes));

    CLIFindResult oneMore = fitted;
    oneMore.items.push_back(result.items[fitted.items.size()]);
    EXPECT_GT(encodedSize(oneMore), std::size_t(CLIFindResult::maxEncodedBytes));
}

TEST(CLIFindResultTest, FitsExactlyAtTheLimit) {
    // Two rows whose result takes exactly the limit, then a third byte too many.
    const std::size_t bare = encodedSize(CLIFindResult{.items = {rowOfSize(0, 0), rowOfSize(1, 0)}});
    const std::size_t room = std::size_t(CLIFindResult::maxEncodedBytes) - bare;
    CLIFindResult exact{.items = {rowOfSize(0, room / 2), rowOfSize(1, room - room / 2)}};
    ASSERT_EQ(encodedSize(exact), std::size_t(CLIFindResult::maxEncodedBytes));
    EXPECT_EQ(exact.fittingOneLine(), exact);

    exact.items[1].title += 't';
    EXPECT_EQ(exact.fittingOneLine().items.size(), 1u);
}

TEST(CLIFindResultTest, EdgeRows) {
    EXPECT_EQ(CLIFindResult{}.fittingOneLine(), CLIFindResult{});
    const CLIFindResult huge{.items = {rowOfSize(0, 70000), rowOfSize(1, 1)}};
    EXPECT_TRUE(huge.fittingOneLine().items.empty());

    // A row that cannot be encoded ends the rows that are sent.
    CLIFindResult broken{.items = {rowOfSize(0, 1), rowOfSize(1, 1), rowOfSize(2, 1)}};
    broken.items[1].score = std::nan("");
    EXPECT_EQ(broken.fittingOneLine().items, std::vector<CLIFoundItem>{broken.items[0]});

    // Broken UTF-8 is measured as the replacement it is sent as.
    CLIFindResult latin{.items = {rowOfSize(0, 0)}};
    latin.items[0].title = std::string(30000, '\xe9');
    EXPECT_TRUE(latin.fittingOneLine().items.empty());
}

TEST(CLICommandRecordsTest, EqualRecordsHashAlike) {
    auto a = commandRow();
    auto b = commandRow();
    a.score = 0.0;
    b.score = -0.0;
    std::unordered_set<CLIFoundItem> rows = {a, b};
    EXPECT_EQ(rows.size(), 1u);
    b.keys = {"Ctrl+Z", "Cmd+Z"};
    rows.insert(b);
    EXPECT_EQ(rows.size(), 2u);
}

}  // namespace
}  // namespace vexmoor
