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
#include <optional>
#include <thread>
#include <vector>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using test::request;

constexpr int clientCount = 100;
constexpr int requestsPerClient = 1000;
// Generous limits: a busy machine only makes the server slower, a server
// that never answers (or never lets go of a connection) still fails.
constexpr auto answerLimit = 60s;
constexpr auto settleLimit = 60s;

// Floods the server with requests for large results and never reads one:
// gives how many bytes it sent before the server cut it off, or -1 when it
// never was.
std::int64_t floodWithoutReading(const std::string& socketPath) {
    auto socket = UnixSocket::makeStreamSocket();
    UnixSocket::connect(socket, UnixSocket::address(socketPath), answerLimit);
    const timeval limit{.tv_sec = 60, .tv_usec = 0};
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
                    CLIClient client(socketPath.string(), answerLimit);
                    std::int64_t worst = 0;
                    for (int n = 0; n < requestsPerClient; ++n) {
                        const JSONValue::Object args{{"client", c}, {"n", n}};
                        const auto sent = BootClock::now();
                        const auto response = client.call(request(n + 1, "echo", args), answerLimit);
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
        test::pollUntil(
            [&] {
                server.run([&](CLIServer& running) { open = running.connectionCount(); });
                return open == 0;
            },
            settleLimit);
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

// Pipelined requests for answers of 60 kB from 96 clients that never read,
// against the server's default limits: what waits unwritten stays near the
// output budget of all connections, though each client alone could make
// 8 MiB wait, and none is cut off for it. While the budget is spent, a
// client that reads still gets every byte of its own answers and another's
// small requests are still answered. The flood lasts until both were served
// past the budget, however long a busy machine takes; the echoes' latencies
// are printed beside the idle server's.
TEST(LoadCLIServerTest, NinetySixClientsThatNeverReadStayNearTheOutputBudget) {
    constexpr int floodCount = 96;
    constexpr auto floodLength = 5s;
    constexpr auto floodLimit = 120s;
    constexpr std::int64_t answerBytes = 60000;
    constexpr int readerPipelined = 16;
    constexpr int echoesPastBudget = 10;
    test::ShortTempDir dir;
    const auto socketPath = dir / "palette.sock";
    auto state = std::make_shared<test::RouterState>();
    test::CLIServerThread server(socketPath, test::testBuild, test::makeTestRouter(state));

    test::Latencies idleEchoes;
    {
        CLIClient client(socketPath.string(), answerLimit);
        for (std::int64_t id = 1; id <= 20; ++id) {
            const auto sent = BootClock::now();
            const JSONValue::Object args{{"n", id}};
            EXPECT_EQ(client.call(request(id, "echo", args), answerLimit), CLIResponse::success(id, JSONValue(args)));
            idleEchoes.add(BootClock::now() - sent);
        }
    }

    std::string lines;
    for (int n = 1; n <= 64; ++n) lines += CLILineFramer::encodeLine(request(n, "bytes", {{"count", answerBytes}}));
    test::NonReadingClients flood(socketPath.string(), lines, floodCount);
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    std::atomic<std::int64_t> readAnswers{0};
    std::atomic<int> wrongAnswers{0};
    clients.emplace_back([&] {
        try {
            CLIClient client(socketPath.string(), answerLimit);
            for (std::int64_t first = 1; !stop; first += readerPipelined) {
                for (int n = 0; n < readerPipelined; ++n)
                    client.send(request(first + n, "bytes", {{"count", answerBytes}}));
                for (int n = 0; n < readerPipelined; ++n) {
                    const auto message = client.receive(BootClock::now() + answerLimit);
                    const auto* response = std::get_if<CLIResponse>(&message.value);
                    const bool whole = response && response->isOK() && response->result()->stringValue() &&
                                       response->result()->stringValue()->size() == std::size_t(answerBytes);
                    if (whole)
                        ++readAnswers;
                    else
                        ++wrongAnswers;
                }
            }
        } catch (const std::exception& error) {
            ADD_FAILURE() << "reading client: " << error.what();
        }
    });
    test::Latencies echoes;
    clients.emplace_back([&] {
        try {
            CLIClient client(socketPath.string(), answerLimit);
            for (std::int64_t id = 1; !stop; ++id) {
                const auto sent = BootClock::now();
                const JSONValue::Object args{{"n", id}};
                EXPECT_EQ(client.call(request(id, "echo", args), answerLimit),
                          CLIResponse::success(id, JSONValue(args)));
                echoes.add(BootClock::now() - sent);
                std::this_thread::sleep_for(5ms);
            }
        } catch (const std::exception& error) {
            ADD_FAILURE() << "asking client: " << error.what();
        }
    });

    // Counted from the first sight of the budget spent: the flood never
    // reads, so it stays spent until the flood stops.
    std::size_t peak = 0;
    std::optional<std::size_t> echoesBefore;
    std::int64_t readBefore = 0;
    const auto servedPastBudget = [&] {
        return echoesBefore && echoes.count() >= *echoesBefore + echoesPastBudget &&
               readAnswers >= readBefore + readerPipelined;
    };
    const auto start = BootClock::now();
    for (auto now = start; now < start + floodLimit && (now < start + floodLength || !servedPastBudget());
         now = BootClock::now()) {
        std::size_t pending = 0;
        server.run([&](CLIServer& running) { pending = running.pendingOutputBytes(); });
        peak = std::max(peak, pending);
        if (!echoesBefore && pending > CLIServer::outputBudgetBytes) {
            echoesBefore = echoes.count();
            readBefore = readAnswers;
        }
        std::this_thread::sleep_for(10ms);
    }
    stop = true;
    for (auto& client : clients) client.join();
    const int cutOff = flood.stop();
    EXPECT_EQ(flood.failures(), std::vector<std::string>{});
    std::size_t open = 1;
    std::size_t left = 1;
    test::pollUntil(
        [&] {
            server.run([&](CLIServer& running) {
                open = running.connectionCount();
                left = running.pendingOutputBytes();
            });
            return open == 0 && left == 0;
        },
        settleLimit);

    const double budgetMiB = double(CLIServer::outputBudgetBytes) / (1 << 20);
    std::cout << "never reading: " << double(peak) / (1 << 20) << " MiB unwritten at most (budget " << budgetMiB
              << " MiB), " << cutOff << " cut off; " << readAnswers << " answers read whole; " << echoes.count()
              << " echoes, p50 " << echoes.percentile(0.5) << " ms, max " << echoes.percentile(1.0) << " ms (idle: p50 "
              << idleEchoes.percentile(0.5) << " ms, max " << idleEchoes.percentile(1.0) << " ms)\n";
    ::testing::Test::RecordProperty("peakPendingOutputBytes", std::to_string(peak));
    ::testing::Test::RecordProperty("worstEchoMilliseconds", std::to_string(echoes.percentile(1.0)));
    EXPECT_TRUE(echoesBefore.has_value()) << "the flood spent the budget";
    EXPECT_TRUE(servedPastBudget()) << "echoes and the reading client are answered while the budget is spent";
    EXPECT_LT(peak, 2 * CLIServer::outputBudgetBytes) << "and stayed near it";
    EXPECT_EQ(cutOff, 0) << "the budget holds every client below its own bound";
    EXPECT_EQ(open, 0u);
    EXPECT_EQ(left, 0u) << "what the closed connections held is no longer counted";
    EXPECT_EQ(wrongAnswers, 0) << "a client that reads loses nothing";
}

}  // namespace
}  // namespace vexmoor
