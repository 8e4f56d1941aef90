/*
 * Exercises the CLI socket server from the outside, over real Unix sockets. It covers starting and
 * stopping, the checks made on the folder and on any file already at the socket path, byte-exact
 * replies, request scheduling and caps, half-closed and vanished clients, peers of another user,
 * the shared output budget, and pausing accepts when descriptors run out. Most tests use a
 * CLIServerTest fixture that owns a temporary folder, a RunLoop and a RouterState shared with the
 * test router's handlers. Tests read that state to see which handlers started, finished or were
 * cancelled, and RawClient plays the client. The budget tests build a server with small
 * CLIServerLimits. The pause test drives the server on a ManualExecutor through the turn, readNow
 * and connectBlocking helpers.
 */
#include "PaletteServices/IPC/CLIServer.hpp"

#include "IPCTestSupport.hpp"
#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/CLI/CLILineFramer.hpp"
#include "PaletteServices/IPC/CLIConnection.hpp"
#include "PaletteServices/System/CLISocketError.hpp"
#include "PaletteServices/System/UnixSocket.hpp"
#include "kit/LogLines.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <algorithm>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using test::RawClient;
using test::request;
namespace fs = std::filesystem;

// The greeting every accepted connection sends first. Replies are compared byte for byte, so key
// order and spacing must match the encoder's output exactly.
const std::string serverHelloLine = R"({"build":"test-build","hello":1,"proto":1})";
// Sent in place of the hello to a connection beyond the cap. Its id is 0 because no request of
// that client is read.
const std::string refusalLine =
    R"({"error":{"code":"tooManyConnections","message":"Vexmoor is serving too many connections: try again in a )"
    R"(moment."},"id":0,"ok":false,"v":1})";

// Uses lstat, so a symbolic link is reported as itself rather than as its target. On failure the
// check fails and a zeroed status comes back.
struct stat statusOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// The framed form ends in a line feed, so it can be written to a socket as is. The failureLine and
// paddedRequest helpers give bare JSON, as readLines returns it.
std::string line(const CLIRequest& request) { return CLILineFramer::encodeLine(request); }

std::string failureLine(std::int64_t id, const CLIError& error) {
    return encodeJSONText(CLIResponse::failure(id, error));
}

// Request id 9 runs the "length" handler, whose result the table expects to be the pad's length.
// The text has no line feed, so callers add one or measure it bare.
std::string paddedRequest(std::size_t pad) {
    return encodeJSONText(request(9, "length", {{"pad", std::string(pad, 'x')}}));
}

// How many pad bytes make a request line of exactly `bytes` bytes.
std::size_t padFor(std::size_t bytes) { return bytes - paddedRequest(0).size(); }

// Members are initialised in declaration order, and the order matters. socketPath is built from
// dir, and the server needs loop, socketPath and state, so they must come first. The socket sits
// in a "data" folder that does not exist until start makes it. The server is constructed but not
// started.
class CLIServerTest : public ::testing::Test {
protected:
    // A client that was greeted.
    RawClient connect() {
        // Reads exactly one line, the hello, so the returned client starts with nothing unread.
        RawClient client(loop, socketPath);
        EXPECT_EQ(client.readLines(1), std::vector<std::string>{serverHelloLine});
        return client;
    }

    test::ShortTempDir dir;
    fs::path socketPath = dir / "data" / "palette.sock";
    RunLoop loop;
    std::shared_ptr<test::RouterState> state = std::make_shared<test::RouterState>();
    CLIServer server{loop, socketPath.string(), test::testBuild, test::makeTestRouter(state)};
};

// Also checks that start and stop can each be called twice and that a stopped server restarts.
TEST_F(CLIServerTest, StartsOnAPrivateSocketAndStopRemovesIt) {
    server.start();
    ASSERT_TRUE(server.isRunning());
    // Masking with 07777 keeps the setuid, setgid and sticky bits, so the mode must be exactly
    // 0700.
    EXPECT_EQ(statusOf(dir / "data").st_mode & 07777, 0700u) << "a missing folder is made private";
    const auto bound = statusOf(socketPath);
    EXPECT_TRUE(S_ISSOCK(bound.st_mode));
    EXPECT_EQ(bound.st_mode & 07777, 0600u);

    server.start();
    // An unchanged inode shows the second start neither rebinds nor recreates the socket.
    EXPECT_EQ(statusOf(socketPath).st_ino, bound.st_ino) << "starting twice does nothing";

    auto client = connect();
    // Turns the loop until the server counts the connection, so stop is shown to close one that is
    // registered.
    ASSERT_TRUE(test::runUntil(loop, [&] { return server.connectionCount() == 1; }));
    server.stop();
    EXPECT_FALSE(server.isRunning());
    EXPECT_EQ(server.connectionCount(), 0u);
    // symlink_status also catches a leftover symbolic link or dangling entry, not just a live
    // file.
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath)));
    EXPECT_TRUE(client.waitForClose());
    // A second stop on a stopped server must be harmless.
    server.stop();

    server.start();
    auto again = connect();
    EXPECT_TRUE(server.isRunning()) << "a stopped server starts again";
}

