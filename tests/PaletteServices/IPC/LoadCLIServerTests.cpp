#include "PaletteServices/IPC/CLIClient.hpp"
#include "PaletteServices/IPC/CLIServer.hpp"

#include "IPCTestSupport.hpp"
#include "PaletteServices/System/UnixSocket.hpp"
#include "support/CLIServerThread.hpp"
#include "support/ServicesTestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iostream>
#include <thread>
#include <vector>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using test::request;

constexpr int clientCount = 100;
constexpr int requestsPerClient = 1000;

// Floods the server with requests for large results and never reads one:
// gives how many bytes it sent before the server cut it off, or -1 when it
// never was.
std::int64_t floodWithoutReading(const std::string& socketPath) {
    auto socket = UnixSocket::makeStreamSocket();
    UnixSocket::connect(socket, UnixSocket::address(socketPath), 5s);
    const timeval limit{.tv_sec = 20, .tv_usec = 0};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const auto line = CLILineFramer::encodeLine(request(1, "bytes", {{"count", 60000}}));
    std::int64_t sent = 0;
    for (int i = 0; i < 100000; ++i) {
        if (::send(socket.get(), line.data(), line.size(), MSG_NOSIGNAL) < 0)
            return errno == EPIPE || errno == ECONNRESET ? sent : -1;
        sent += static_cast<std::int64_t>(line.size());
    }
    return -1;
}

TEST(LoadCLIServerTest, HundredClientsOfAThousandRequestsEachAndOneThatNeverReads) {
    test::ShortTempDir dir;
    const auto socketPath = dir / "palette.sock";
    const auto descriptors = test::openDescriptorCount();
    std::atomic<int> answered{0};
    std::atomic<int> wrong{0};
    std::atomic<int> failed{0};
    std::atomic<std::int64_t> worstNanoseconds{0};
    std::int64_t floodSent = 0;
    BootClock::duration elapsed{};
    {
        auto state = std::make_shared<test::RouterState>();
        test::CLIServerThread server(socketPath, test::testBuild, test::makeTestRouter(state));
        std::thread flood([&] { floodSent = floodWithoutReading(socketPath.string()); });

        const auto start = BootClock::now();
        std::vector<std::thread> clients;
        for (int c = 0; c < clientCount; ++c) {
            clients.emplace_back([&, c] {
                try {
                    CLIClient client(socketPath.string(), 10s);
                    std::int64_t worst = 0;
                    for (int n = 0; n < requestsPerClient; ++n) {
                        const JSONValue::Object args{{"client", c}, {"n", n}};
                        const auto sent = BootClock::now();
                        const auto response = client.call(request(n + 1, "echo", args), 30s);
                        worst = std::max<std::int64_t>(worst, (BootClock::now() - sent).count());
                        if (response == CLIResponse::success(n + 1, JSONValue(args)))
                            ++answered;
                        else
                            ++wrong;
                    }
                    std::int64_t seen = worstNanoseconds;
                    while (worst > seen && !worstNanoseconds.compare_exchange_weak(seen, worst)) {
                    }
                } catch (const CLIClientError& error) {
                    ++failed;
                    ADD_FAILURE() << "client " << c << ": " << error.what();
                }
            });
        }
        for (auto& client : clients) client.join();
        elapsed = BootClock::now() - start;
        flood.join();
        // Every client has gone: the server lets go of every connection.
        std::size_t open = 1;
        for (int i = 0; i < 500 && open > 0; ++i) {
            server.run([&](CLIServer& running) { open = running.connectionCount(); });
            if (open > 0) std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(open, 0u);
    }

    EXPECT_EQ(answered, clientCount * requestsPerClient);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(failed, 0);
    EXPECT_GT(floodSent, 0) << "the client that never reads is cut off";
    EXPECT_EQ(test::openDescriptorCount(), descriptors) << "no descriptor leaked";

    const double seconds = std::chrono::duration<double>(elapsed).count();
    const double perSecond = answered / seconds;
    const double worstMilliseconds = static_cast<double>(worstNanoseconds) / 1e6;
    std::cout << "load: " << answered << " requests in " << seconds << " s, " << perSecond
              << " requests/s, worst latency " << worstMilliseconds << " ms\n";
    ::testing::Test::RecordProperty("requestsPerSecond", std::to_string(perSecond));
    ::testing::Test::RecordProperty("worstLatencyMilliseconds", std::to_string(worstMilliseconds));
}

}  // namespace
}  // namespace vexmoor
