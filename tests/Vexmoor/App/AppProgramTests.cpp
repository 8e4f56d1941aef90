// The built program on a private X server against a demo home: it serves
// the tool, opens setup only on a clean home, keeps a second launch short
// and takes SIGTERM the ordered way out.

#include "PaletteCore/CLI/CLIProtocol.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteServices/IPC/CLIClient.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"
#include "support/XvfbServer.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;

// The demo home's variables, read from its env file ("export NAME='value'").
std::vector<std::pair<std::string, std::string>> appProgramDemoEnv(const std::filesystem::path& demo) {
    std::vector<std::pair<std::string, std::string>> vars;
    std::ifstream env(demo / "env");
    for (std::string line; std::getline(env, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        vars.emplace_back(line.substr(7, equals - 7), line.substr(equals + 2, line.size() - equals - 3));
    }
    return vars;
}

std::string appProgramFileText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts the program with the demo's home on `display`, its output in `log`.
std::unique_ptr<test::ChildProcess> appProgramLaunch(const std::filesystem::path& demo, const std::string& display,
                                                     const std::filesystem::path& log) {
    const auto vars = appProgramDemoEnv(demo);
    return std::make_unique<test::ChildProcess>([vars, display, log] {
        for (const auto& [name, value] : vars) ::setenv(name.c_str(), value.c_str(), 1);
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execl(VEXMOOR_APP_PATH, VEXMOOR_APP_PATH, static_cast<char*>(nullptr));
        return 127;
    });
}

// Whether a viewable top-level window of that title is on the screen.
bool appProgramShowsWindow(const std::string& display, const std::string& title) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) return false;
    bool found = false;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(x, children[i], &attributes) || attributes.map_state != IsViewable) continue;
            char* name = nullptr;
            if (XFetchName(x, children[i], &name) && name) {
                found = title == name && attributes.width > 100;
                XFree(name);
            }
        }
        if (children) XFree(children);
    }
    XCloseDisplay(x);
    return found;
}

template <typename Condition>
bool appProgramWaitFor(Condition condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

std::optional<int> appProgramWaitExit(test::ChildProcess& child, std::chrono::milliseconds limit) {
    std::optional<int> status;
    appProgramWaitFor([&] { return (status = child.tryWait()).has_value(); }, limit);
    return status;
}

// Makes a demo home in `demo` with the demo script (without the MIDI Remote
// script when `fresh`); the path of the app's control socket in it, or
// none when the script failed.
std::optional<std::filesystem::path> appProgramMakeDemo(const std::filesystem::path& demo, bool fresh) {
    const std::string makeHome = std::string("'") + VEXMOOR_SOURCE_DIR + "/scripts/demo-home' " +
                                 (fresh ? "--fresh " : "") + "--tool '" VEXMOOR_TOOL_PATH "' '" + demo.string() +
                                 "' >/dev/null 2>&1";
    if (std::system(makeHome.c_str()) != 0) return std::nullopt;
    for (const auto& [name, value] : appProgramDemoEnv(demo))
        if (name == "XDG_DATA_HOME") return std::filesystem::path(value) / "VexmoorDev" / "palette.sock";
    return std::nullopt;
}

bool appProgramAnswers(const std::filesystem::path& socket) {
    try {
        CLIClient client(socket.string(), 2s);
        return client.call(CLIRequest{.id = 1, .cmd = "status"}, 5s).isOK();
    } catch (...) {
        return false;
    }
}

// Launches a second copy and expects it gone, with status 0, within the
// hand-over's 4 s.
void appProgramExpectQuickHandOver(const std::filesystem::path& demo, const std::string& display) {
    const auto log = demo / "second.log";
    const auto started = std::chrono::steady_clock::now();
    auto second = appProgramLaunch(demo, display, log);
    const auto exit = appProgramWaitExit(*second, 4s);
    ASSERT_TRUE(exit) << "the second launch still runs after 4 s\n" << appProgramFileText(log);
    EXPECT_EQ(*exit, 0) << appProgramFileText(log);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
}

// SIGTERM ends the app the ordered way: status 0, the socket file gone,
// "stopped" logged. The log goes with every failure: a sanitizer's report
// is in it.
void appProgramExpectOrderedStop(test::ChildProcess& app, const std::filesystem::path& socket,
                                 const std::filesystem::path& log) {
    app.kill(SIGTERM);
    const auto exit = appProgramWaitExit(app, 15s);
    ASSERT_TRUE(exit) << "SIGTERM did not end the app\n" << appProgramFileText(log);
    EXPECT_EQ(*exit, 0) << appProgramFileText(log);
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket file is removed at shutdown";
    const auto text = appProgramFileText(log);
    EXPECT_NE(text.find("Vexmoor: stopped"), std::string::npos) << text;
}

bool appProgramOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0) return true;
    return false;
}

