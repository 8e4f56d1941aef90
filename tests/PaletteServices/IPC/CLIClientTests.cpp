#include "PaletteServices/IPC/CLIClient.hpp"

#include "IPCTestSupport.hpp"
#include "PaletteServices/System/RunLoop.hpp"
#include "PaletteServices/System/UnixSocket.hpp"
#include "support/CLIServerThread.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <cerrno>
#include <future>
#include <optional>
#include <thread>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using test::request;
namespace fs = std::filesystem;

const std::string helloLine = "{\"build\":\"test-build\",\"hello\":1,\"proto\":1}\n";

template <class F>
std::optional<CLIClientError> failureOf(F&& work) {
    try {
        work();
    } catch (const CLIClientError& error) {
        return error;
    }
    return std::nullopt;
}

class CLIClientTest : public ::testing::Test {
protected:
    test::ShortTempDir dir;
    fs::path socketPath = dir / "palette.sock";
    std::shared_ptr<test::RouterState> state = std::make_shared<test::RouterState>();
};

TEST_F(CLIClientTest, CallsARealServer) {
    test::CLIServerThread server(socketPath, test::testBuild, test::makeTestRouter(state));
    CLIClient client(socketPath.string());
    EXPECT_TRUE(client.hello().matches(test::testBuild));

    const auto echoed = client.call(request(1, "echo", {{"path", "a/b"}}), 5s);
    EXPECT_EQ(echoed, CLIResponse::success(1, JSONValue::object({{"path", "a/b"}})));
    const auto refused = client.call(request(2, "fail", {{"kind", "palette"}}), 5s);
    EXPECT_EQ(refused.exitCode(), CLIExitCode::rejected);
    EXPECT_TRUE(CLIClient::isServerAccepting(socketPath.string()));
}

