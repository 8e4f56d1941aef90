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
#include "Vexmoor/Settings/PluginsTabModel.hpp"
#include "Vexmoor/Settings/QuickActionsTabModel.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Settings/SettingsTestKit.hpp"
#include "Vexmoor/Settings/widgets/ChainEditorView.hpp"
#include "Vexmoor/Settings/widgets/PluginsTab.hpp"
#include "Vexmoor/Settings/widgets/QuickActionsTab.hpp"
#include "Vexmoor/Settings/widgets/SettingsWindowController.hpp"
#include "Vexmoor/Support/QtExecutor.hpp"
#include "support/EventTurns.hpp"
#include "support/HostSimulator.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>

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
             std::filesystem::create_directories(home / "data");
             test::moveBehindLink(home / "data", home / "other-disk" / "data");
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

// What holds a user Quit in the settings window: the tab with the unsaved
// work, the document its Save writes and what that document then holds.
struct QuitHolder {
    SettingsTab tab;
    std::filesystem::path (AppPaths::*document)() const;
    const char* stored;
    std::function<void(SettingsModel&)> leaveUnsaved;
};

const QuitHolder unsavedMacro{SettingsTab::macros, &AppPaths::macros, "\"Draft\"", [](SettingsModel& model) {
                                  MacrosTabModel& macros = model.macrosTab();
                                  macros.requestSwitch(MacrosTabModel::PendingSwitch::newMacro());
                                  macros.editor()->setName("Draft");
                                  macros.editor()->insert({MacroStep::wait(250)});
                              }};
const QuitHolder unsavedChain{SettingsTab::plugins, &AppPaths::chains, "\"Lead Vocals\"", [](SettingsModel& model) {
                                  model.pluginsTab().setEditor(std::make_shared<ChainEditorModel>());
                                  model.pluginsTab().editor()->setName("Lead Vocals");
                                  model.pluginsTab().editor()->add("A");
                              }};
const QuitHolder unsavedQuickAction{
    SettingsTab::quickActions, &AppPaths::settings, "/p reverb", [](SettingsModel& model) {
        QuickActionsTabModel& quick = model.quickActionsTab();
        quick.setEditor(std::make_shared<QuickActionEditorModel>());
        quick.editor()->setHotkey(
            KeyCombo{.keyCode = 96, .modifiers = KeyModifiers::command() | KeyModifiers::control()});
        quick.editor()->setText("/p reverb");
    }};

// The user's answer where the holder asks: the Macros tab's dialog, or the
// Save or Cancel of the editor sheet shown again.
enum class QuitAnswer { save, discard, cancel };
void answerQuitHolder(SettingsWindowController& settings, const QuitHolder& holder, QuitAnswer answer) {
    QWidget* window = settings.window();
    ASSERT_NE(window, nullptr);
    QPushButton* button = nullptr;
    if (holder.tab == SettingsTab::macros) {
        const auto dialogs = window->findChildren<QMessageBox*>();
        ASSERT_EQ(dialogs.size(), 1u) << "one question, however many Quits";
        const auto role = answer == QuitAnswer::save      ? QMessageBox::AcceptRole
                          : answer == QuitAnswer::discard ? QMessageBox::DestructiveRole
                                                          : QMessageBox::RejectRole;
        ASSERT_TRUE(settingskit::answer(*dialogs.front(), role));
        test::settleEvents();
        return;
    }
    ASSERT_TRUE(window->findChildren<QMessageBox*>().empty()) << "a sheet asks no question";
    if (holder.tab == SettingsTab::plugins) {
        auto* tab = window->findChild<PluginsTab*>();
        ASSERT_TRUE(tab && tab->chainEditorView() && tab->chainEditorSheet()->isVisible());
        button = answer == QuitAnswer::save ? &tab->chainEditorView()->saveButton()
                                            : &tab->chainEditorView()->cancelButton();
    } else {
        auto* tab = window->findChild<QuickActionsTab*>();
        ASSERT_TRUE(tab && tab->sheet() && tab->sheet()->isVisible());
        button = answer == QuitAnswer::save ? &tab->sheet()->view().saveButton() : &tab->sheet()->view().cancelButton();
    }
    button->click();
    test::settleEvents();
}

