#include "Vexmoor/App/AppCore.hpp"

#include "PaletteCore/CLI/CLIProtocol.hpp"
#include "PaletteCore/Model/AppBuild.hpp"
#include "PaletteServices/IPC/CLIClient.hpp"
#include "PaletteServices/System/RunLoop.hpp"
#include "PaletteServices/X11/X11Connection.hpp"
#include "support/ServicesTestSupport.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <future>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;

// Asks the running core over its socket from another thread, as the tool
// does, while the loop serves.
std::optional<CLIResponse> appCoreAsk(RunLoop& loop, const AppPaths& paths, const std::string& command,
                                      std::string* build = nullptr) {
    auto answer = std::async(std::launch::async, [&]() -> std::pair<CLIResponse, std::string> {
        CLIClient client(paths.socket().string(), 5s);
        auto response = client.call(CLIRequest{.id = 1, .cmd = command}, 5s);
        return {response, client.hello().build};
    });
    if (!test::runUntil(loop, [&] { return answer.wait_for(0s) == std::future_status::ready; }, 20s)) {
        return std::nullopt;
    }
    auto [response, hello] = answer.get();
    if (build) *build = hello;
    return response;
}

TEST(AppCoreTest, ServesStatusAndASignalTakesTheOrderedWayOut) {
    test::TempHome home;
    RunLoop loop;
    const AppPaths paths = AppPaths::standard(AppVariant::development);
    bool terminated = false;
    AppCore core(loop, AppVariant::development, paths, [&] { terminated = true; });
    core.create(X11Connection::open(loop, std::string(":987654")));
    core.start();
    ASSERT_TRUE(core.isServing()) << core.socketProblem().value_or("");

    std::string build;
    const auto status = appCoreAsk(loop, paths, "status", &build);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->isOK());
    EXPECT_EQ(build, builtBuildNumber()) << "the hello announces the same build the tool compares";

    ::raise(SIGTERM);
    ASSERT_TRUE(test::runUntil(loop, [&] { return terminated; }, 10s));
    EXPECT_TRUE(std::filesystem::exists(paths.socket())) << "the socket goes at shutdown, after the loop";
    core.shutdown();
    EXPECT_FALSE(std::filesystem::exists(paths.socket()));
    EXPECT_FALSE(core.isServing());
}

TEST(AppCoreTest, RunsOnWithoutASocket) {
    test::TempHome home;
    RunLoop loop;
    // A socket path inside a file cannot be served.
    const AppPaths paths{home.home() / "plain-file" / "data"};
    std::ofstream(home.home() / "plain-file") << "x";
    AppCore core(loop, AppVariant::development, paths, [] {});
    core.create(X11Connection::open(loop, std::string(":987654")));
    core.start();
    EXPECT_FALSE(core.isServing());
    ASSERT_TRUE(core.socketProblem());
    EXPECT_EQ(core.socketProblem()->rfind("Vexmoor: the CLI socket is not available: ", 0), 0u);
}

}  // namespace
}  // namespace vexmoor