// An app quits from an action after its answer: the loop ends on the very
// turn the answer is queued, and the answer must still leave.
TEST_F(CLIClientTest, AnAnswerLeavesBeforeTheLoopItEndsStops) {
    auto quitting = [](CLIRequest request, CLIEventSink sink) -> Task<JSONValue> {
        auto& loop = dynamic_cast<RunLoop&>(co_await currentExecutor());
        sink.afterAnswer([&loop] { loop.stop(); });
        co_return request.id;
    };
    test::CLIServerThread server(socketPath, test::testBuild, quitting);
    CLIClient client(socketPath.string());
    EXPECT_EQ(client.call(request(7, "quit"), 5s), CLIResponse::success(7, std::int64_t{7}));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (CLIClient::isServerAccepting(socketPath.string()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(CLIClient::isServerAccepting(socketPath.string())) << "the action ran and the server stopped";
}

TEST_F(CLIClientTest, NobodyListeningMeansTheAppIsNotRunning) {
    test::leaveStaleSocket(dir / "stale.sock");
    const std::string tooLong = (dir / std::string(120, 'p')).string();
    const struct {
        const char* name;
        std::string path;
        CLIClientError error;
    } rows[] = {
        {"no socket file", (dir / "missing.sock").string(), CLIClientError::appNotRunning()},
        {"a socket file left behind", (dir / "stale.sock").string(), CLIClientError::appNotRunning()},
        {"a path longer than an address, nobody there", test::pathOfLength(dir.path(), "x.sock", 300).string(),
         CLIClientError::appNotRunning()},
        {"a name no address holds", tooLong, CLIClientError::socket(CLISocketError::pathTooLong(tooLong))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto descriptors = test::openDescriptorCount();
        EXPECT_EQ(failureOf([&] { CLIClient client(row.path, 1s); }), row.error);
        EXPECT_EQ(test::openDescriptorCount(), descriptors);
        EXPECT_FALSE(CLIClient::isServerAccepting(row.path));
    }
}

TEST_F(CLIClientTest, AListenerThatNeverAnswersTimesOut) {
    auto listener = UnixSocket::makeStreamSocket();
    const auto address = UnixSocket::address(socketPath.string());
    ASSERT_EQ(::bind(listener.get(), address.get(), address.length), 0);
    ASSERT_EQ(::listen(listener.get(), 0), 0);

    EXPECT_EQ(failureOf([&] { CLIClient client(socketPath.string(), 200ms); }), CLIClientError::timeout())
        << "connected, but no hello comes";

    // Once its queue is full, connecting itself waits, but only so long.
    std::vector<FileDescriptor> queued;
    for (int i = 0; i < 64; ++i) {
        FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (::connect(socket.get(), address.get(), address.length) < 0) break;
        queued.push_back(std::move(socket));
    }
    EXPECT_EQ(failureOf([&] { CLIClient client(socketPath.string(), 200ms); }), CLIClientError::timeout());
    EXPECT_FALSE(CLIClient::isServerAccepting(socketPath.string()));
}

TEST_F(CLIClientTest, WhatTheServerSendsMustBeAMessage) {
    const std::string garbage = std::string(199, 'g') + "ä" + std::string(100, 'z');
    const struct {
        const char* name;
        std::string sent;
        CLIClientError error;
    } rows[] = {
        {"a first line that is no hello",
         R"({"id":1,"ok":true,"result":null})"
         "\n",
         CLIClientError::invalidMessage("Expected a hello line")},
        {"a garbage line is quoted by its first 200 bytes, a cut character replaced", helloLine + garbage + "\n",
         CLIClientError::invalidMessage(std::string(199, 'g') + "\uFFFD")},
        {"a line with none of the message keys", helloLine + "{\"neither\":1}\n",
         CLIClientError::invalidMessage("{\"neither\":1}")},
        {"a line longer than a protocol line", helloLine + std::string(65537, 'l') + "\n",
         CLIClientError::invalidMessage("Line longer than 65536 bytes")},
        {"a failure in place of the hello is a refusal",
         R"({"error":{"code":"busy","message":"Come back later."},"id":0,"ok":false,"v":1})"
         "\n",
         CLIClientError::refused(CLIError("busy", "Come back later."))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::ScriptedServer server(socketPath, [&](int fd) {
            test::writeAll(fd, row.sent);
            test::readLine(fd);  // until the client goes
        });
        EXPECT_EQ(failureOf([&] {
                      CLIClient client(socketPath.string(), 5s);
                      client.receive(BootClock::now() + 5s);
                  }),
                  row.error);
        fs::remove(socketPath);
    }
}

TEST_F(CLIClientTest, AServerAtItsCapSaysSoInPlaceOfTheHello) {
    test::CLIServerThread server(socketPath, test::testBuild, test::makeTestRouter(state), {.maxConnections = 1});
    std::optional<CLIClient> first(std::in_place, socketPath.string());

    const auto refusal = failureOf([&] { CLIClient client(socketPath.string()); });
    ASSERT_TRUE(refusal.has_value());
    const auto* refused = refusal->as<CLIClientError::Refused>();
    ASSERT_TRUE(refused) << refusal->what();
    EXPECT_EQ(refused->error.code(), CLIErrorCode::tooManyConnections);
    EXPECT_EQ(refusal->exitCode(), CLIExitCode::timeout) << "worth trying again, not a reason to start the app";
    EXPECT_EQ(first->call(request(1, "echo"), 5s), CLIResponse::success(1, JSONValue(JSONValue::Object{})))
        << "the connection already open goes on";

    first.reset();
    std::optional<CLIClient> next;
    for (int attempt = 0; attempt < 100 && !next; ++attempt) {
        try {
            next.emplace(socketPath.string());
        } catch (const CLIClientError&) {
            std::this_thread::sleep_for(10ms);  // until the server has seen the first one go
        }
    }
    EXPECT_TRUE(next.has_value()) << "room again once the first has gone";
}

TEST_F(CLIClientTest, CallSkipsLinesOfOtherRequestsAndFurtherHellos) {
    test::ScriptedServer server(socketPath, [](int fd) {
        test::writeAll(fd, helloLine);
        test::readLine(fd);
        test::writeAll(fd,
                       "{\"event\":\"theirs\",\"id\":99}\n"
                       "{\"id\":99,\"ok\":true,\"result\":\"theirs\"}\n" +
                           helloLine +
                           "{\"event\":\"mine\",\"id\":1}\n"
                           "{\"id\":1,\"ok\":true,\"result\":\"ok\"}\n");
        test::readLine(fd);
    });
    CLIClient client(socketPath.string());
    std::vector<JSONValue> events;
    const auto response =
        client.call(request(1, "x"), 5s, false, [&](const JSONValue& event) { events.push_back(event); });
    EXPECT_EQ(response, CLIResponse::success(1, "ok"));
    EXPECT_EQ(events, std::vector<JSONValue>{"mine"});
}

TEST_F(CLIClientTest, AServerThatClosesMidCallDisconnects) {
    test::ScriptedServer server(socketPath, [](int fd) {
        test::writeAll(fd, helloLine);
        test::readLine(fd);
    });
    CLIClient client(socketPath.string());
    EXPECT_EQ(failureOf([&] { client.call(request(1, "x"), 5s); }), CLIClientError::disconnected());
}

TEST_F(CLIClientTest, EventsDoNotExtendTheTimeOutUnlessAskedTo) {
    test::CLIServerThread server(socketPath, test::testBuild, test::makeTestRouter(state));
    const auto tick = request(1, "tick", {{"eventMs", 50}, {"ms", 600}});
    {
        CLIClient client(socketPath.string());
        int events = 0;
        EXPECT_EQ(failureOf([&] { client.call(tick, 300ms, false, [&](const JSONValue&) { ++events; }); }),
                  CLIClientError::timeout());
        EXPECT_EQ(events, 1);
    }
    CLIClient client(socketPath.string());
    const auto response = client.call(tick, 300ms, true);
    EXPECT_EQ(response, CLIResponse::success(1, "done")) << "the first event lifts the time-out";
}

TEST_F(CLIClientTest, AClosedClientClosesOnceAndRefusesEverything) {
    // The server in a process of its own, so that only the client's
    // descriptors are counted here.
    test::ProcessSignal ready;
    test::ChildProcess serverProcess([&] {
        RunLoop loop;
        CLIServer server(loop, socketPath.string(), test::testBuild, test::makeTestRouter(state));
        server.start();
        ready.notify();
        loop.run();
        return 0;
    });
    ASSERT_TRUE(ready.wait());
    CLIClient client(socketPath.string());
    const auto descriptors = test::openDescriptorCount();
    client.close();
    EXPECT_EQ(test::openDescriptorCount(), descriptors - 1);
    client.close();
    EXPECT_EQ(test::openDescriptorCount(), descriptors - 1);
    EXPECT_TRUE(client.isClosed());
    EXPECT_EQ(failureOf([&] { client.send(request(1, "echo")); }), CLIClientError::disconnected());
    EXPECT_EQ(failureOf([&] { client.receive(); }), CLIClientError::disconnected());
    EXPECT_EQ(failureOf([&] { client.call(request(1, "echo"), 1s); }), CLIClientError::disconnected());
}

TEST_F(CLIClientTest, ARequestLongerThanALineIsNotSent) {
    test::CLIServerThread server(socketPath, test::testBuild, test::makeTestRouter(state));
    CLIClient client(socketPath.string());
    EXPECT_EQ(failureOf([&] {
                  client.send(request(1, "echo", {{"pad", std::string(65536, 'x')}}));
              }),
              CLIClientError::invalidMessage("Request does not fit in one protocol line"));
    EXPECT_EQ(client.call(request(2, "sleep"), 5s), CLIResponse::success(2, nullptr)) << "nothing half sent";
}

TEST_F(CLIClientTest, AWriteThatBlocksLongerThanTheSendTimeOutTimesOut) {
    std::promise<void> done;
    std::shared_future<void> finished = done.get_future().share();
    test::ScriptedServer server(socketPath, [finished](int fd) {
        test::writeAll(fd, helloLine);
        finished.wait();  // reads nothing
    });
    CLIClient client(socketPath.string(), 1s);
    const auto big = request(1, "echo", {{"pad", std::string(60000, 'x')}});
    std::optional<CLIClientError> error;
    for (int i = 0; i < 1000 && !error; ++i) error = failureOf([&] { client.send(big); });
    EXPECT_EQ(error, CLIClientError::timeout());
    done.set_value();
}

TEST(CLIClientRulesTest, SendTimeOutIsWholeSecondsButAtLeastOne) {
    const struct {
        CLIClient::Duration timeout;
        std::chrono::seconds sendTimeout;
    } rows[] = {{500ms, 1s}, {1900ms, 1s}, {2s, 2s}, {2500ms, 2s}, {5s, 5s}, {0ms, 1s}};
    for (const auto& row : rows)
        EXPECT_EQ(CLIClient::sendTimeout(row.timeout), row.sendTimeout) << row.timeout.count() << " ns";
}

TEST(CLIClientRulesTest, ErrorsPrintAsCaseAndPayloadAndGiveTheirExitCodes) {
    const struct {
        CLIClientError error;
        const char* text;
        CLIExitCode exitCode;
    } rows[] = {
        {CLIClientError::appNotRunning(), "appNotRunning", CLIExitCode::appNotRunning},
        {CLIClientError::disconnected(), "disconnected", CLIExitCode::appNotRunning},
        {CLIClientError::timeout(), "timeout", CLIExitCode::timeout},
        {CLIClientError::invalidMessage("Expected a hello line"), R"(invalidMessage("Expected a hello line"))",
         CLIExitCode::usage},
        {CLIClientError::socket(CLISocketError::posix("poll", EINVAL)),
         R"(socket(posix(operation: "poll", errno: 22)))", CLIExitCode::usage},
        {CLIClientError::refused(CLIError(CLIErrorCode::tooManyConnections, "Busy.")),
         R"(refused(code: "tooManyConnections", message: "Busy."))", CLIExitCode::timeout},
        {CLIClientError::refused(CLIError("notConnected", "No Cubase.")),
         R"(refused(code: "notConnected", message: "No Cubase."))", CLIExitCode::notConnected},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.error.description(), row.text);
        EXPECT_EQ(row.error.exitCode(), row.exitCode) << row.text;
    }
    EXPECT_NE(CLIClientError::invalidMessage("a"), CLIClientError::invalidMessage("b"));
}

}  // namespace
}  // namespace vexmoor
