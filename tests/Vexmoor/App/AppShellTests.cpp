/*
 * Tests the app shell around the palette: the application menu's items and when they are on, the
 * single-instance claim, handing a command to the running copy over a Unix socket, the quit path
 * for SIGTERM and SIGINT, the exit deadline, and the about content and credits. HandOverPeer
 * listens on the socket path on its own thread and answers as the running copy would, or stays
 * silent, so each handOver outcome can be checked together with the request line it sent. The
 * exit-deadline tests run their work in a child process, because the deadline ends the whole
 * process with the status it was given.
 */
#include "Vexmoor/App/AboutCredits.hpp"
#include "Vexmoor/App/ApplicationMenu.hpp"
#include "Vexmoor/App/ExitDeadline.hpp"
#include "Vexmoor/App/QuitSignals.hpp"
#include "Vexmoor/App/SingleInstanceClaim.hpp"

#include "PaletteCore/CLI/CLILineFramer.hpp"
#include "PaletteCore/CLI/CLIProtocol.hpp"
#include "PaletteCore/Learning/LearningModel.hpp"
#include "PaletteCore/Learning/UsageEvent.hpp"
#include "PaletteCore/Model/AppBuild.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteServices/Engine/UsageStore.hpp"
#include "PaletteServices/System/RunLoop.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;

// The menu has five items, with separators at 1 and 3 that carry no action. The second argument of
// isEnabled says whether the palette is the key window, and each of the three actions is off
// exactly when it is.
TEST(ApplicationMenuTest, ThreeCommandsOffWhileThePaletteIsKey) {
    const auto items = ApplicationMenu::items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], (ApplicationMenuItem{ApplicationMenuAction::about, "About Vexmoor", ""}));
    EXPECT_FALSE(items[1].action);
    EXPECT_EQ(items[2], (ApplicationMenuItem{ApplicationMenuAction::settings, "Settings…", "Ctrl+,"}));
    EXPECT_FALSE(items[3].action);
    EXPECT_EQ(items[4], (ApplicationMenuItem{ApplicationMenuAction::quit, "Quit Vexmoor", "Ctrl+Q"}));
    for (const auto action :
         {ApplicationMenuAction::about, ApplicationMenuAction::settings, ApplicationMenuAction::quit}) {
        EXPECT_FALSE(ApplicationMenu::isEnabled(action, true));
        EXPECT_TRUE(ApplicationMenu::isEnabled(action, false));
    }
}

// A listener on the socket path that plays the running copy.
class HandOverPeer {
public:
    // answerOK and answerError both send a hello, read one request line, then reply with ok or
    // with an "internal" error. silent accepts the connection but writes nothing, so the client
    // never gets its hello and has to time out.
    enum class Behaviour { answerOK, answerError, silent };

    HandOverPeer(std::filesystem::path path, Behaviour behaviour) : path_(std::move(path)), behaviour_(behaviour) {}
    // stop_ is set first so serve leaves its poll or sleep loop. The thread is joined before the
    // listener closes so it never polls a closed descriptor, and the socket file is removed so the
    // path can be bound again.
    ~HandOverPeer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
        std::filesystem::remove(path_);
    }

    // Binds, listens and starts serve. If an ASSERT fails, the function returns before the thread
    // starts, and the destructor copes because thread_ is then not joinable.
    void listen() {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // snprintf cuts a path longer than sun_path and always ends it with a NUL, so the socket
        // path must fit in sun_path to be bound as given.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener_, 4), 0);
        thread_ = std::thread([this] { serve(); });
    }

    // serve writes received_ on its own thread, hence the lock. The line stays empty for a silent
    // peer or before any request arrives.
    std::string receivedLine() {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    // Polls in 20 ms slices so stop_ is seen promptly, accepts one connection only, and keeps it
    // open until stop so the client never sees the peer hang up early.
    void serve() {
        pollfd poll{.fd = listener_, .events = POLLIN};
        while (!stop_ && ::poll(&poll, 1, 20) == 0) {
        }
        if (stop_) return;
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (behaviour_ != Behaviour::silent) {
            // The hello carries this build's number, as the running copy's hello would.
            const auto hello = CLILineFramer::encodeLine(CLIHello{.build = std::string(builtBuildNumber())});
            [[maybe_unused]] auto sent = ::write(fd, hello.data(), hello.size());
            std::string line;
            char c;
            while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
            {
                std::lock_guard lock(mutex_);
                received_ = line;
            }
            // Both replies carry id 1, the id of every expected request line.
            const auto reply = behaviour_ == Behaviour::answerOK
                                   ? std::string(R"({"id":1,"ok":true,"result":null,"v":1})" "\n")
                                   : std::string(R"({"error":{"code":"internal","message":"The palette is not ready yet."},"id":1,"ok":false,"v":1})" "\n");
            sent = ::write(fd, reply.data(), reply.size());
        }
        while (!stop_) std::this_thread::sleep_for(10ms);
        ::close(fd);
    }

    std::filesystem::path path_;
    Behaviour behaviour_;
    int listener_ = -1;
    std::thread thread_;
    // Atomic because the destructor sets it on the test thread while serve reads it on its own.
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string received_;
};