// The app's quit path over unsaved work, wired as the app wires it: a Quit
// the user picks asks the settings window first, twice asked still one
// question, and the answer decides. Save stores the work in its document,
// then the engine stops and the app is told to end; the Macros tab's
// Discard ends it without the macro; Cancel, or a Save the disk refuses
// (its failure shown), keeps the engine running and the window open. An
// edited chain or quick action holds the quit in its sheet before the
// Macros tab asks, and each Save carries the same quit on.
TEST(AppCoreTest, AUserQuitOverUnsavedWorkGoesAsTheAnswersSay) {
    struct Case {
        const char* name;
        std::vector<const QuitHolder*> holders;  // in the order they ask
        QuitAnswer answer;
        bool diskRefuses;
        bool quits;
    } cases[] = {
        {"macro, Save", {&unsavedMacro}, QuitAnswer::save, false, true},
        {"macro, Discard Changes", {&unsavedMacro}, QuitAnswer::discard, false, true},
        {"macro, Cancel", {&unsavedMacro}, QuitAnswer::cancel, false, false},
        {"macro, Save refused by the disk", {&unsavedMacro}, QuitAnswer::save, true, false},
        {"chain sheet, Save", {&unsavedChain}, QuitAnswer::save, false, true},
        {"chain sheet, Cancel", {&unsavedChain}, QuitAnswer::cancel, false, false},
        {"chain sheet, Save refused by the disk", {&unsavedChain}, QuitAnswer::save, true, false},
        {"quick-action sheet, Save", {&unsavedQuickAction}, QuitAnswer::save, false, true},
        {"quick-action sheet, Cancel", {&unsavedQuickAction}, QuitAnswer::cancel, false, false},
        {"quick-action sheet, Save refused by the disk", {&unsavedQuickAction}, QuitAnswer::save, true, false},
        {"chain sheet, quick-action sheet and macro, Save in each",
         {&unsavedChain, &unsavedQuickAction, &unsavedMacro},
         QuitAnswer::save,
         false,
         true},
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

        settings.show("general");
        test::settleEvents();
        for (const QuitHolder* holder : c.holders) holder->leaveUnsaved(*settings.model());
        test::settleEvents();

        userQuit();
        test::settleEvents();
        userQuit();
        test::settleEvents();
        EXPECT_EQ(terminations, 0);
        EXPECT_TRUE(core.engine().isStarted());

        const QuitHolder& last = *c.holders.back();
        for (const QuitHolder* holder : c.holders) {
            ASSERT_NE(settings.model(), nullptr);
            EXPECT_EQ(settings.model()->selectedTab(), holder->tab) << "each holder asks in turn";
            // A folder where the file goes: its replacement cannot land.
            if (c.diskRefuses) {
                std::filesystem::remove((paths.*holder->document)());
                std::filesystem::create_directories((paths.*holder->document)() / "in-the-way");
            }
            answerQuitHolder(settings, *holder, c.answer);
            if (holder != &last) {
                EXPECT_EQ(terminations, 0);
            }
        }

        EXPECT_EQ(terminations, c.quits ? 1 : 0);
        EXPECT_EQ(core.engine().isStarted(), !c.quits);
        EXPECT_EQ(settings.window() == nullptr, c.quits);
        for (const QuitHolder* holder : c.holders) {
            const auto document = (paths.*holder->document)();
            const std::string stored =
                std::filesystem::is_regular_file(document) ? test::readFile(document) : std::string();
            EXPECT_EQ(stored.find(holder->stored) != std::string::npos, c.answer == QuitAnswer::save && !c.diskRefuses)
                << stored;
        }
        if (!c.quits) {
            ASSERT_NE(settings.model(), nullptr);
            // Cancel drops a sheet's edits; the Macros tab keeps its work.
            EXPECT_EQ(settings.model()->existingTabModel(last.tab)->hasUnsavedWork(),
                      c.diskRefuses || last.tab == SettingsTab::macros)
                << "what the answer left";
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
    // scripts/demo-home makes the demo's home in its folder's "home".
    const std::string socketInDemo = "/home" + std::string(test::devSocketInHome);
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