TEST_F(CLIServerTest, TheFolderIsMadePrivateOrRefused) {
    using Reason = CLISocketError::InsecureDirectory::Reason;
    // refused is empty for rows where start must succeed. needsRoot rows run only as root.
    struct Row {
        const char* name;
        std::function<void(const fs::path& folder)> prepare;
        std::optional<Reason> refused;
        bool needsRoot = false;
    };
    const std::vector<Row> rows = {
        {"the user's folder of mode 0755 becomes 0700",
         [](const fs::path& folder) {
             // Starts looser than 0700, so start has to tighten the mode rather than leave it.
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0755);
         },
         std::nullopt},
        {"a file where the folder should be", [](const fs::path& folder) { test::writeFile(folder, "x"); },
         Reason::notADirectory},
        {"a symbolic link to a folder",
         [](const fs::path& folder) {
             // The link's target is made private, so the only fault left is the link itself.
             fs::create_directory(folder.string() + "-real");
             ::chmod((folder.string() + "-real").c_str(), 0700);
             fs::create_directory_symlink(folder.string() + "-real", folder);
         },
         Reason::symbolicLink},
        {"a folder of another user",
         [](const fs::path& folder) {
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0700);
             // An ASSERT inside this lambda only returns from the lambda, and the failure is still
             // recorded.
             ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
         },
         Reason::otherOwner, true},
    };
    // Gives every folder a new name across all rows and both depths, since they all live in one
    // temporary folder.
    int index = 0;
    for (const auto& row : rows) {
        // Each case runs again under a path too long for a socket address, so the checks cannot
        // rely on the full path fitting.
        for (const bool deep : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (deep ? ", at a path longer than an address holds" : ""));
            // Skips by printing rather than with GTEST_SKIP, so the other rows still run.
            if (row.needsRoot && ::geteuid() != 0) {
                std::cout << "skipped \"" << row.name << "\": only root can give a folder away\n";
                continue;
            }
            const auto folder = (deep ? test::pathOfLength(dir.path(), "f", 300).parent_path() : dir.path()) /
                                ("folder" + std::to_string(index++));
            fs::create_directories(folder.parent_path());
            row.prepare(folder);
            // Counted before the server exists, so a failed start is shown to leak no descriptor.
            const auto descriptors = test::openDescriptorCount();
            CLIServer other(loop, (folder / "palette.sock").string(), test::testBuild, test::makeTestRouter(state));
            // What the tool reads to say why an app runs without its socket.
            EXPECT_EQ(CLIServer::refusal((folder / "palette.sock").string()),
                      row.refused ? std::optional(CLISocketError::insecureDirectory(folder.string(), *row.refused))
                                  : std::nullopt);
            // On success, start fixes the mode. continue skips the failure checks below.
            if (!row.refused) {
                other.start();
                EXPECT_EQ(statusOf(folder).st_mode & 07777, 0700u);
                continue;
            }
            // Only a CLISocketError is caught. Any other exception escapes and fails the test.
            try {
                other.start();
                ADD_FAILURE() << "started";
            } catch (const CLISocketError& error) {
                EXPECT_EQ(error, CLISocketError::insecureDirectory(folder.string(), *row.refused));
            }
            EXPECT_FALSE(other.isRunning());
            EXPECT_EQ(test::openDescriptorCount(), descriptors) << "nothing stays open";
            // A refused start leaves no socket file behind.
            EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "palette.sock")));
        }
    }
}