// While the first claim's lock is held, a second claim is refused. Once the lock is released, a
// silent listener on the socket still does not make a claim second: only the lock counts.
TEST(SingleInstanceTest, TheLockAloneDecides) {
    test::ShortTempDir dir;
    const AppPaths paths{dir / "data"};

    auto first = InstanceClaim::claim(paths);
    EXPECT_EQ(first.role, InstanceClaim::Role::first);
    EXPECT_TRUE(first.lock);
    EXPECT_EQ(InstanceClaim::claim(paths).role, InstanceClaim::Role::second) << "the lock is held";

    // Resetting the lock releases it.
    first.lock.reset();
    // A listener is on the socket but nobody holds the lock (a copy that is
    // going away, or a stale server): this copy starts all the same.
    HandOverPeer stale(paths.socket(), HandOverPeer::Behaviour::silent);
    stale.listen();
    EXPECT_EQ(InstanceClaim::claim(paths).role, InstanceClaim::Role::first);
}

// dir/file is a regular file, so the data folder under it cannot be made. The claim still starts
// the app, with no lock and a problem message. rfind(prefix, 0) == 0 checks that the message
// begins with the prefix.
TEST(SingleInstanceTest, AnUnusableDataFolderStartsWithoutALock) {
    test::ShortTempDir dir;
    std::ofstream(dir / "file") << "x";
    const auto claim = InstanceClaim::claim(AppPaths{dir / "file" / "data"});
    EXPECT_EQ(claim.role, InstanceClaim::Role::firstWithoutLock);
    EXPECT_FALSE(claim.lock);
    EXPECT_EQ(claim.problem.rfind("Vexmoor: the instance lock is not available: ", 0), 0u) << claim.problem;
}

// With a tray icon the running copy is asked to show; without one, to open settings.
TEST(HandOverTest, CommandFollowsTheTrayIcon) {
    EXPECT_EQ(handOverCommand(true), HandOverCommand::show);
    EXPECT_EQ(handOverCommand(false), HandOverCommand::settings);
}

