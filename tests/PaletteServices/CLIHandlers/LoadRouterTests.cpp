// The app's control socket under clients that flood it: the headless host
// (the real engine, router and server on a run loop of their own) over a
// catalog of 1,500 commands, one client pipelining 64 finds of 500 rows at a
// time, then one that pipelines finds and never reads, then 96 of those at
// once. Meanwhile another client asks `status` every few milliseconds and
// the main thread is asked for a turn, as a palette keystroke would be: both
// must keep answering. Each phase lasts until they were answered often
// enough, however long a busy machine takes; their latencies are printed
// beside those of the idle host.

#include "PaletteCore/CLI/CLILineFramer.hpp"
#include "PaletteServices/Engine/PaletteEngine.hpp"
#include "PaletteServices/IPC/CLIClient.hpp"
#include "PaletteServices/IPC/CLIServer.hpp"
#include "PaletteServices/System/ProcessFootprint.hpp"
#include "PaletteServices/System/UnixSocket.hpp"
#include "kit/EngineHome.hpp"
#include "kit/HeadlessHost.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iostream>
#include <random>
#include <thread>
#include <vector>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using namespace test;

constexpr int categoryCount = 30;
constexpr int commandsPerCategory = 50;
constexpr int pipelined = 64;
constexpr std::int64_t findLimit = 500;
// Each phase floods at least this long and until each probe was answered
// this often; a phase that has not got there by the limit fails.
constexpr auto phaseLength = 2s;
constexpr std::size_t probeAnswers = 20;
constexpr auto phaseLimit = 120s;
// Generous: a busy machine only makes answers slower, one that never comes
// still fails.
constexpr auto answerLimit = 60s;

// A "Key Commands.xml" of 1,500 commands of two or three common words.
std::string largeKeyCommands() {
    static const char* const words[] = {
        "Add",    "Track",  "Audio",   "MIDI",     "Group",  "Channel", "Mixer",     "Insert",   "Send",   "Bypass",
        "Solo",   "Mute",   "Record",  "Monitor",  "Quantize", "Length", "Velocity", "Note",     "Event",  "Part",
        "Select", "All",    "Next",    "Previous", "Locator", "Marker",  "Cycle",     "Zoom",     "Window", "Editor",
        "Sample", "Project", "Open",   "Close",    "Toggle", "Show",    "Hide",      "Lane",     "Fade",   "Reverse",
        "Pitch",  "Shift",  "Time",    "Stretch",  "Snap",   "Grid",    "Tempo",     "Export",   "Import", "Split",
    };
    std::mt19937 random(1500);
    const auto word = [&] { return words[random() % std::size(words)]; };
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KeyCommands>\n<list name=\"Categories\" type=\"list\">\n";
    for (int c = 0; c < categoryCount; ++c) {
        xml += "<item><string name=\"Name\" value=\"" + std::string(word()) + " " + std::to_string(c) +
               "\"/><list name=\"Commands\" type=\"list\">\n";
        for (int n = 0; n < commandsPerCategory; ++n) {
            std::string name = std::string(word()) + " " + word();
            if (random() % 2 == 0) name += std::string(" ") + word();
            xml += "<item><string name=\"Name\" value=\"" + name + " " + std::to_string(n) + "\"/></item>\n";
        }
        xml += "</list></item>\n";
    }
    return xml + "</list>\n</KeyCommands>\n";
}

CLIRequest findRequest(std::int64_t id) {
    return CLIRequest{.id = id, .cmd = "find", .args = {{"text", "s"}, {"limit", findLimit}}};
}

// Asks `status` every 5 ms, and the host's loop for a turn, until `done`.
class Probes {
public:
    Probes(const AppPaths& paths, HeadlessHost& host) {
        status_ = std::thread([this, socket = paths.socket().string()] {
            try {
                CLIClient client(socket, answerLimit);
                for (std::int64_t id = 1; !done_; ++id) {
                    const auto start = BootClock::now();
                    const auto response = client.call(CLIRequest{.id = id, .cmd = "status"}, answerLimit);
                    if (response.isOK())
                        status.add(BootClock::now() - start);
                    else
                        ++status.failures;
                    std::this_thread::sleep_for(5ms);
                }
            } catch (const std::exception& error) {
                ++status.failures;
                ADD_FAILURE() << "status client: " << error.what();
            }
        });
        turns_ = std::thread([this, &host] {
            while (!done_) {
                const auto start = BootClock::now();
                if (!host.onHost([](PaletteEngine&) {})) ++turns.failures;
                turns.add(BootClock::now() - start);
                std::this_thread::sleep_for(5ms);
            }
        });
    }
    ~Probes() { stop(); }

    // How often each was answered so far.
    struct Counts {
        std::size_t status = 0;
        std::size_t turns = 0;
    };
    Counts counts() const { return {status.count(), turns.count()}; }
    // Whether both were answered `count` times more than `since`, or
    // than at the start.
    bool answered(std::size_t count, Counts since) const {
        return status.count() >= since.status + count && turns.count() >= since.turns + count;
    }
    bool answered(std::size_t count) const { return answered(count, Counts{}); }

