#include "PaletteServices/IPC/CLIConnection.hpp"

#include "IPCTestSupport.hpp"
#include "PaletteCore/Async/ManualExecutor.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <cerrno>
#include <limits>
#include <vector>

namespace vexmoor {
namespace {

// A connection over a socket pair whose other end never reads, with the
// kernel's buffer already full: whatever the connection sends waits in its
// own queue.
class StuckPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
        FileDescriptor ours(pair[0]);
        peer = FileDescriptor(pair[1]);
        const std::string chunk(65536, 'f');
        while (::send(ours.get(), chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
        }
        while (::send(ours.get(), chunk.data(), 1, MSG_NOSIGNAL) > 0) {
        }
        ASSERT_EQ(errno, EAGAIN);
        connection = std::make_shared<CLIConnection>(
            executor, std::move(ours),
            std::make_shared<const CLIRequestHandler>(test::makeTestRouter(std::make_shared<test::RouterState>())),
            budget, [this](CLIConnection&) { ++closes; });
        connection->start(CLIHello{.build = test::testBuild});
    }

    // The bytes of one event line carrying `text`.
    static std::size_t eventLineBytes(std::size_t text) {
        return CLILineFramer::encodeLine(CLIStreamEvent{.id = 1, .event = std::string(text, 'e')}).size();
    }

    ManualExecutor executor;
    std::shared_ptr<CLIOutputBudget> budget = std::make_shared<CLIOutputBudget>(executor, 32 << 20, 128 << 10);
    FileDescriptor peer;
    std::shared_ptr<CLIConnection> connection;
    int closes = 0;
};

TEST_F(StuckPeerTest, ExactlyEightMiBWaitOneByteMoreClosesTheConnection) {
    const std::size_t limit = CLIConnection::maxPendingOutputBytes;
    ASSERT_EQ(limit, 8u * 1024 * 1024);
    CLIEventSink sink(1, connection);
    const std::size_t overhead = eventLineBytes(0);
    while (connection->pendingOutputBytes() < limit) {
        const std::size_t room = limit - connection->pendingOutputBytes();
        // Lines stay below the line limit, and the last one still has room
        // for its envelope.
        const std::size_t bytes = room > 120000 ? 60000 : (room > 60000 ? room / 2 : room);
        ASSERT_TRUE(sink.send(std::string(bytes - overhead, 'e')));
    }
    EXPECT_EQ(connection->pendingOutputBytes(), limit);
    EXPECT_EQ(budget->pendingBytes(), limit) << "counted against the budget of all connections";
    EXPECT_TRUE(connection->isOpen()) << "exactly 8 MiB is kept";
    EXPECT_TRUE(sink.isClientConnected());
    EXPECT_EQ(closes, 0);

    EXPECT_FALSE(sink.send(""));
    EXPECT_FALSE(connection->isOpen());
    EXPECT_EQ(connection->pendingOutputBytes(), 0u) << "what was queued is dropped";
    EXPECT_EQ(budget->pendingBytes(), 0u) << "and no longer counted";
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(sink.isClientConnected());
    EXPECT_FALSE(sink.send("late")) << "a closed connection takes nothing";

    connection->close();
    EXPECT_EQ(closes, 1) << "closed once";
    connection.reset();
    EXPECT_FALSE(sink.send("gone")) << "the sink never kept the connection";
}

// Stream events keep coming from requests that started before the budget
// of all connections was spent: past it, a client that holds its share
// unread is cut off at the next event; below its share it loses nothing.
TEST_F(StuckPeerTest, PastTheBudgetAnEventForAClientHoldingItsShareClosesIt) {
    budget->add(budget->limitBytes() + 1);  // the other connections' output
    CLIEventSink sink(1, connection);
    const std::size_t line = eventLineBytes(1000);
    const std::size_t hello = connection->pendingOutputBytes();
    std::size_t sent = 0;
    while (connection->pendingOutputBytes() < budget->shareBytes()) {
        ASSERT_TRUE(sink.send(std::string(1000, 'e'))) << "below its share, after " << sent;
        ++sent;
    }
    EXPECT_EQ(sent, (budget->shareBytes() - hello + line - 1) / line);
    EXPECT_EQ(closes, 0);

    EXPECT_FALSE(sink.send(std::string(1000, 'e')));
    EXPECT_FALSE(connection->isOpen());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(budget->pendingBytes(), budget->limitBytes() + 1) << "its output no longer counted";
    budget->release(budget->limitBytes() + 1);
}

// A client that sent an overlong line but neither reads the failure nor
// ends its input is not waited for without end.
TEST_F(StuckPeerTest, AFailedConnectionWaitsForItsClientOnlySoLong) {
    const std::string overlong(CLILineFramer::maxLineLength + 1, 'x');
    ASSERT_EQ(::send(peer.get(), overlong.data(), overlong.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(overlong.size()));
    for (int turn = 0; turn < 8; ++turn) executor.pollDescriptors();
    executor.runUntilIdle();
    ASSERT_FALSE(connection->isOpen()) << "failed";
    EXPECT_GT(connection->pendingOutputBytes(), 0u) << "its failure waits for room";

    executor.advance(CLIConnection::discardTimeLimit - std::chrono::milliseconds(1));
    EXPECT_EQ(closes, 0);
    executor.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(budget->pendingBytes(), 0u);
}

TEST_F(StuckPeerTest, RecordsWithoutAJSONFormAreNotSent) {
    CLIEventSink sink(1, connection);
    const auto before = connection->pendingOutputBytes();
    EXPECT_FALSE(sink.sendEncoding(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(sink.sendEncoding(std::vector<int>{1, 2}));
    EXPECT_EQ(connection->pendingOutputBytes(), before + std::string(R"({"event":[1,2],"id":1})"
                                                                     "\n")
                                                             .size());
}

}  // namespace
}  // namespace vexmoor