// Each case gets a fresh folder and socket. A silent peer and an empty path both end as
// notReached, and neither records a line.
TEST(HandOverTest, OutcomesAgainstTheRunningCopy) {
    const HandOverTimeouts quick{.connect = 300ms, .request = 300ms, .retryInterval = 10ms};
    struct Case {
        const char* name;
        std::optional<HandOverPeer::Behaviour> peer;
        HandOverCommand command;
        HandOverResult expected;
        const char* line;
    } cases[] = {
        {"answers show", HandOverPeer::Behaviour::answerOK, HandOverCommand::show, HandOverResult::delivered,
         R"({"args":{},"cmd":"show","id":1,"v":1})"},
        {"answers settings", HandOverPeer::Behaviour::answerOK, HandOverCommand::settings,
         HandOverResult::delivered, R"({"args":{},"cmd":"settings","id":1,"v":1})"},
        {"refuses", HandOverPeer::Behaviour::answerError, HandOverCommand::show, HandOverResult::refused,
         R"({"args":{},"cmd":"show","id":1,"v":1})"},
        {"hung: no hello", HandOverPeer::Behaviour::silent, HandOverCommand::show, HandOverResult::notReached, ""},
        {"nobody listens", std::nullopt, HandOverCommand::show, HandOverResult::notReached, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ShortTempDir dir;
        std::optional<HandOverPeer> peer;
        if (c.peer) {
            peer.emplace(dir / "palette.sock", *c.peer);
            peer->listen();
        }
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(handOver((dir / "palette.sock").string(), c.command, quick), c.expected);
        // At most 300 ms to connect plus 300 ms for the request is 600 ms, well inside the 1 s
        // bound.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "bounded by the two time-outs";
        if (peer) {
            EXPECT_EQ(peer->receivedLine(), c.line);
        }
    }
}

// Two copies started together: the one holding the lock may not listen yet
// when the other hands over.
TEST(HandOverTest, WaitsForAFirstCopyThatIsStillStarting) {
    test::ShortTempDir dir;
    HandOverPeer peer(dir / "palette.sock", HandOverPeer::Behaviour::answerOK);
    // The listener appears only after 150 ms. handOver retries every 10 ms within its 2 s connect
    // time-out, so a later attempt reaches the peer.
    std::thread late([&] {
        std::this_thread::sleep_for(150ms);
        peer.listen();
    });
    const auto result = handOver((dir / "palette.sock").string(), HandOverCommand::show,
                                 {.connect = 2s, .request = 2s, .retryInterval = 10ms});
    // A std::thread must be joined before it is destroyed. It is joined before checking, so
    // peer.listen has surely run.
    late.join();
    EXPECT_EQ(result, HandOverResult::delivered);
}

// Each signal is raised twice, yet the callback must run once. The extra 50 ms of loop gives a
// second delivery time to show. Leaving the scope destroys QuitSignals, which must restore the
// handlers.
TEST(QuitSignalsTest, TermAndIntTakeTheQuitPathOnce) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        RunLoop loop;
        int quits = 0;
        {
            QuitSignals signals(loop, [&] { ++quits; });
            ::raise(signal);
            ::raise(signal);
            EXPECT_TRUE(test::runUntil(loop, [&] { return quits > 0; }, 5s));
            test::runFor(loop, 50ms);
        }
        EXPECT_EQ(quits, 1);
    }
    // The handlers are given back: a default SIGINT would end this program.
    struct sigaction current {};
    ::sigaction(SIGINT, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace vexmoor

namespace vexmoor {
namespace {

// A worker held in open() of a FIFO that nothing writes to keeps the
// process in the join of its last steps; the deadline ends it with the
// status it was given and says why.
TEST(ExitDeadlineTest, EndsAProcessThatAStuckWorkerHolds) {
    // Opening a FIFO for reading blocks until a writer opens it. Nothing does, so worker.join
    // never returns. After 100 ms the deadline must end the child with status 7 and write its
    // reason to stderr, which goes to a file here.
    test::TempDir dir;
    const auto fifo = dir / "usage-events.jsonl";
    test::makeFifo(fifo);
    const auto output = dir / "stderr.txt";
    test::ChildProcess child([&] {
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(out, STDERR_FILENO);
        armExitDeadline(100ms, 7);
        std::thread worker([&] { ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC); });
        worker.join();
        return 0;
    });
    std::optional<int> status;
    // Waits up to 600 × 100 ms = 60 s, then kills the child so it never outlives the test.
    for (int waited = 0; waited < 600 && !(status = child.tryWait()); ++waited) std::this_thread::sleep_for(100ms);
    if (!status) child.kill(SIGKILL);
    ASSERT_TRUE(status) << "the deadline did not end the process";
    EXPECT_EQ(*status, 7);
    EXPECT_EQ(test::readFile(output),
              "Vexmoor: still stopping after 100 ms; ending without waiting for what is left\n");
}

// Every field follows from seq, so the parent can rebuild any event the child wrote. For example,
// seq 3 gives "Quantize" with query "q3", and seq 4 gives "Undo" with "q4".
UsageEvent exitDeadlineEvent(std::int64_t seq) {
    return {.seq = seq,
            .t = Date(std::chrono::seconds(1'700'000'000 + seq)),
            .item = ItemRef::command("Edit", seq % 3 ? "Undo" : "Quantize"),
            .ctx = UsageContext::unknown(),
            .prev = ItemRef::command("Edit", "Redo"),
            .query = "q" + std::to_string(seq % 7)};
}

// The deadline cuts the usage files' writes wherever they are: a process
// appending events and replacing the snapshot without pause is ended by it,
// and what it wrote stays readable. The log holds every event up to the last
// line written whole, in order, with at most a last line cut short; the
// snapshot is one the process wrote whole; a store opened afterwards loads
// them both.
TEST(ExitDeadlineTest, ACutMidWriteLeavesTheUsageFilesReadable) {
    // The first 2000 events and their snapshot are written and flushed, and the store is closed
    // before the child opens the same files.
    test::TempDir dir;
    const AppPaths paths{dir.path()};
    constexpr std::int64_t written = 2000;
    {
        UsageStore store(paths);
        std::vector<UsageEvent> first;
        for (std::int64_t seq = 1; seq <= written; ++seq) first.push_back(exitDeadlineEvent(seq));
        store.append(first);
        store.saveSnapshot(LearningModel(first));
        store.flush();
    }
    test::ChildProcess child([&] {
        UsageStore store(paths);
        LearningModel model = store.loadNow();
        armExitDeadline(300ms, 9);
        // Loops forever in batches of 10 from seq 2001, so only the deadline can end the child,
        // with status 9, somewhere inside an append, snapshot or flush.
        for (std::int64_t seq = written + 1;; seq += 10) {
            std::vector<UsageEvent> batch;
            for (std::int64_t i = 0; i < 10; ++i) {
                batch.push_back(exitDeadlineEvent(seq + i));
                model.record(batch.back());
            }
            store.append(batch);
            store.saveSnapshot(model);
            store.flush();
        }
        return 0;
    });
    std::optional<int> status;
    for (int waited = 0; waited < 600 && !(status = child.tryWait()); ++waited) std::this_thread::sleep_for(100ms);
    if (!status) child.kill(SIGKILL);
    // status is an optional, so this also fails when the child never ended.
    ASSERT_EQ(status, 9) << "the deadline ends the process";

    std::stringstream lines(test::readFile(paths.usageEvents()));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, R"({"schema":1})");
    std::int64_t seq = 0;
    bool cutShort = false;
    // The first line that fails to decode marks the log cut short; any line after it fails the
    // test.
    while (std::getline(lines, line)) {
        ASSERT_FALSE(cutShort) << "only the last line may be cut short";
        try {
            const auto event = fromJSON<UsageEvent>(parseJSONText(line));
            // Each whole line must be the next seq, so no event is missing or out of order.
            ASSERT_EQ(event, exitDeadlineEvent(seq + 1));
            seq = event.seq;
        } catch (const DecodingError&) {
            cutShort = true;
        }
    }
    EXPECT_GT(seq, written) << "the child's appends are there";
    // The snapshot may lag the log but must lie between the parent's 2000 and the last whole line.
    // A fresh store must reach exactly that line, so loading adds the log's whole lines past the
    // snapshot and skips a cut one.
    const auto snapshot = LearningModel::fromSnapshot(test::readFile(paths.usageSnapshot()));
    EXPECT_GE(snapshot.seq(), written);
    EXPECT_LE(snapshot.seq(), seq);
    EXPECT_EQ(UsageStore(paths).loadNow().seq(), seq);
}

TEST(AboutContentTest, ShowsThisBuildsVersionAndBuild) {
    const AboutContent about = AboutContent::ofThisBuild(std::nullopt);
    EXPECT_FALSE(about.version.empty());
    EXPECT_EQ(about.version, builtVersion()) << "the version `status` reports";
    EXPECT_EQ(about.build, builtBuildNumber());
    EXPECT_EQ(about.credits, std::nullopt);
    EXPECT_EQ((AboutContent{.version = "1.2.0", .build = "31"}).versionLine(), "Version 1.2.0 (build 31)");
}

// Credits come only from a notices file that exists and is valid UTF-8. They then carry a fixed
// heading and the file's text unchanged.
TEST(AboutCreditsTest, OnlyWithReadableNotices) {
    test::ShortTempDir dir;
    EXPECT_EQ(AboutCredits::fromResources(std::nullopt), std::nullopt);
    EXPECT_EQ(AboutCredits::fromResources(dir.path()), std::nullopt) << "no notices file";
    std::ofstream(dir / AboutCredits::noticesFileName) << "Licence \xff text";
    EXPECT_EQ(AboutCredits::fromResources(dir.path()), std::nullopt) << "not UTF-8";
    // ofstream truncates by default, so this replaces the earlier file's contents.
    std::ofstream(dir / AboutCredits::noticesFileName) << "MIT Licence\nline two";
    EXPECT_EQ(AboutCredits::fromResources(dir.path()),
              (AboutCreditsText{"Vexmoor is built on these open-source libraries, used under their licences.",
                                "MIT Licence\nline two"}));
}

// Reads the resources folder in the source tree, which must hold a notices file that names the
// LGPL.
TEST(AboutCreditsTest, TheNoticesShipWithTheApp) {
    const auto credits = AboutCredits::fromResources(test::sourcePath("resources"));
    ASSERT_TRUE(credits);
    EXPECT_NE(credits->notices.find("GNU Lesser General Public License"), std::string::npos);
}

}  // namespace
}  // namespace vexmoor