    void stop() {
        done_ = true;
        if (status_.joinable()) status_.join();
        if (turns_.joinable()) turns_.join();
    }

    Latencies status;
    Latencies turns;

private:
    std::atomic<bool> done_{false};
    std::thread status_;
    std::thread turns_;
};

void report(const char* phase, Probes& probes) {
    std::cout << phase << ": status p50 " << probes.status.percentile(0.5) << " ms, p99 "
              << probes.status.percentile(0.99) << " ms, max " << probes.status.percentile(1.0) << " ms over "
              << probes.status.count() << " calls; main-thread turn p99 " << probes.turns.percentile(0.99)
              << " ms, max " << probes.turns.percentile(1.0) << " ms\n";
    ::testing::Test::RecordProperty(std::string(phase) + "StatusP99Milliseconds",
                                    std::to_string(probes.status.percentile(0.99)));
}

class LoadRouterTest : public ::testing::Test {
protected:
    // Prints the probes' latencies on the idle host, before the flood.
    void reportIdle() {
        Probes probes(home.paths(), *host);
        EXPECT_TRUE(pollUntil([&] { return probes.answered(probeAnswers); }, phaseLimit));
        probes.stop();
        report("idle", probes);
    }

    void SetUp() override {
        const auto preferences = home.installPreferences();
        writeFile(preferences / "Key Commands.xml", largeKeyCommands());
        host = std::make_unique<HeadlessHost>(
            HeadlessHost::Options{.variant = currentAppVariant(), .paths = home.paths(), .home = home.home()});
        ASSERT_TRUE(host->waitUntil([](PaletteEngine& engine) {
            return engine.catalog().commands.size() >= categoryCount * commandsPerCategory;
        })) << "the catalog of 1,500 commands never loaded";
    }

    EngineHome home{currentAppVariant()};
    std::unique_ptr<HeadlessHost> host;
};

// Whether a phase that began at `start` goes on: until `phaseLength` passed
// and the probes were answered enough, but not past `phaseLimit`.
bool phaseGoesOn(BootClock::time_point start, const Probes& probes) {
    const auto now = BootClock::now();
    return now < start + phaseLimit && (now < start + phaseLength || !probes.answered(probeAnswers));
}

TEST_F(LoadRouterTest, StatusAnswersWhileAClientPipelinesFindsOfFiveHundredRows) {
    reportIdle();
    Probes probes(home.paths(), *host);
    int rounds = 0;
    int answered = 0;
    std::size_t rows = 0;
    {
        CLIClient flood(home.paths().socket().string(), answerLimit);
        const auto start = BootClock::now();
        for (; rounds < 4 || phaseGoesOn(start, probes); ++rounds) {
            const std::int64_t first = std::int64_t(rounds) * pipelined + 1;
            for (int n = 0; n < pipelined; ++n) flood.send(findRequest(first + n));
            std::vector<std::int64_t> ids;
            while (ids.size() < pipelined) {
                const auto message = flood.receive(BootClock::now() + answerLimit);
                const auto* response = std::get_if<CLIResponse>(&message.value);
                ASSERT_TRUE(response);
                ASSERT_TRUE(response->isOK()) << encodeJSONText(*response);
                const JSONValue* items = (*response->result())["items"];
                ASSERT_TRUE(items && items->arrayValue());
                rows = std::max(rows, items->arrayValue()->size());
                ids.push_back(response->id);
                ++answered;
            }
            std::vector<std::int64_t> expected(pipelined);
            for (int n = 0; n < pipelined; ++n) expected[std::size_t(n)] = first + n;
            EXPECT_EQ(ids, expected) << "one connection's answers keep the order of its finds";
        }
    }
    probes.stop();
    report("flood", probes);
    EXPECT_EQ(answered, rounds * pipelined);
    EXPECT_GT(rows, 100u) << "each find gives a full line of rows";
    EXPECT_EQ(probes.status.failures, 0);
    EXPECT_EQ(probes.turns.failures, 0);
    EXPECT_TRUE(probes.answered(probeAnswers)) << "status and the main thread answer during the flood";
}

