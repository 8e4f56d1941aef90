#include "PaletteCore/CLI/CLICommandRecords.hpp"
#include "PaletteCore/CLI/CLIProtocol.hpp"

#include "CLITestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace vexmoor {
namespace {

using testing::fromWire;
using testing::wire;

TEST(CLIProtocolTest, EnvelopeBytes) {
    struct Case {
        const char* name;
        std::string line;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"hello", wire(CLIHello{.build = "B"}), R"({"build":"B","hello":1,"proto":1})"},
        {"request", wire(CLIRequest{.id = 7, .cmd = "plugin insert", .args = {{"plugin", "Pro-Q/3"}}}),
         R"({"args":{"plugin":"Pro-Q/3"},"cmd":"plugin insert","id":7,"v":1})"},
        {"request without arguments", wire(CLIRequest{.id = 1, .cmd = "status"}),
         R"({"args":{},"cmd":"status","id":1,"v":1})"},
        {"event", wire(CLIStreamEvent{.id = 2, .event = JSONValue::object({{"step", 1}})}),
         R"({"event":{"step":1},"id":2})"},
        {"success with a null result", wire(CLIResponse::success(3, nullptr)),
         R"({"id":3,"ok":true,"result":null,"v":1})"},
        {"failure from an error code without a message",
         wire(CLIResponse::failure(4, CLIError(PaletteErrorCode::noTrack))),
         R"({"error":{"code":"noTrack","message":"noTrack"},"id":4,"ok":false,"v":1})"},
        {"failure with a code of the layer",
         wire(CLIResponse::failure(0, CLIError(CLIErrorCode::internalError, "Boom"))),
         R"({"error":{"code":"internal","message":"Boom"},"id":0,"ok":false,"v":1})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line, c.expected);
    }
}

TEST(CLIProtocolTest, ReadsResponsesWithDefaults) {
    const auto bare = fromWire<CLIResponse>(R"({"ok":true,"id":4})");
    EXPECT_EQ(bare, CLIResponse::success(4, nullptr));
    EXPECT_EQ(bare.v, 1);
    EXPECT_TRUE(bare.isOK());
    EXPECT_EQ(bare.exitCode(), CLIExitCode::ok);

    const auto failed = fromWire<CLIResponse>(
        R"({"v":1,"id":9,"ok":false,"result":5,"error":{"code":"noFreeSlot","message":"Full.","extra":1}})");
    ASSERT_NE(failed.error(), nullptr);
    EXPECT_EQ(*failed.error(), CLIError("noFreeSlot", "Full."));
    EXPECT_EQ(failed.exitCode(), CLIExitCode::rejected);

    const auto withResult = fromWire<CLIResponse>(R"({"v":2,"id":1,"ok":true,"result":{"a":[1.5]},"error":null})");
    EXPECT_EQ(withResult.v, 2);
    ASSERT_NE(withResult.result(), nullptr);
    EXPECT_EQ(*withResult.result(), JSONValue::object({{"a", JSONValue::array({1.5})}}));
}

TEST(CLIProtocolTest, ReadsRequests) {
    EXPECT_EQ(fromWire<CLIRequest>(R"({"v":1,"id":5,"cmd":"status"})"), (CLIRequest{.id = 5, .cmd = "status"}));
    EXPECT_EQ(fromWire<CLIRequest>(R"({"v":1,"id":5,"cmd":"status","args":null})").args, JSONValue::Object{});
    const auto request = fromWire<CLIRequest>(R"({"v":1,"id":-2,"cmd":"find","args":{"text":"tempo","limit":3}})");
    EXPECT_EQ(request.id, -2);
    EXPECT_EQ(request.args.at("limit"), JSONValue(3));
}

// Requests come from any process of the user: everything but a well-formed
// envelope fails to decode, and the server answers "Malformed request".
TEST(CLIProtocolTest, RefusesMalformedEnvelopes) {
    struct Case {
        const char* name;
        std::function<void()> decode;
    };
    const auto request = [](std::string text) { return [text] { fromWire<CLIRequest>(text); }; };
    const auto response = [](std::string text) { return [text] { fromWire<CLIResponse>(text); }; };
    const auto event = [](std::string text) { return [text] { fromWire<CLIStreamEvent>(text); }; };
    const std::vector<Case> cases = {
        {"request without v", request(R"({"id":1,"cmd":"x"})")},
        {"request without id", request(R"({"v":1,"cmd":"x"})")},
        {"request without cmd", request(R"({"v":1,"id":1})")},
        {"request with a fractional id", request(R"({"v":1,"id":1.5,"cmd":"x"})")},
        {"request with an id beyond 64 bits", request(R"({"v":1,"id":9223372036854775808,"cmd":"x"})")},
        {"request with an id far beyond 64 bits", request(R"({"v":1,"id":1e30,"cmd":"x"})")},
        {"request with an id as text", request(R"({"v":1,"id":"1","cmd":"x"})")},
        {"request with arguments that are no object", request(R"({"v":1,"id":1,"cmd":"x","args":[1]})")},
        {"request with arguments nested too deep",
         request(R"({"v":1,"id":1,"cmd":"x","args":{"a":)" + std::string(600, '[') + std::string(600, ']') + "}}")},
        {"request that is no object", request("[1]")},
        {"request that is no JSON", request("{\"v\":1,")},
        {"response without id", response(R"({"ok":true})")},
        {"response without ok", response(R"({"id":1,"result":1})")},
        {"failure without error", response(R"({"id":1,"ok":false,"result":1})")},
        {"error without message", response(R"({"id":1,"ok":false,"error":{"code":"x"}})")},
        {"ok that is no Boolean", response(R"({"id":1,"ok":1})")},
        {"event without id", event(R"({"event":1})")},
        {"event without event", event(R"({"id":1})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.decode(), DecodingError);
    }
    EXPECT_EQ(fromWire<CLIStreamEvent>(R"({"id":1,"event":null})"), (CLIStreamEvent{.id = 1}));
}

TEST(CLIProtocolTest, TellsServerMessagesApartByTheirKeys) {
    const auto read = [](std::string_view text) { return fromWire<CLIServerMessage>(text).value.index(); };
    EXPECT_EQ(read(R"({"hello":1,"proto":1,"build":"B","ok":true,"id":1})"), 0u);
    EXPECT_EQ(read(R"({"event":{},"id":1,"ok":true})"), 1u);
    EXPECT_EQ(read(R"({"ok":true,"id":1})"), 2u);

    try {
        fromWire<CLIServerMessage>(R"({"id":1,"result":2})");
        FAIL() << "no error";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(error.description(), "Not a hello, event or response message");
    }
    // A hello that does not decode is not read as anything else.
    EXPECT_THROW(fromWire<CLIServerMessage>(R"({"hello":1,"event":{},"id":1,"ok":true})"), DecodingError);

    const CLIServerMessage hello{CLIHello{.build = "9"}};
    EXPECT_EQ(fromWire<CLIServerMessage>(wire(hello)), hello);
}

TEST(CLIProtocolTest, HelloMatchesProtocolAndBuild) {
    EXPECT_TRUE((CLIHello{.build = "42"}).matches("42"));
    EXPECT_TRUE((CLIHello{.hello = 7, .build = "42"}).matches("42"));
    EXPECT_FALSE((CLIHello{.proto = 2, .build = "42"}).matches("42"));
    EXPECT_FALSE((CLIHello{.build = "42"}).matches("43"));
    EXPECT_FALSE((CLIHello{.build = "42"}).matches("42 "));
}

TEST(CLIProtocolTest, ExitCodeOfEveryErrorCode) {
    const std::vector<std::pair<std::string, CLIExitCode>> cases = {
        {"usage", CLIExitCode::usage},
        {"badRequest", CLIExitCode::usage},
        {"unknownCommand", CLIExitCode::usage},
        {"notFound", CLIExitCode::notFound},
        {"ambiguous", CLIExitCode::notFound},
        {"tooLarge", CLIExitCode::usage},
        {"internal", CLIExitCode::usage},
        {"notConnected", CLIExitCode::notConnected},
        {"scriptOutdated", CLIExitCode::notConnected},
        {"hashMismatch", CLIExitCode::rejected},
        {"unknownId", CLIExitCode::rejected},
        {"obsoleteOp", CLIExitCode::rejected},
        {"bindFailed", CLIExitCode::rejected},
        {"noTrack", CLIExitCode::rejected},
        {"trackChanged", CLIExitCode::rejected},
        {"noInserts", CLIExitCode::rejected},
        {"noInstrumentSlot", CLIExitCode::rejected},
        {"slotOccupied", CLIExitCode::rejected},
        {"noFreeSlot", CLIExitCode::rejected},
        {"pluginRejected", CLIExitCode::rejected},
        {"pluginUnknown", CLIExitCode::rejected},
        {"apiUnavailable", CLIExitCode::rejected},
        {"queueFull", CLIExitCode::rejected},
        {"timeout", CLIExitCode::timeout},
        {"cancelled", CLIExitCode::rejected},
        {"cubaseQuit", CLIExitCode::notConnected},
        {"multipleInstances", CLIExitCode::notConnected},
        {"catalogMissing", CLIExitCode::notFound},
        {"documentsDenied", CLIExitCode::usage},
        {"portsBusy", CLIExitCode::notConnected},
        {"scriptNotInstalled", CLIExitCode::notConnected},
        {"tooManyConnections", CLIExitCode::timeout},
        {"otherBuild", CLIExitCode::usage},
        {"NoTrack", CLIExitCode::usage},
        {"", CLIExitCode::usage},
    };
    for (const auto& [code, exit] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(CLIErrorCode(code).exitCode(), exit);
    }
    for (auto code : allCases<PaletteErrorCode>()) {
        SCOPED_TRACE(toString(code));
        EXPECT_EQ(CLIErrorCode(code).paletteErrorCode(), code);
        EXPECT_NE(std::find_if(cases.begin(), cases.end(), [&](const auto& c) { return c.first == toString(code); }),
                  cases.end());
    }
    EXPECT_EQ(CLIErrorCode("tooLarge").paletteErrorCode(), std::nullopt);
}

TEST(CLIProtocolTest, ExitCodesFromRawValues) {
    for (std::int32_t raw = 0; raw <= 7; ++raw) {
        ASSERT_TRUE(cliExitCode(raw));
        EXPECT_EQ(rawValue(*cliExitCode(raw)), raw);
        EXPECT_EQ(allCLIExitCodes[static_cast<std::size_t>(raw)], *cliExitCode(raw));
    }
    for (std::int32_t raw : {-1, 8, INT32_MIN, INT32_MAX}) EXPECT_EQ(cliExitCode(raw), std::nullopt) << raw;
}

TEST(CLIProtocolTest, ErrorCodesAreBareStrings) {
    EXPECT_EQ(wire(CLIErrorCode("anything new")), R"("anything new")");
    EXPECT_EQ(fromWire<CLIErrorCode>(R"("noTrack")"), CLIErrorCode(PaletteErrorCode::noTrack));
    EXPECT_THROW(fromWire<CLIErrorCode>("3"), DecodingError);
    EXPECT_EQ(CLIErrorCode::internalError.description(), "internal");
    EXPECT_STREQ(CLIError("usage", "Say what.").what(), "Say what.");
}

TEST(CLIProtocolTest, ArgumentsDecodeIntoTheirRecord) {
    const auto request = fromWire<CLIRequest>(R"({"v":1,"id":1,"cmd":"find","args":{"text":"a","limit":2}})");
    EXPECT_EQ(request.decodeArgs<CLIFindArgs>(), (CLIFindArgs{.text = "a", .limit = 2}));
    EXPECT_THROW(request.decodeArgs<CLIRunArgs>(), DecodingError);
    EXPECT_THROW((CLIRequest{.cmd = "find"}).decodeArgs<CLIFindArgs>(), DecodingError);
}

TEST(CLIProtocolTest, EqualEnvelopesHashAlike) {
    const auto a = CLIResponse::success(1, JSONValue::object({{"x", 0.0}}));
    const auto b = CLIResponse::success(1, JSONValue::object({{"x", -0.0}}));
    ASSERT_EQ(a, b);
    EXPECT_EQ(std::hash<CLIResponse>{}(a), std::hash<CLIResponse>{}(b));
    std::unordered_set<CLIResponse> responses = {a, b, CLIResponse::failure(1, CLIError("x", "y")),
                                                 CLIResponse::failure(1, CLIError("x", "z"))};
    EXPECT_EQ(responses.size(), 3u);
    std::unordered_set<CLIRequest> requests = {CLIRequest{.id = 1, .cmd = "a"}, CLIRequest{.id = 1, .cmd = "a"},
                                               CLIRequest{.id = 1, .cmd = "a", .args = {{"k", 1}}}};
    EXPECT_EQ(requests.size(), 2u);
    std::unordered_set<CLIHello> hellos = {CLIHello{.build = "1"}, CLIHello{.build = "1"}, CLIHello{.build = "2"}};
    EXPECT_EQ(hellos.size(), 2u);
}

}  // namespace
}  // namespace vexmoor