// Covers three cases at the socket path. A stale socket is replaced. A socket with a live server
// refuses with alreadyRunning. A plain file fails bind with EADDRINUSE and is left alone.
TEST_F(CLIServerTest, OnlyASocketNobodyAnswersOnIsReplaced) {
    fs::create_directories(socketPath.parent_path());
    // Held in an optional so one row can construct a second server and the end of that row can
    // destroy it.
    std::optional<CLIServer> live;
    struct Row {
        const char* name;
        std::function<void()> prepare;
        std::optional<CLISocketError> error;
    };
    const std::vector<Row> rows = {
        {"a socket file left by a crashed app", [&] { test::leaveStaleSocket(socketPath); }, std::nullopt},
        {"a live server",
         [&] {
             live.emplace(loop, socketPath.string(), "other-build", test::makeTestRouter(state));
             live->start();
         },
         CLISocketError::alreadyRunning()},
        {"a plain file", [&] { test::writeFile(socketPath, "keep me"); }, CLISocketError::posix("bind", EADDRINUSE)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.prepare();
        // The inode before start proves later that a refused start left the existing file in
        // place.
        const auto before = statusOf(socketPath);
        const auto descriptors = test::openDescriptorCount();
        // The stale socket was replaced: one greeted connection proves the server listens.
        // Stopping clears the path for the next row.
        if (!row.error) {
            server.start();
            connect();
            server.stop();
            continue;
        }
        try {
            server.start();
            ADD_FAILURE() << "started";
        } catch (const CLISocketError& error) {
            EXPECT_EQ(error, *row.error);
        }
        EXPECT_EQ(test::openDescriptorCount(), descriptors) << "nothing stays open";
        EXPECT_EQ(statusOf(socketPath).st_ino, before.st_ino) << "what was there stays";
        // The first server still greets with its own build, so the refused start did not disturb
        // it. reset removes it before the next row.
        if (live) {
            RawClient client(loop, socketPath);
            EXPECT_EQ(client.readLines(1), std::vector<std::string>{R"({"build":"other-build","hello":1,"proto":1})"});
            live.reset();
        } else {
            // The plain file's contents are untouched. It is removed so nothing is left at the
            // path.
            EXPECT_EQ(test::readFile(socketPath), "keep me");
            fs::remove(socketPath);
        }
    }
}

// A home deep enough that the socket's path outgrows an address (122
// bytes under a long user name, or far more) is served all the same: the
// checks of the folder and the file and the replacement of a stale socket
// go through the folder's descriptor.
TEST_F(CLIServerTest, ServesPathsLongerThanAnAddressHolds) {
    // 122 bytes is past an address's capacity only a little. 4000 bytes is far past it.
    for (const std::size_t bytes : {std::size_t{122}, std::size_t{4000}}) {
        SCOPED_TRACE(bytes);
        // Each length gets its own subfolder, so the two rounds share no files.
        const auto path = test::pathOfLength(dir / std::to_string(bytes), "palette.sock", bytes);
        fs::create_directories(path.parent_path());
        ::chmod(path.parent_path().c_str(), 0755);
        // Start must find and replace this socket through the long path.
        test::leaveStaleSocket(path);
        const auto descriptors = test::openDescriptorCount();
        CLIServer longServer(loop, path.string(), test::testBuild, test::makeTestRouter(state));
        longServer.start();
        EXPECT_EQ(statusOf(path.parent_path()).st_mode & 07777, 0700u);
        EXPECT_EQ(statusOf(path).st_mode & 07777, 0600u);
        RawClient client(loop, path);
        EXPECT_EQ(client.readLines(1), std::vector<std::string>{serverHelloLine});
        client.write(line(request(3, "echo", {{"x", 1}})));
        EXPECT_EQ(client.readLines(1), std::vector<std::string>{R"({"id":3,"ok":true,"result":{"x":1},"v":1})"});

        // Detecting the running server must also work at this length, giving alreadyRunning and
        // not a bind error.
        CLIServer second(loop, path.string(), "other-build", test::makeTestRouter(state));
        try {
            second.start();
            ADD_FAILURE() << "a second server started";
        } catch (const CLISocketError& error) {
            EXPECT_EQ(error, CLISocketError::alreadyRunning());
        }
        longServer.stop();
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        // The client is still in scope until the end of the iteration. The failed second server
        // holds nothing.
        EXPECT_EQ(test::openDescriptorCount(), descriptors + 1) << "only the client's socket stays open";
    }
}

// Removes the server's socket and binds another at the same path. Stop must leave that newcomer in
// place rather than unlink whatever is at the path.
TEST_F(CLIServerTest, StopLeavesASocketFileThatIsNoLongerOurs) {
    server.start();
    fs::remove(socketPath);
    auto other = UnixSocket::makeStreamSocket();
    const auto address = UnixSocket::address(socketPath.string());
    ASSERT_EQ(::bind(other.get(), address.get(), address.length), 0);
    server.stop();
    EXPECT_TRUE(fs::exists(fs::symlink_status(socketPath)));
}

TEST_F(CLIServerTest, AnOverlongPathFailsBeforeAnythingIsMade) {
    // The file name alone is 120 bytes, more than an AF_UNIX address holds even relative to a
    // folder. Start must refuse before making the missing folder.
    const auto path = dir / "missing" / std::string(120, 'p');
    CLIServer other(loop, path.string(), test::testBuild, test::makeTestRouter(state));
    try {
        other.start();
        ADD_FAILURE() << "started";
    } catch (const CLISocketError& error) {
        EXPECT_EQ(error, CLISocketError::pathTooLong(path.string()));
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(CLIServerTest, RepliesByteForByte) {
    server.start();
    // Builds failure JSON by hand, independent of the encoder, so both the code and the message
    // text are pinned.
    const auto failure = [](std::int64_t id, const std::string& code, const std::string& message) {
        return R"({"error":{"code":")" + code + R"(","message":")" + message + R"("},"id":)" + std::to_string(id) +
               R"(,"ok":false,"v":1})";
    };
    struct Row {
        const char* name;
        std::string sent;
        std::vector<std::string> replies;
        // Set when the connection must close after its reply is flushed.
        bool closes = false;
    };
    // An unreadable id is answered as id 0, but a readable one is kept even when the request is
    // malformed. The line limit is 65536 bytes: one byte more closes the connection, exactly that
    // much is served. A result that is too long or has no JSON form becomes a tooLarge failure.
    const std::vector<Row> rows = {
        {"a line that is not JSON", "hello there\n", {failureLine(0, CLIError::malformedRequest())}},
        {"an object with only an id", "{\"id\":7}\n", {failureLine(7, CLIError::malformedRequest())}},
        {"an id that is no integer", "{\"id\":\"7\"}\n", {failureLine(0, CLIError::malformedRequest())}},
        {"envelope version 2",
         "{\"v\":2,\"id\":3,\"cmd\":\"echo\"}\n",
         {failure(3, "badRequest",
                  "The request has message version 2, but Vexmoor reads only version 1: update the program that "
                  "sent it.")}},
        {"a request line of 65537 bytes",
         paddedRequest(padFor(65537)) + "\n",
         {failure(0, "tooLarge",
                  "The request is too long: Vexmoor reads at most 65536 bytes in one line. Send a shorter one.")},
         true},
        {"a request line of exactly 65536 bytes",
         paddedRequest(padFor(65536)) + "\n",
         {R"({"id":9,"ok":true,"result":)" + std::to_string(padFor(65536)) + R"(,"v":1})"}},
        {"a result longer than a line",
         line(request(4, "bytes", {{"count", 70000}})),
         {failure(4, "tooLarge",
                  "The answer is too large to send: Vexmoor sends at most 65536 bytes in one line. Ask for less and "
                  "try again.")}},
        {"a result without a JSON form", line(request(4, "nan")), {failureLine(4, CLIError::resultTooLarge(65536))}},
        {"a cancelled handler",
         line(request(5, "fail", {{"kind", "cancelled"}})),
         {failure(5, "cancelled", "cancelled")}},
        {"a CLIError as it is",
         line(request(6, "fail", {{"kind", "cli"}})),
         {failure(6, "notFound", "No item “x/y”.")}},
        {"a palette error code", line(request(6, "fail", {{"kind", "palette"}})), {failure(6, "noTrack", "noTrack")}},
        {"any other error", line(request(6, "fail", {{"kind", "runtime"}})), {failure(6, "internal", "disk on fire")}},
        {"something thrown that is no error",
         line(request(6, "fail", {{"kind", "other"}})),
         {failure(6, "internal", "unknown error")}},
        {"a null result", line(request(2, "sleep")), {R"({"id":2,"ok":true,"result":null,"v":1})"}},
        {"a slash and line ends of both kinds",
         "\r\n\n" + encodeJSONText(request(1, "echo", {{"path", "a/b"}})) + "\r\n",
         {R"({"id":1,"ok":true,"result":{"path":"a/b"},"v":1})"}},
    };
    // Each row gets a fresh, greeted connection, so one row's state cannot leak into the next.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto client = connect();
        client.write(row.sent);
        EXPECT_EQ(client.readLines(row.replies.size()), row.replies);
        if (row.closes) {
            EXPECT_TRUE(client.waitForClose()) << "flushed, then closed";
            continue;
        }
        // After a row that does not close, one more request must still be answered on the same
        // connection.
        client.write(line(request(77, "sleep")));
        EXPECT_EQ(client.readLines(1), std::vector<std::string>{R"({"id":77,"ok":true,"result":null,"v":1})"})
            << "the connection stays usable";
    }
}

TEST_F(CLIServerTest, EventsGoOutBeforeTheirResponse) {
    server.start();
    auto client = connect();
    // The handler emits three events, plus one marked huge that is longer than a line.
    client.write(line(request(5, "events", {{"count", 3}, {"huge", true}})));
    // The result lists what each send returned: true three times, then false for the oversized
    // event, which never reaches the client.
    EXPECT_EQ(client.readLines(4), (std::vector<std::string>{
                                       R"({"event":{"n":0},"id":5})",
                                       R"({"event":{"n":1},"id":5})",
                                       R"({"event":{"n":2},"id":5})",
                                       R"({"id":5,"ok":true,"result":[true,true,true,false],"v":1})",
                                   }))
        << "an event longer than a line is refused, not sent";
}

TEST_F(CLIServerTest, ResponsesGoOutAsHandlersFinish) {
    server.start();
    auto client = connect();
    // Request 1 waits until request 2, "open", releases it. Request 2 is therefore answered first,
    // and replies are written as handlers finish, not in arrival order.
    client.write(line(request(1, "wait")) + line(request(2, "open")));
    EXPECT_EQ(client.readLines(2), (std::vector<std::string>{
                                       R"({"id":2,"ok":true,"result":null,"v":1})",
                                       R"({"id":1,"ok":true,"result":1,"v":1})",
                                   }));
}

// Runs once with the socket closed and once with both directions shut down while a handler runs.
// The handler must be cancelled and no answer written.
TEST_F(CLIServerTest, AClientThatGoesCancelsItsRequests) {
    server.start();
    const struct {
        const char* name;
        std::function<void(RawClient&)> leave;
    } rows[] = {
        {"closing the socket", [](RawClient& client) { client.close(); }},
        {"ending its input after it ended its output",
         [](RawClient& client) {
             client.shutdownWriting();
             ::shutdown(client.fd(), SHUT_RD);
         }},
    };
    // Cancellations accumulate in the shared state across rows, so the expected count grows by one
    // each row.
    int expectedCancelled = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto client = connect();
        // A snapshot, since state->started also counts the earlier rows.
        const int started = state->started;
        client.write(line(request(1, "wait")));
        // Waits until the handler has really begun, so the client leaves while it is running.
        ASSERT_TRUE(test::runUntil(loop, [&] { return state->started == started + 1; }));
        row.leave(client);
        ++expectedCancelled;
        EXPECT_TRUE(test::runUntil(loop, [&] { return state->cancelled == expectedCancelled; }));
        EXPECT_EQ(server.connectionCount(), 0u);
        // Only the shutdown row still holds a descriptor. It checks that the server closes the
        // connection and writes nothing.
        if (client.fd() >= 0) {
            EXPECT_TRUE(client.waitForClose());
            EXPECT_TRUE(client.readLines(1, 50ms).empty()) << "no response is written";
        }
    }
}

// A script that sends its requests and then ends its output
// (shutdown(SHUT_WR)) reads every answer before the connection closes.
TEST_F(CLIServerTest, AClientThatEndsItsOutputStillGetsEveryAnswer) {
    server.start();
    const auto success = [](std::int64_t id, const std::string& result) {
        return R"({"id":)" + std::to_string(id) + R"(,"ok":true,"result":)" + result + R"(,"v":1})";
    };
    // More than may run at once: the last of them are still unread when
    // the end of the input comes.
    std::string pipelined;
    // Compared as a vector, so the echo answers are expected in request order.
    std::vector<std::string> pipelinedAnswers;
    for (int id = 1; id <= 100; ++id) {
        pipelined += line(request(id, "echo", {{"n", id}}));
        pipelinedAnswers.push_back(success(id, R"({"n":)" + std::to_string(id) + "}"));
    }
    // Encoded without a line feed. One row sends it whole as a last unterminated line; another
    // cuts it mid-JSON, giving a malformed request with id 0.
    const std::string sleep = encodeJSONText(request(2, "sleep", {{"ms", 50}}));
    const struct {
        const char* name;
        std::string sent;
        std::vector<std::string> answers;
        bool runsOn = false;  // still running once the input has ended
    } rows[] = {
        {"one request", line(request(1, "echo", {{"a", 1}})), {success(1, R"({"a":1})")}},
        {"requests piped one after another", pipelined, pipelinedAnswers},
        {"a last request without its line feed", sleep, {success(2, "null")}},
        {"a last request cut short", sleep.substr(0, 20), {failureLine(0, CLIError::malformedRequest())}},
        {"a request that runs on", line(request(3, "wait")), {success(3, "3")}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Compared at the end of the row: ending the output must cancel nothing.
        const int cancelled = state->cancelled;
        auto client = connect();
        client.write(row.sent);
        client.shutdownWriting();
        // The handler is still running after the input has ended. Fifty milliseconds on, the
        // server still holds the connection. Releasing the gate lets it answer.
        if (row.runsOn) {
            ASSERT_TRUE(test::runUntil(loop, [&] { return state->inFlight == 1; }));
            test::runFor(loop, 50ms);
            EXPECT_EQ(server.connectionCount(), 1u) << "kept for its answer";
            state->gate.setValue();
        }
        EXPECT_EQ(client.readLines(row.answers.size()), row.answers);
        EXPECT_TRUE(client.waitForClose()) << "closed once all is answered";
        // The server drops the connection from its count only after closing it, so this waits for
        // that.
        EXPECT_TRUE(test::runUntil(loop, [&] { return server.connectionCount() == 0; }));
        EXPECT_EQ(state->cancelled, cancelled);
    }
}

// A line far over the limit: the client can write all of it and then reads
// the failure, whether it ends its output or goes on reading; never a reset.
TEST_F(CLIServerTest, AnOverlongLineIsAnsweredOnceTheClientHasWrittenIt) {
    server.start();
    // Seventeen MiB with no line feed, then a valid request that must go unanswered.
    const std::string huge = std::string(17 * 1024 * 1024, 'x') + "\n" + line(request(1, "echo"));
    for (const bool endsOutput : {true, false}) {
        SCOPED_TRACE(endsOutput ? "then ends its output" : "then reads");
        auto client = connect();
        // The write only completes if the server keeps reading and discarding. Closing midway
        // would make it fail.
        ASSERT_NO_THROW(client.write(huge)) << "taken whole, not refused midway";
        if (endsOutput) client.shutdownWriting();
        // Asks for two lines and gets one: the failure is followed by the end of the stream, not
        // an answer to the echo.
        EXPECT_EQ(client.readLines(2), std::vector<std::string>{failureLine(0, CLIError::requestTooLong(65536))})
            << "the failure, then the end: nothing after it is answered";
        EXPECT_TRUE(client.waitForClose());
        // Closes our side too, then waits until the server has let the connection go.
        client.close();
        EXPECT_TRUE(test::runUntil(loop, [&] { return server.connectionCount() == 0; }));
    }
}

// What follows an overlong line is dropped only so far: a client that
// never stops sending is cut off.
TEST_F(CLIServerTest, WhatFollowsAnOverlongLineIsDroppedUpToABound) {
    server.start();
    auto client = connect();
    // No line feed is ever sent, so everything after the first 65536 bytes belongs to one overlong
    // line.
    const std::string chunk(1024 * 1024, 'x');
    // Eight chunks of slack over the bound allow for what socket buffers absorb, so the loop ends
    // by an exception and not by reaching the bound.
    const std::size_t bound = CLIConnection::maxDiscardedBytes + 8 * chunk.size();
    std::size_t written = 0;
    // The write throws once the server closes. The empty handler just ends the loop.
    try {
        while (written < bound) {
            client.write(chunk);
            written += chunk.size();
        }
    } catch (const std::runtime_error&) {
    }
    EXPECT_LT(written, bound) << "cut off";
    // Adding one chunk allows for the chunk whose write failed, so the cut came no earlier than
    // the bound.
    EXPECT_GE(written + chunk.size(), CLIConnection::maxDiscardedBytes) << "not before the bound";
    // The failure queued before the cut is still delivered.
    EXPECT_EQ(client.readLines(1), std::vector<std::string>{failureLine(0, CLIError::requestTooLong(65536))});
}

TEST_F(CLIServerTest, PipelinedRequestsWaitAtTheCapOfRequestsInFlight) {
    server.start();
    auto client = connect();
    std::string lines;
    // One hundred pipelined waits, all held by the gate.
    for (int id = 1; id <= 100; ++id) lines += line(request(id, "wait"));
    client.write(lines);
    ASSERT_TRUE(test::runUntil(loop, [&] { return state->started == 64; }));
    // A further 100 ms shows no request past the 64th starts while the first 64 are still running.
    test::runFor(loop, 100ms);
    EXPECT_EQ(state->started, 64) << "the rest wait unread";

    // Once the gate opens, the waits finish in any order, so the replies are compared as a set.
    state->gate.setValue();
    const auto replies = client.readLines(100);
    std::set<std::string> expected;
    for (int id = 1; id <= 100; ++id)
        expected.insert(R"({"id":)" + std::to_string(id) + R"(,"ok":true,"result":)" + std::to_string(id) +
                        R"(,"v":1})");
    EXPECT_EQ(std::set<std::string>(replies.begin(), replies.end()), expected);
    // At no point did more than 64 requests run at once.
    EXPECT_EQ(state->maxInFlight, 64);
}

TEST_F(CLIServerTest, PipelinedRequestsStartOnePerTurnBesideOtherConnections) {
    server.start();
    auto busy = connect();
    auto other = connect();
    std::string lines;
    for (int id = 1; id <= 10; ++id) lines += line(request(id, "mark", {{"name", "busy " + std::to_string(id)}}));
    busy.write(lines);
    other.write(line(request(1, "mark", {{"name", "other"}})));
    // Reading both answers makes sure all 11 handlers have recorded their marks.
    EXPECT_EQ(busy.readLines(10).size(), 10u);
    EXPECT_EQ(other.readLines(1).size(), 1u);

    // Locked because handlers record marks under this mutex.
    std::lock_guard lock(state->mutex);
    const auto& marks = state->marks;
    ASSERT_EQ(marks.size(), 11u);
    // The other connection's request runs first or second: the busy connection starts only one
    // pipelined request per turn and does not go all ahead of it.
    const auto at = std::find(marks.begin(), marks.end(), "other") - marks.begin();
    EXPECT_LE(at, 1) << "the other connection's request runs with the first of the pipelined ones";
    std::vector<std::string> busyMarks;
    std::copy_if(marks.begin(), marks.end(), std::back_inserter(busyMarks), [](const auto& m) { return m != "other"; });
    // The busy connection's own requests still start in the order they were sent.
    for (int id = 1; id <= 10; ++id) EXPECT_EQ(busyMarks[std::size_t(id - 1)], "busy " + std::to_string(id));
}

TEST_F(CLIServerTest, ARequestThatKeepsOrderHoldsOnlyTheLaterRequestsOfItsConnection) {
    server.start();
    auto client = connect();
    auto other = connect();
    client.write(line(request(1, "ordered")) + line(request(2, "mark", {{"name", "after"}})));
    // "ordered" waits on the gate. The request after it on the same connection must not start.
    test::runFor(loop, 100ms);
    // readLines returns empty when nothing arrives within 50 ms.
    EXPECT_TRUE(client.readLines(1, 50ms).empty()) << "the request after it waits";
    EXPECT_TRUE(state->marks.empty());

    // A request on another connection is served at once while the ordered one waits.
    other.write(line(request(3, "mark", {{"name", "elsewhere"}})));
    EXPECT_EQ(other.readLines(1), std::vector<std::string>{R"({"id":3,"ok":true,"result":null,"v":1})"});
    // Opening the gate on the other connection releases the ordered request, and then the one held
    // behind it, in that order.
    other.write(line(request(4, "open")));
    EXPECT_EQ(client.readLines(2), (std::vector<std::string>{
                                       R"({"id":1,"ok":true,"result":1,"v":1})",
                                       R"({"id":2,"ok":true,"result":null,"v":1})",
                                   }));
}

TEST_F(CLIServerTest, ConnectionsBeyondTheCapAreToldWhyClosedAtOnceAndLogged) {
    test::LogCapture log;
    server.start();
    std::vector<RawClient> open;
    // Reserved so that filling the vector does not reallocate it.
    open.reserve(CLIServer::maxConnections);
    for (std::size_t i = 0; i < CLIServer::maxConnections; ++i) open.push_back(connect());
    ASSERT_EQ(server.connectionCount(), CLIServer::maxConnections);

    for (int extra = 0; extra < 3; ++extra) {
        // Each extra client connects beyond the cap.
        RawClient refused(loop, socketPath);
        // It may have sent its requests already: they stay unread.
        refused.write(line(request(1, "echo")));
        // Asks for two lines and gets only the refusal: no hello comes first and nothing follows
        // it.
        EXPECT_EQ(refused.readLines(2), std::vector<std::string>{refusalLine}) << "told why, without a hello";
        EXPECT_TRUE(refused.waitForClose()) << "closed, not left waiting";
    }
    // Three extra clients were refused while the count stayed at the cap.
    EXPECT_EQ(server.refusedConnectionCount(), 3u);
    EXPECT_EQ(server.connectionCount(), CLIServer::maxConnections);
    open.front().write(line(request(1, "echo")));
    EXPECT_EQ(open.front().readLines(1).size(), 1u) << "the open ones go on";

    // A connection that goes makes room for the next.
    open.pop_back();
    ASSERT_TRUE(test::runUntil(loop, [&] { return server.connectionCount() < CLIServer::maxConnections; }));
    connect();
    server.stop();
    // The first refusal is logged at once and the next two in one line. The cap in the text must
    // match CLIServer::maxConnections.
    EXPECT_EQ(test::logLines(log, "socket"), (std::vector<std::string>{
                                                 "refused 1 connection at the cap of 256 (1 in all)",
                                                 "refused 2 connections at the cap of 256 (3 in all)",
                                             }))
        << "the first at once, those that follow together";
}

TEST_F(CLIServerTest, APeerOfAnotherUserIsClosedWithoutAWord) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    server.start();
    // Loose permissions, so that only the peer check stands in the way.
    for (const auto& folder : {dir.path(), socketPath.parent_path()}) ::chmod(folder.c_str(), 0755);
    ::chmod(socketPath.c_str(), 0666);

    const auto path = socketPath.string();
    // The child drops privileges, then connects. Exit 0 means the server closed or reset the
    // connection; 1 means it was greeted; 2 means it could not connect; 3 means it got no answer
    // before the timeout.
    test::ChildProcess child([&] {
        test::dropPrivileges();
        FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const auto address = UnixSocket::address(path);
        if (::connect(socket.get(), address.get(), address.length) < 0) return 2;
        // A five-second receive timeout, so a server that says nothing gives exit 3 and not a
        // hang.
        timeval limit{.tv_sec = 5, .tv_usec = 0};
        ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char byte = 0;
        const ssize_t count = ::recv(socket.get(), &byte, 1, 0);
        if (count == 0 || (count < 0 && errno == ECONNRESET)) return 0;
        return count > 0 ? 1 : 3;
    });
    std::optional<int> status;
    // Polls the child from the loop, so the server keeps turning and can handle the child's
    // connection.
    ASSERT_TRUE(test::runUntil(
        loop, [&] { return (status = child.tryWait()).has_value(); }, 10s));
    EXPECT_EQ(*status, 0) << "1: greeted, 2: could not connect, 3: no answer";
    EXPECT_EQ(server.connectionCount(), 0u);
    // An ordinary client of the same user is still served afterwards.
    connect();
}

// Clients that pipeline answers of 60 kB and read none of them, against a
// server whose output budget is 1 MiB in all, a share of 256 KiB for each
// of its 4 connections.
class CLIServerBudgetTest : public ::testing::Test {
protected:
    static constexpr std::size_t budget = 1024 * 1024;
    static constexpr std::int64_t answerBytes = 60000;
    static constexpr int pipelined = 100;

    void SetUp() override { server.start(); }

    RawClient connect() {
        RawClient client(loop, socketPath);
        EXPECT_EQ(client.readLines(1), std::vector<std::string>{serverHelloLine});
        return client;
    }

    // One hundred requests for 60000-byte answers, about 6 MB in all, far over the 1 MiB budget.
    static std::string flood() {
        std::string lines;
        for (int id = 1; id <= pipelined; ++id) lines += line(request(id, "bytes", {{"count", answerBytes}}));
        return lines;
    }

    // Reads the answers of flood(): every one whole, each id once.
    static void expectEveryAnswer(RawClient& client) {
        // Ten seconds, since the answers only flow once the client starts reading.
        const auto replies = client.readLines(pipelined, 10s);
        ASSERT_EQ(replies.size(), std::size_t(pipelined));
        std::set<std::int64_t> ids;
        for (const auto& reply : replies) {
            const auto response = CLILineFramer::decodeLine<CLIResponse>(reply);
            ASSERT_TRUE(response.isOK()) << reply.substr(0, 200);
            // Each answer arrives whole: nothing dropped or cut short.
            EXPECT_EQ(response.result()->stringValue()->size(), std::size_t(answerBytes));
            ids.insert(response.id);
        }
        EXPECT_EQ(ids.size(), std::size_t(pipelined));
    }

    // Turns the loop until `condition` holds, then a little longer, so that
    // anything that would still start has started.
    void settle(const std::function<bool()>& condition) {
        ASSERT_TRUE(test::runUntil(loop, condition));
        test::runFor(loop, 200ms);
    }

    test::ShortTempDir dir;
    fs::path socketPath = dir / "palette.sock";
    RunLoop loop;
    std::shared_ptr<test::RouterState> state = std::make_shared<test::RouterState>();
    CLIServer server{loop, socketPath.string(), test::testBuild, test::makeTestRouter(state),
                     CLIServerLimits{.maxConnections = 4, .outputBudgetBytes = budget}};
};

// A connection that reads nothing is held at its share of the budget. It is neither cut off nor
// allowed to starve another, and it still gets every answer once it reads.
TEST_F(CLIServerBudgetTest, PastTheBudgetTheConnectionHoldingTheMostWaitsAndLosesNothing) {
    auto heavy = connect();
    auto light = connect();
    heavy.write(flood());
    // Settles past the budget, so anything that would still start has started.
    settle([&] { return server.pendingOutputBytes() > budget; });
    const int started = state->started;
    EXPECT_LT(started, pipelined) << "the rest wait unread";
    // The overshoot past the budget stays under another budget's worth.
    EXPECT_LT(server.pendingOutputBytes(), 2 * budget);
    EXPECT_EQ(server.connectionCount(), 2u) << "held back, not cut off";

    light.write(line(request(1, "echo", {{"n", 1}})));
    EXPECT_EQ(light.readLines(1), std::vector<std::string>{R"({"id":1,"ok":true,"result":{"n":1},"v":1})"})
        << "a connection that holds little is still served";
    // Exactly one request started, the light one's, so the heavy connection is still held back.
    EXPECT_EQ(state->started, started + 1) << "the heavy one still waits";

    expectEveryAnswer(heavy);
    // Once everything has been read, nothing stays counted against the budget.
    ASSERT_TRUE(test::runUntil(loop, [&] { return server.pendingOutputBytes() == 0; }));
}

TEST_F(CLIServerBudgetTest, AConnectionHeldBackGoesOnOnceAnotherDrains) {
    auto first = connect();
    auto second = connect();
    first.write(flood());
    settle([&] { return server.pendingOutputBytes() > budget; });
    const int firstStarted = state->started;
    second.write(flood());
    // Settles until the second connection has started at least one request.
    settle([&] { return state->started > firstStarted; });
    const int secondStarted = state->started - firstStarted;
    EXPECT_LT(secondStarted, pipelined) << "past the budget, it too stops at its share";

    // The first reads all: what the budget then has room for goes to the
    // second, though it still reads nothing.
    expectEveryAnswer(first);
    // With the first connection drained, the second starts further requests although it still
    // reads nothing.
    ASSERT_TRUE(test::runUntil(loop, [&] { return state->started > pipelined + secondStarted; }));
    expectEveryAnswer(second);
}

// The server on a manual executor: readiness is polled and time is virtual.
void turn(ManualExecutor& executor) {
    // Eight rounds of polling and running let chains of steps finish within one turn, such as
    // accept then hello, or read then handle then reply.
    for (int i = 0; i < 8; ++i) {
        executor.pollDescriptors();
        executor.runUntilIdle();
    }
}

// One non-blocking receive of up to 4096 bytes. It gives an empty string when nothing is waiting
// or on error.
std::string readNow(const FileDescriptor& socket) {
    char buffer[4096];
    const ssize_t count = ::recv(socket.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    return count > 0 ? std::string(buffer, static_cast<std::size_t>(count)) : std::string();
}

// A client socket connected with a one-second limit. It works without a loop, since the server
// runs on a manual executor.
FileDescriptor connectBlocking(const fs::path& path) {
    auto socket = UnixSocket::makeStreamSocket();
    UnixSocket::connect(socket, UnixSocket::address(path.string()), 1s);
    return socket;
}

TEST(CLIServerPauseTest, RunningOutOfDescriptorsPausesAcceptingForOneSecond) {
    test::ShortTempDir dir;
    const auto path = dir / "palette.sock";
    ManualExecutor executor;
    auto state = std::make_shared<test::RouterState>();
    CLIServer server(executor, path.string(), test::testBuild, test::makeTestRouter(state));
    server.start();
    // The first client connects, then one turn accepts it and sends its hello.
    const auto open = connectBlocking(path);
    turn(executor);
    ASSERT_EQ(readNow(open), serverHelloLine + "\n");

    int accepts = 0;
    // The first accept reports EMFILE as if descriptors were exhausted. Later ones accept for
    // real.
    server.setAcceptStep([&](int listener) {
        if (++accepts == 1) {
            errno = EMFILE;
            return -1;
        }
        return ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    });
    // The connect completes in the listener's backlog before any accept, so this client waits
    // unaccepted.
    const auto waiting = connectBlocking(path);
    turn(executor);
    EXPECT_TRUE(server.isAcceptPaused());
    // Still one attempt: while paused, the listener is not polled.
    EXPECT_EQ(accepts, 1) << "no retry while paused";

    test::writeAll(open.get(), line(request(3, "sleep")));
    turn(executor);
    EXPECT_EQ(readNow(open), "{\"id\":3,\"ok\":true,\"result\":null,\"v\":1}\n") << "open connections go on";
    // The waiting client has not been accepted, so it has no hello yet.
    EXPECT_EQ(readNow(waiting), "");

    // At 999 ms the pause holds. One more millisecond ends it, the waiting client is accepted and
    // greeted, and two connections are counted.
    executor.advance(999ms);
    turn(executor);
    EXPECT_TRUE(server.isAcceptPaused());
    executor.advance(1ms);
    turn(executor);
    EXPECT_FALSE(server.isAcceptPaused());
    EXPECT_EQ(readNow(waiting), serverHelloLine + "\n");
    EXPECT_EQ(server.connectionCount(), 2u);
}

}  // namespace
}  // namespace vexmoor