// Pipelines finds and never reads: true once the server cut it off.
bool floodWithoutReading(const std::string& socketPath) {
    auto socket = UnixSocket::makeStreamSocket();
    UnixSocket::connect(socket, UnixSocket::address(socketPath), answerLimit);
    const timeval limit{.tv_sec = 60, .tv_usec = 0};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    std::string lines;
    for (int n = 1; n <= pipelined; ++n) lines += CLILineFramer::encodeLine(findRequest(n));
    for (int sent = 0; sent < 100; ++sent)
        if (::send(socket.get(), lines.data(), lines.size(), MSG_NOSIGNAL) < 0) return errno == EPIPE || errno == ECONNRESET;
    // All sent: the server closes once more than 8 MiB wait unread.
    pollfd hangUp{.fd = socket.get(), .events = POLLRDHUP, .revents = 0};
    return ::poll(&hangUp, 1, 60000) == 1 && (hangUp.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

TEST_F(LoadRouterTest, StatusAnswersWhileClientsPipelineFindsAndNeverRead) {
    reportIdle();
    Probes probes(home.paths(), *host);
    int clients = 0;
    int cutOff = 0;
    const auto start = BootClock::now();
    for (; clients < 2 || phaseGoesOn(start, probes); ++clients)
        if (floodWithoutReading(home.paths().socket().string())) ++cutOff;
    probes.stop();
    report("never reading", probes);
    EXPECT_EQ(cutOff, clients) << "every client that never reads is cut off";
    EXPECT_EQ(probes.status.failures, 0);
    EXPECT_EQ(probes.turns.failures, 0);
    EXPECT_TRUE(probes.answered(probeAnswers)) << "status and the main thread answer during the flood";
}

// The process's footprint, sampled every few milliseconds until stopped.
class FootprintSampler {
public:
    FootprintSampler()
        : thread_([this] {
              while (!done_) {
                  if (const auto bytes = processFootprintBytes()) {
                      std::uint64_t seen = peak_;
                      while (*bytes > seen && !peak_.compare_exchange_weak(seen, *bytes)) {
                      }
                  }
                  std::this_thread::sleep_for(10ms);
              }
          }) {}
    ~FootprintSampler() { stop(); }

    std::uint64_t stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        return peak_;
    }

private:
    std::atomic<bool> done_{false};
    std::atomic<std::uint64_t> peak_{0};
    std::thread thread_;
};

double megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

// The flood spends the server's output budget, as fast as the machine lets
// it, then goes on for `floodLength`: the process stays within its bound
// and gives most of it back once the clients have gone.
TEST_F(LoadRouterTest, NinetySixClientsThatPipelineFindsAndNeverReadStayWithinTheMemoryBudget) {
    constexpr int clientCount = 96;
    constexpr auto floodLength = 5s;
    // Loose: the whole test process, the app's share of it held to its
    // output budget.
    constexpr std::uint64_t footprintBound = 100'000'000;
    reportIdle();
    const auto before = processFootprintBytes();
    ASSERT_TRUE(before.has_value());
    std::string lines;
    for (int n = 1; n <= pipelined; ++n) lines += CLILineFramer::encodeLine(findRequest(n));

    FootprintSampler sampler;
    Probes probes(home.paths(), *host);
    test::NonReadingClients flood(home.paths().socket().string(), lines, clientCount);
    const bool spent = pollUntil(
        [&] {
            const auto pending = host->pendingOutputBytes();
            return pending && *pending > CLIServer::outputBudgetBytes;
        },
        phaseLimit);
    // Counted from the first sight of the budget spent: the flood never
    // reads, so it stays spent until the flood stops.
    const Probes::Counts atBudget = probes.counts();
    const auto answeredPastBudget = [&] { return spent && probes.answered(probeAnswers, atBudget); };
    const auto start = BootClock::now();
    pollUntil([&] { return BootClock::now() >= start + floodLength && (!spent || answeredPastBudget()); }, phaseLimit);
    const auto during = processFootprintBytes();
    probes.stop();
    const int cutOff = flood.stop();
    const std::uint64_t peak = sampler.stop();

    // What the flood left behind is given back once its connections are gone.
    const auto closed = BootClock::now();
    std::optional<std::uint64_t> after;
    pollUntil(
        [&] {
            after = processFootprintBytes();
            return after && *after < *before + (peak - *before) / 2;
        },
        phaseLimit);
    const double givenBackSeconds = std::chrono::duration<double>(BootClock::now() - closed).count();
    ASSERT_TRUE(during && after);
    report("96 never reading", probes);
    std::cout << "footprint: " << megabytes(*before) << " MB before, " << megabytes(*during) << " MB during, peak "
              << megabytes(peak) << " MB, " << megabytes(*after) << " MB " << givenBackSeconds
              << " s after the clients closed; " << cutOff << " cut off\n";
    ::testing::Test::RecordProperty("peakFootprintMegabytes", std::to_string(megabytes(peak)));
    ::testing::Test::RecordProperty("afterCloseFootprintMegabytes", std::to_string(megabytes(*after)));

    EXPECT_TRUE(spent) << "the flood spent the output budget";
    EXPECT_EQ(flood.failures(), std::vector<std::string>{});
    EXPECT_EQ(cutOff, 0) << "the budget holds every client below its own bound";
    EXPECT_LT(peak, footprintBound);
    EXPECT_LT(*after, *before + (peak - *before) / 2) << "most of what the flood took is given back";
    EXPECT_EQ(probes.status.failures, 0);
    EXPECT_EQ(probes.turns.failures, 0);
    EXPECT_TRUE(answeredPastBudget()) << "status and the main thread answer while the budget is spent";
}

}  // namespace
}  // namespace vexmoor