// Whether a tray host owns the screen's system-tray selection.
bool appProgramHasTrayHost(const std::string& display) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) return false;
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
    const bool owned = XGetSelectionOwner(x, XInternAtom(x, selection.c_str(), False)) != None;
    XCloseDisplay(x);
    return owned;
}

struct AppProgramCase {
    const char* name;
    bool fresh;
    bool opensSetup;
};

TEST(E2EAppProgram, StartsServesHandsOverAndStopsInOrder) {
    std::string why;
    auto server = test::XvfbServer::start(why);
    if (!server) GTEST_SKIP() << "no private X server: " << why;

    const AppProgramCase cases[] = {
        {"installed script", false, false},
        {"clean home", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        const auto demo = home.home() / "demo";
        const auto socket = appProgramMakeDemo(demo, c.fresh);
        ASSERT_TRUE(socket);
        const auto log = demo / "app.log";

        auto first = appProgramLaunch(demo, server->displayName(), log);
        ASSERT_TRUE(appProgramWaitFor([&] { return appProgramAnswers(*socket); }, 20s)) << appProgramFileText(log);
        EXPECT_EQ(appProgramWaitFor([&] { return appProgramShowsWindow(server->displayName(), "Set up Vexmoor"); },
                                    c.opensSetup ? 10s : 1s),
                  c.opensSetup);

        if (!c.fresh) {
            // A second launch hands over and leaves the first serving.
            appProgramExpectQuickHandOver(demo, server->displayName());
            // No tray host runs here, so the first shows its settings window,
            // the way in that the missing tray menu would have given.
            EXPECT_TRUE(
                appProgramWaitFor([&] { return appProgramShowsWindow(server->displayName(), "Vexmoor Settings"); }, 5s))
                << "the first shows its settings window";
            EXPECT_TRUE(appProgramAnswers(*socket));
        }

        appProgramExpectOrderedStop(*first, *socket, log);
    }
}

// With a tray host the tray menu is the way to settings, so a second launch
// asks the first for its palette.
TEST(E2EAppProgram, SecondLaunchWithATrayHostShowsThePalette) {
    if (!appProgramOnPath("trayer"))
        GTEST_SKIP() << "no tray host: trayer is not installed (scripts/bootstrap installs it)";
    std::string why;
    auto server = test::XvfbServer::start(why);
    if (!server) GTEST_SKIP() << "no private X server: " << why;
    const std::string display = server->displayName();
    test::ChildProcess tray([display] {
        ::setenv("DISPLAY", display.c_str(), 1);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        ::execlp("trayer", "trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "28",
                 static_cast<char*>(nullptr));
        return 127;
    });
    if (!appProgramWaitFor([&] { return appProgramHasTrayHost(display); }, 10s))
        GTEST_SKIP() << "no tray host: trayer did not take the system tray on the private X server";

    test::TempHome home;
    const auto demo = home.home() / "demo";
    const auto socket = appProgramMakeDemo(demo, false);
    ASSERT_TRUE(socket);
    const auto log = demo / "app.log";
    auto first = appProgramLaunch(demo, display, log);
    ASSERT_TRUE(appProgramWaitFor([&] { return appProgramAnswers(*socket); }, 20s)) << appProgramFileText(log);
    ASSERT_FALSE(appProgramShowsWindow(display, "Vexmoor")) << "the palette is closed until asked for";

    appProgramExpectQuickHandOver(demo, display);
    EXPECT_TRUE(appProgramWaitFor([&] { return appProgramShowsWindow(display, "Vexmoor"); }, 5s))
        << "the first shows its palette\n"
        << appProgramFileText(log);
    EXPECT_FALSE(appProgramShowsWindow(display, "Vexmoor Settings"));
    EXPECT_TRUE(appProgramAnswers(*socket));

    appProgramExpectOrderedStop(*first, *socket, log);
}

}  // namespace
}  // namespace vexmoor
