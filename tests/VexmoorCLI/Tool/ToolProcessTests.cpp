#include "PaletteCore/Model/AppBuild.hpp"
#include "PaletteCore/Persistence/FileLock.hpp"
#include "PaletteServices/System/UnixSocket.hpp"
#include "VexmoorCLI/PaletteCLI.hpp"
#include "ScriptedApp.hpp"
#include "ToolFixture.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

class ToolProcessTest : public ::testing::Test {
protected:
    test::ShortTempDir home;
    fs::path data = test::dataFolder(home.path());
    fs::path socketPath = data / "palette.sock";
};

TEST_F(ToolProcessTest, TheProgressLineIsRewrittenOnATerminalOnly) {
    const auto app = test::startScenario("app", socketPath);
    const test::ToolRun terminal = test::runTool({"diag", "lag"}, home.path(), {.errTerminal = true});
    EXPECT_EQ(terminal.status, 0);
    EXPECT_EQ(terminal.err,
              "\r\x1b[K1 of 2 s · 0 track changes"
              "\r\x1b[K2 of 2 s · 0 track changes"
              "\r\x1b[KTrack change at 1.5 s.\n");
    EXPECT_TRUE(terminal.out.starts_with("40 reads in 2 s · p50 1.2 ms")) << terminal.out;
}

TEST_F(ToolProcessTest, AReaderThatGoesAwayDoesNotKillTheTool) {
    fs::create_directories(data);
    fs::copy(test::sourcePath("tests/VexmoorCLI/Tool/golden-data/cache"), data);
    fs::last_write_time(data / "catalog-cache-cubase-13.json", fs::file_time_type::clock::now() - std::chrono::hours(1));
    const test::ToolRun run = test::runTool({"find", "e", "--limit", "500"}, home.path(), {.closedOut = true});
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(ToolProcessTest, AServerOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    fs::create_directories(data);
    for (fs::path folder = data; folder != home.path().parent_path(); folder = folder.parent_path())
        ::chmod(folder.c_str(), 0777);
    const std::string path = socketPath.string();
    const std::string hello = "{\"build\":\"" + std::string(builtBuildNumber()) + "\",\"hello\":1,\"proto\":1}\n";
    test::ProcessSignal ready;
    test::ChildProcess listener([&] {
        test::dropPrivileges();
        const auto socket = UnixSocket::makeStreamSocket();
        const auto address = UnixSocket::address(path);
        if (::bind(socket.get(), address.get(), address.length) < 0 || ::listen(socket.get(), 4) < 0) return 2;
        ::chmod(path.c_str(), 0777);
        ready.notify();
        const int connection = ::accept(socket.get(), nullptr, nullptr);
        test::sendAll(connection, hello);
        // Would answer anything; the tool must not ask.
        const std::string request = test::receiveLine(connection);
        return request.empty() ? 0 : 1;
    });
    ASSERT_TRUE(ready.wait());
    const test::ToolRun run = test::runTool({"find", "x"}, home.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("Could not reach Vexmoor: foreignPeer(uid: ")) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(listener.wait(), 0) << "the request reached the foreign server";
}

TEST_F(ToolProcessTest, AnAppThatIsStartingIsWaitedForInsteadOfGoingOffline) {
    std::shared_ptr<void> app;
    std::thread starter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        app = test::startScenario("app", socketPath);
    });
    std::string out;
    std::string err;
    const PaletteCLI cli{
        .console = std::make_shared<Console>(
            false, [&](std::string_view text) { out += text; }, [&](std::string_view text) { err += text; }),
        .paths = AppPaths{data},
        .build = std::string(builtBuildNumber()),
        .isAppStarting = [] { return true; },
        .now = [] { return Date{}; },
    };
    const auto status = cli.run(std::vector<std::string>{"find", "tempo"});
    starter.join();
    EXPECT_EQ(status, CLIExitCode::ok) << err;
    EXPECT_TRUE(out.starts_with("   30  Transport/Tempo Track\n")) << out;
    EXPECT_EQ(err, "");
}

TEST_F(ToolProcessTest, AHeldLockIsSeenWithoutTakingIt) {
    fs::create_directories(data);
    const fs::path lock = data / "instance.lock";
    EXPECT_FALSE(isFileLockHeld(lock));
    {
        const auto held = FileLock::holdExclusiveLock(lock);
        ASSERT_TRUE(held.has_value());
        EXPECT_TRUE(isFileLockHeld(lock));
        EXPECT_FALSE(isFileLockHeld(data / "other.lock"));
    }
    EXPECT_FALSE(isFileLockHeld(lock));
}

}  // namespace
}  // namespace vexmoor
