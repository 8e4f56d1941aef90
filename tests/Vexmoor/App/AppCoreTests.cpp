#include "Vexmoor/App/AppCore.hpp"

#include "PaletteCore/CLI/CLIProtocol.hpp"
#include "PaletteCore/CLI/CLIStatusRecords.hpp"
#include "PaletteCore/Model/AppBuild.hpp"
#include "PaletteCore/Support/UUID.hpp"
#include "PaletteServices/Engine/PaletteEngine.hpp"
#include "PaletteServices/IPC/CLIClient.hpp"
#include "PaletteServices/IPC/CLIServer.hpp"
#include "PaletteServices/System/RunLoop.hpp"
#include "PaletteServices/X11/X11Connection.hpp"
#include "kit/RecordingPresenter.hpp"
#include "Vexmoor/Controls/RegularAppWindows.hpp"
#include "Vexmoor/Settings/MacrosTabModel.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Settings/SettingsTestKit.hpp"
#include "Vexmoor/Settings/widgets/SettingsWindowController.hpp"
#include "Vexmoor/Support/QtExecutor.hpp"
#include "support/EventTurns.hpp"
#include "support/HostSimulator.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <fcntl.h>
#include <future>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;

// Asks the running core over its socket from another thread, as the tool
// does, while the loop serves.
std::optional<CLIResponse> appCoreAsk(RunLoop& loop, const AppPaths& paths, const std::string& command,
                                      std::string* build = nullptr, JSONValue::Object args = {}) {
    auto answer = std::async(std::launch::async, [&]() -> std::pair<CLIResponse, std::string> {
        CLIClient client(paths.socket().string(), 5s);
        auto response = client.call(CLIRequest{.id = 1, .cmd = command, .args = args}, 10s);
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
    ASSERT_TRUE(status->isOK());
    EXPECT_EQ(build, builtBuildNumber()) << "the hello announces the same build the tool compares";
    // The status line "Vexmoor: <version> (build <build>)" needs both.
    const auto report = status->result()->decode<CLIStatusReport>();
    EXPECT_EQ(report.appVersion, builtVersion());
    EXPECT_EQ(report.appBuild, builtBuildNumber());

    ::raise(SIGTERM);
    ASSERT_TRUE(test::runUntil(loop, [&] { return terminated; }, 10s));
    EXPECT_TRUE(std::filesystem::exists(paths.socket())) << "the socket goes at shutdown, after the loop";
    core.shutdown();
    EXPECT_FALSE(std::filesystem::exists(paths.socket()));
    EXPECT_FALSE(core.isServing());
}

// A home so deep that the socket's path outgrows an address (a long user
// name and a nested home make 122 bytes) is served all the same.
TEST(AppCoreTest, ServesItsSocketFromADeepHome) {
    test::TempHome home(122);
    RunLoop loop;
    const AppPaths paths = AppPaths::standard(AppVariant::development);
    ASSERT_EQ(paths.socket().string().size(), 122u);
    auto toasts = std::make_shared<test::RecordingPresenter>();
    AppCore core(loop, AppVariant::development, paths, [] {});
    core.create(X11Connection::open(loop, std::string(":987654")));
    core.start(toasts);
    ASSERT_TRUE(core.isServing()) << core.socketProblem().value_or("");
    EXPECT_FALSE(core.socketNotice());
    EXPECT_FALSE(toasts->toast(Toast::controlSocketID));
    const auto status = appCoreAsk(loop, paths, "status");
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->isOK());
    core.shutdown();
    EXPECT_FALSE(std::filesystem::exists(paths.socket()));
}

// Without its socket the app runs on, and says where and why: its own form
// in the log, words in a toast.
TEST(AppCoreTest, RunsOnWithoutASocketAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<AppPaths(const std::filesystem::path& home)> prepare;
        std::string reason;
        // What the toast says after "The vexmoor command cannot reach
        // Vexmoor: "; "$DATA" stands for the data folder.
        std::string words;
    };
    std::unique_ptr<CLIServer> live;
    RunLoop loop;
    const std::vector<Case> cases = {
        {"the data folder inside a plain file",
         [](const std::filesystem::path& home) {
             std::ofstream(home / "plain-file") << "x";
             return AppPaths{home / "plain-file" / "data"};
         },
         "Not a directory", "a file stands where a folder belongs."},
        {"a plain file at the socket's path",
         [](const std::filesystem::path& home) {
             const AppPaths paths{home / "data"};
             paths.createRoot();
             std::ofstream(paths.socket()) << "x";
             return paths;
         },
         "posix(operation: \"bind\", errno: 98) (Address already in use)",
         "a file that is no socket stands at the path of its socket."},
        {"another app serving there",
         [&](const std::filesystem::path& home) {
             const AppPaths paths{home / "data"};
             live = std::make_unique<CLIServer>(loop, paths.socket().string(), "other",
                                                [](CLIRequest, CLIEventSink) -> Task<JSONValue> { co_return nullptr; });
             live->start();
             return paths;
         },
         "alreadyRunning", "another Vexmoor already answers on its socket."},
        // Common on Linux: the data folder linked to another disk.
        {"the data folder reached through a symbolic link",
         [](const std::filesystem::path& home) {
             std::filesystem::create_directories(home / "other-disk" / "data");
             std::filesystem::create_directory_symlink(home / "other-disk" / "data", home / "data");
             return AppPaths{home / "data"};
         },
         "insecureDirectory(", "the folder of its socket, “$DATA”, is a symbolic link."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        test::LogCapture log;
        const AppPaths paths = c.prepare(home.home());
        auto toasts = std::make_shared<test::RecordingPresenter>();
        AppCore core(loop, AppVariant::development, paths, [] {});
        core.create(X11Connection::open(loop, std::string(":987654")));
        core.start(toasts);
        EXPECT_FALSE(core.isServing());
        std::string words = "The vexmoor command cannot reach Vexmoor: " + c.words;
        if (const auto at = words.find("$DATA"); at != std::string::npos) words.replace(at, 5, paths.root.string());
        EXPECT_EQ(core.socketNotice(), words);
        const auto toast = toasts->toast(Toast::controlSocketID);
        ASSERT_TRUE(toast) << "named in a toast, as refused documents are";
        EXPECT_EQ(toast->kind, Toast::Kind::error);
        EXPECT_EQ(toast->text, words);
        ASSERT_TRUE(core.socketProblem());
        const std::string prefix = "Vexmoor: the CLI socket at " + paths.socket().string() + " is not available: ";
        EXPECT_EQ(core.socketProblem()->rfind(prefix, 0), 0u) << *core.socketProblem();
        EXPECT_NE(core.socketProblem()->find(c.reason), std::string::npos) << *core.socketProblem();
        const auto logged = log.entries();
        EXPECT_TRUE(std::ranges::any_of(logged, [&](const LogEntry& entry) {
            return entry.category == "app" && entry.message == *core.socketProblem();
        })) << "the log says it too";
        core.shutdown();
        live.reset();
    }
}

// A staged copy that a writer killed mid-write left in the data folder goes
// at start, and the log says which; one written right now stays.
TEST(AppCoreTest, StartRemovesLeftoverStagedFilesAndLogsThem) {
    test::TempHome home;
    RunLoop loop;
    const AppPaths paths = AppPaths::standard(AppVariant::development);
    paths.createRoot();
    const auto leftover = paths.root / (".settings.json." + UUID::random().string() + ".tmp");
    const auto inProgress = paths.root / (".library.json." + UUID::random().string() + ".tmp");
    std::ofstream(leftover) << "{\"palette\": ";
    std::ofstream(inProgress) << "{\"favorites\": ";
    const timespec dayAgo[2] = {{::time(nullptr) - 86400, 0}, {::time(nullptr) - 86400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, leftover.c_str(), dayAgo, 0), 0);

    test::LogCapture log;
    AppCore core(loop, AppVariant::development, paths, [] {});
    core.create(X11Connection::open(loop, std::string(":987654")));
    core.start();
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_TRUE(std::filesystem::exists(inProgress));
    const auto logged = log.entries();
    EXPECT_TRUE(std::ranges::any_of(logged, [&](const LogEntry& entry) {
        return entry.category == "app" && entry.level == LogLevel::info &&
               entry.message == "removed leftover staged file " + leftover.string();
    }));
    core.shutdown();
}

// The app's quit path over an unsaved macro, wired as the app wires it: a
// Quit the user picks asks the settings window first, twice asked still one
// question, and the answer in its dialog decides. Save stores the macro in
// macros.json, then the engine stops and the app is told to end; Discard
// ends it without the macro; Cancel, or a Save the disk refuses (its failure
// shown), keeps the engine running and the window open with the edit.
TEST(AppCoreTest, AUserQuitOverAnUnsavedMacroGoesAsTheDialogsAnswerSays) {
    struct Case {
        const char* name;
        QMessageBox::ButtonRole answer;
        bool diskRefuses;
        bool quits;
        bool stored;
    } cases[] = {
        {"Save", QMessageBox::AcceptRole, false, true, true},
        {"Discard Changes", QMessageBox::DestructiveRole, false, true, false},
        {"Cancel", QMessageBox::RejectRole, false, false, false},
        {"Save, refused by the disk", QMessageBox::AcceptRole, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        QtExecutor executor;
        const AppPaths paths = AppPaths::standard(AppVariant::development);
        int terminations = 0;
        AppCore core(executor, AppVariant::development, paths, [&] { ++terminations; });
        core.create(X11Connection::open(executor, std::string(":987654")));
        core.start();
        settingskit::KitSystem system;
        settingskit::KitDefaults frames;
        RegularAppWindows windows{[](ActivationPolicy) {}, [] {}};
        SettingsWindowController settings(settingskit::windowDependencies(core.sharedEngine(), windows, system,
                                                                          executor, frames, KeyComboFormatter{}));
        const auto userQuit = [&] { settings.closeForQuit([&core] { core.quit(); }); };

        settings.show("macros");
        test::settleEvents();
        MacrosTabModel& macros = settings.model()->macrosTab();
        macros.requestSwitch(MacrosTabModel::PendingSwitch::newMacro());
        macros.editor()->setName("Draft");
        macros.editor()->insert({MacroStep::wait(250)});
        test::settleEvents();

        userQuit();
        test::settleEvents();
        userQuit();
        test::settleEvents();
        ASSERT_NE(settings.window(), nullptr);
        const auto dialogs = settings.window()->findChildren<QMessageBox*>();
        ASSERT_EQ(dialogs.size(), 1) << "one question, however many Quits";
        EXPECT_EQ(terminations, 0);
        EXPECT_TRUE(core.engine().isStarted());

        // A folder where the file goes: its replacement cannot land.
        if (c.diskRefuses) std::filesystem::create_directories(paths.macros() / "in-the-way");
        for (QAbstractButton* button : dialogs.front()->buttons())
            if (dialogs.front()->buttonRole(button) == c.answer) button->click();
        test::settleEvents();

        EXPECT_EQ(terminations, c.quits ? 1 : 0);
        EXPECT_EQ(core.engine().isStarted(), !c.quits);
        EXPECT_EQ(settings.window() == nullptr, c.quits);
        const std::string stored =
            std::filesystem::is_regular_file(paths.macros()) ? test::readFile(paths.macros()) : std::string();
        EXPECT_EQ(stored.find("\"Draft\"") != std::string::npos, c.stored) << stored;
        if (!c.quits) {
            ASSERT_NE(settings.model(), nullptr);
            EXPECT_TRUE(settings.model()->macrosTab().hasUnsavedWork()) << "the edit is still there";
            EXPECT_EQ(settings.model()->banner().has_value(), c.diskRefuses);
            if (c.diskRefuses) {
                EXPECT_EQ(settings.model()->banner()->kind, SettingsModel::Banner::Kind::failure);
            }
        }
        core.shutdown();
    }
}

// The demo's road: a demo home made by the script, the app core serving,
// the demo host announcing Cubase 15.0.20 and running the installed script
// over the MIDI bridge; a run of Quantize reaches the simulated Cubase. Also
// from a home so deep that the sockets' paths outgrow an address (122
// bytes for the control socket): the script installs the MIDI Remote
// script with the tool, and node reaches the bridge through its folder.
TEST(AppCoreTest, DemoHostRunsQuantizeForTheApp) {
    const auto node = test::nodeExecutable();
    if (!node) GTEST_SKIP() << "node.js is not on PATH: the demo host runs in node";
    const std::string source = VEXMOOR_SOURCE_DIR;
    const std::string socketInDemo = "/home/.local/share/VexmoorDev/palette.sock";
    for (const std::size_t socketBytes : {std::size_t{0}, std::size_t{122}}) {
        SCOPED_TRACE(socketBytes ? "a socket path of 122 bytes" : "a short home");
        test::TempHome home;
        const auto demo = socketBytes ? test::pathOfLength(home.home(), "demo", socketBytes - socketInDemo.size())
                                      : home.home() / "demo";
        ASSERT_EQ(std::system(("'" + source + "/scripts/demo-home' --tool '" VEXMOOR_TOOL_PATH "' '" + demo.string() +
                               "' >/dev/null")
                                  .c_str()),
                  0);
        // The demo's own home replaces the test's.
        std::ifstream env(demo / "env");
        for (std::string line; std::getline(env, line);) {
            const auto equals = line.find('=');
            ASSERT_NE(equals, std::string::npos);
            const auto name = line.substr(7, equals - 7);                          // after "export "
            const auto value = line.substr(equals + 2, line.size() - equals - 3);  // inside the quotes
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        const auto log = demo / "host.log";
        test::ChildProcess host([&] {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::execl(node->c_str(), node->c_str(), (source + "/tools/host-sim/demo-host.js").c_str(), "--scenario",
                    (demo / "scenario.json").c_str(), static_cast<char*>(nullptr));
            return 127;
        });
        const auto hostSaid = [&] {
            std::ifstream file(log);
            std::stringstream text;
            text << file.rdbuf();
            return text.str();
        };

        RunLoop loop;
        const AppPaths paths = AppPaths::standard(AppVariant::development);
        if (socketBytes) {
            ASSERT_EQ(paths.socket().string().size(), socketBytes);
        }
        AppCore core(loop, AppVariant::development, paths, [] {});
        core.create(X11Connection::open(loop, std::string(":987654")));
        core.start();
        ASSERT_TRUE(core.isServing()) << core.socketProblem().value_or("");
        ASSERT_TRUE(test::runUntil(
            loop, [&] { return core.engine().status().connection == ConnectionState::connected; }, 60s))
            << "the engine is " << toString(core.engine().status().connection) << "; the host said: " << hostSaid();
        EXPECT_EQ(core.engine().status().cubase->installation.version, "15.0.20");

        const auto ran = appCoreAsk(loop, paths, "run", nullptr, {{"target", JSONValue("Quantize Category/Quantize")}});
        ASSERT_TRUE(ran);
        EXPECT_TRUE(ran->isOK());
        EXPECT_TRUE(test::runUntil(
            loop, [&] { return hostSaid().find("Cubase ran: Quantize Category › Quantize") != std::string::npos; },
            10s))
            << hostSaid();
        core.shutdown();
        host.kill(SIGTERM);
        host.wait();
    }
}

}  // namespace
}  // namespace vexmoor
