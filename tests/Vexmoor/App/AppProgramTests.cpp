// The built program on a private X server against a demo home: it serves
// the tool, opens setup only on a clean home, keeps a second launch short,
// takes SIGTERM the ordered way out, and runs the demo's road from the hot
// key to the simulated Cubase and through the tray menu.

#include "PaletteCore/CLI/CLIProtocol.hpp"
#include "PaletteCore/Persistence/AppDefaults.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteCore/Persistence/DocumentStore.hpp"
#include "PaletteCore/Persistence/FileLock.hpp"
#include "PaletteCore/Persistence/UserDocuments.hpp"
#include "PaletteCore/Support/FileDescriptor.hpp"
#include "PaletteServices/IPC/CLIClient.hpp"
#include "Vexmoor/Settings/WindowFrame.hpp"
#include "Vexmoor/Settings/widgets/SettingsWindowController.hpp"
#include "support/HostSimulator.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"
#include "support/ToolRunner.hpp"
#include "support/XvfbServer.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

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

// The settings window's frame as the app stored it in the demo's defaults.
std::optional<WindowFrame> appProgramSettingsFrame(const std::filesystem::path& demo) {
    for (const auto& [name, value] : appProgramDemoEnv(demo))
        if (name == "XDG_CONFIG_HOME")
            return WindowFrame::read(JSONFileDefaults(std::filesystem::path(value) / "VexmoorDev" / "defaults.json"),
                                     SettingsWindowController::frameName);
    return std::nullopt;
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

// Starts trayer on `display` and waits until it owns the system tray;
// nothing, with the reason in `why`, when it is not installed or did not.
std::unique_ptr<test::ChildProcess> appProgramStartTrayHost(const std::string& display, std::string& why) {
    if (!test::XvfbServer::installed("trayer")) {
        why = "no tray host: trayer is not installed (scripts/bootstrap installs it)";
        return nullptr;
    }
    auto tray = std::make_unique<test::ChildProcess>([display] {
        ::setenv("DISPLAY", display.c_str(), 1);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        ::execlp("trayer", "trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "28",
                 static_cast<char*>(nullptr));
        return 127;
    });
    if (!appProgramWaitFor([&] { return appProgramHasTrayHost(display); }, 10s)) {
        why = "no tray host: trayer did not take the system tray on the private X server";
        return nullptr;
    }
    return tray;
}

// Windows come and go while the test looks at them: a request about one
// already gone fails harmlessly instead of ending the test program.
class AppProgramIgnoreXErrors {
public:
    AppProgramIgnoreXErrors() : previous_(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
    ~AppProgramIgnoreXErrors() { XSetErrorHandler(previous_); }
    AppProgramIgnoreXErrors(const AppProgramIgnoreXErrors&) = delete;
    AppProgramIgnoreXErrors& operator=(const AppProgramIgnoreXErrors&) = delete;

private:
    XErrorHandler previous_;
};

// A viewable window of the app (its X class is "Vexmoor"), in root
// coordinates.
struct AppProgramWindow {
    Window id = 0;
    std::string title;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const AppProgramWindow& other) const { return id == other.id; }
};

// The app's viewable windows below `parent`: its top-level windows, or
// with `nested` also those inside other clients' windows (a tray icon sits
// inside the tray host's).
void appProgramCollectWindows(Display* x, Window parent, bool nested, std::vector<AppProgramWindow>& found) {
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, parent, &root, &up, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(x, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        XClassHint hint{};
        const bool ours =
            XGetClassHint(x, children[i], &hint) && hint.res_class && std::string(hint.res_class) == "Vexmoor";
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (ours) {
            AppProgramWindow window{.id = children[i], .width = attributes.width, .height = attributes.height};
            Window child = 0;
            XTranslateCoordinates(x, children[i], root, 0, 0, &window.x, &window.y, &child);
            char* name = nullptr;
            if (XFetchName(x, children[i], &name) && name) {
                window.title = name;
                XFree(name);
            }
            found.push_back(window);
        }
        if (nested && !ours) appProgramCollectWindows(x, children[i], nested, found);
    }
    if (children) XFree(children);
}

std::vector<AppProgramWindow> appProgramWindows(Display* x, bool nested = false) {
    std::vector<AppProgramWindow> found;
    appProgramCollectWindows(x, DefaultRootWindow(x), nested, found);
    return found;
}

// Waits for a viewable top-level window of the app that is not one of
// `known`.
std::optional<AppProgramWindow> appProgramWaitForNewWindow(Display* x, const std::vector<AppProgramWindow>& known,
                                                           std::chrono::milliseconds limit) {
    std::optional<AppProgramWindow> appeared;
    appProgramWaitFor(
        [&] {
            for (const auto& window : appProgramWindows(x))
                if (std::find(known.begin(), known.end(), window) == known.end()) appeared = window;
            return appeared.has_value();
        },
        limit);
    return appeared;
}

bool appProgramIsViewable(Display* x, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable;
}

// Whether the keyboard focus is on `window` or inside it.
bool appProgramHasFocus(Display* x, Window window) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    while (focus != 0 && focus != PointerRoot) {
        if (focus == window) return true;
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(x, focus, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (parent == root) return false;
        focus = parent;
    }
    return false;
}

// The app's viewable top-level window of that title, once it has the
// keyboard focus.
std::optional<AppProgramWindow> appProgramWaitForFocusedWindow(Display* x, const std::string& title,
                                                               std::chrono::milliseconds limit) {
    std::optional<AppProgramWindow> found;
    appProgramWaitFor(
        [&] {
            found.reset();
            for (const auto& window : appProgramWindows(x))
                if (window.title == title) found = window;
            return found && appProgramHasFocus(x, found->id);
        },
        limit);
    if (found && !appProgramHasFocus(x, found->id)) return std::nullopt;
    return found;
}

// The demo's data folder: where its documents are.
std::filesystem::path appProgramDataFolder(const std::filesystem::path& socket) { return socket.parent_path(); }

// A stored macro of one step, "Vocal prep", in the demo's data folder, for
// the settings window to edit.
void appProgramStoreMacro(const std::filesystem::path& socket) {
    DocumentStore<MacrosDocument> store(appProgramDataFolder(socket) / "macros.json");
    store.document().macros = {UserMacro{.id = UUID::random(), .name = "Vocal prep", .steps = {MacroStep::wait(250)}}};
    store.save();
}

// The names of the macros stored in the demo's data folder, in order.
std::vector<std::string> appProgramStoredMacros(const std::filesystem::path& socket) {
    const DocumentStore<MacrosDocument> store(appProgramDataFolder(socket) / "macros.json");
    std::vector<std::string> names;
    for (const UserMacro& macro : store.document().macros) names.push_back(macro.name);
    return names;
}

// Renames the stored macro to "draft" without saving, by keyboard, in the
// settings window just opened: the sidebar has the focus and Macros is its
// fifth row; the macro list follows, where Down opens its one macro, then
// the +, duplicate and delete buttons, then the macro's name, which the
// focus selects whole.
void appProgramTypeUnsavedMacro(test::TestDisplay& user) {
    const auto key = [&user](KeySym symbol) { return static_cast<unsigned>(XKeysymToKeycode(user.get(), symbol)); };
    for (const KeySym k : {XK_Down, XK_Down, XK_Down, XK_Down}) user.tap(key(k));
    // Each step's widgets are made on the app's loop before the next one.
    std::this_thread::sleep_for(300ms);
    for (const KeySym k : {XK_Tab, XK_Down}) user.tap(key(k));
    std::this_thread::sleep_for(300ms);
    for (const KeySym k : {XK_Tab, XK_Tab, XK_Tab, XK_Tab}) user.tap(key(k));
    std::this_thread::sleep_for(300ms);
    for (const KeySym k : {XK_d, XK_r, XK_a, XK_f, XK_t}) user.tap(key(k));
    std::this_thread::sleep_for(300ms);
}

// A Quit picked by `pickQuit` over unsaved work asks first: the
// unsaved-changes dialog opens with the focus and the app runs on. The
// dialog, or none.
std::optional<AppProgramWindow> appProgramQuitAsks(Display* x, test::ChildProcess& app,
                                                   const std::filesystem::path& log,
                                                   const std::function<void()>& pickQuit) {
    const auto open = appProgramWindows(x);
    pickQuit();
    auto dialog = appProgramWaitForNewWindow(x, open, 5s);
    EXPECT_TRUE(dialog) << "no unsaved-changes dialog";
    if (dialog && !appProgramWaitFor([&] { return appProgramHasFocus(x, dialog->id); }, 5s)) {
        ADD_FAILURE() << "the dialog has no focus";
        dialog.reset();
    }
    EXPECT_FALSE(app.tryWait()) << "the app quit over unsaved work\n" << appProgramFileText(log);
    return dialog;
}

// How many pixels of the window show the success toast's green check
// mark: green well above red and blue.
int appProgramGreenPixels(Display* x, const AppProgramWindow& window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x, window.id, &attributes)) return 0;
    XImage* image = XGetImage(x, window.id, 0, 0, static_cast<unsigned>(window.width),
                              static_cast<unsigned>(window.height), AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0) ++shift;
        return static_cast<int>(((pixel & mask) >> shift) * 255 / (mask >> shift));
    };
    int green = 0;
    for (int row = 0; row < window.height; ++row) {
        for (int column = 0; column < window.width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            const int r = channel(pixel, attributes.visual->red_mask);
            const int g = channel(pixel, attributes.visual->green_mask);
            const int b = channel(pixel, attributes.visual->blue_mask);
            if (g > 120 && g > r + 60 && g > b + 60) ++green;
        }
    }
    XDestroyImage(image);
    return green;
}

// The status JSON's "connection" once the app answers.
std::string appProgramConnection(const std::filesystem::path& socket) {
    try {
        CLIClient client(socket.string(), 2s);
        const auto response = client.call(CLIRequest{.id = 1, .cmd = "status"}, 5s);
        const JSONValue* result = response.result();
        const JSONValue* connection = result ? (*result)["connection"] : nullptr;
        return connection ? connection->stringValue().value_or("") : "";
    } catch (...) {
        return "";
    }
}

// The lines of what the simulated Cubase ran.
std::vector<std::string> appProgramHostRan(const std::filesystem::path& hostLog) {
    std::vector<std::string> ran;
    std::stringstream lines(appProgramFileText(hostLog));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Cubase ran: ", 0) == 0) ran.push_back(line);
    return ran;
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
        if (!c.fresh) appProgramStoreMacro(*socket);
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
            test::TestDisplay user(server->displayName());
            const AppProgramIgnoreXErrors ignoreGoneWindows;
            EXPECT_TRUE(appProgramWaitForFocusedWindow(user.get(), "Vexmoor Settings", 5s))
                << "the first shows its settings window";
            EXPECT_TRUE(appProgramAnswers(*socket));
            // Unsaved work, even with its dialog up after Ctrl+Q, cannot
            // hold up a quit that cannot ask.
            appProgramTypeUnsavedMacro(user);
            const auto open = appProgramWindows(user.get());
            user.tap(XKeysymToKeycode(user.get(), XK_q), {XKeysymToKeycode(user.get(), XK_Control_L)});
            EXPECT_TRUE(appProgramWaitForNewWindow(user.get(), open, 5s)) << "Ctrl+Q asked nothing";
        }

        appProgramExpectOrderedStop(*first, *socket, log);
        if (!c.fresh) {
            // and the open settings window keeps its frame; the edit nobody
            // answered for is not stored.
            const auto frame = appProgramSettingsFrame(demo);
            ASSERT_TRUE(frame) << "no settings frame stored at SIGTERM";
            EXPECT_EQ(frame->width, 860);
            EXPECT_EQ(appProgramStoredMacros(*socket), std::vector<std::string>{"Vocal prep"});
        }
    }
}

// The window's own Quit (Ctrl+Q) over an unsaved macro, answered Discard
// Changes: the edit is dropped and the app ends in order. No tray host is
// needed: a second launch shows the settings window.
TEST(E2EAppProgram, AQuitThatAskedEndsAfterDiscardChanges) {
    std::string why;
    auto server = test::XvfbServer::start(why);
    if (!server) GTEST_SKIP() << "no private X server: " << why;
    test::TempHome home;
    const auto demo = home.home() / "demo";
    const auto socket = appProgramMakeDemo(demo, false);
    ASSERT_TRUE(socket);
    appProgramStoreMacro(*socket);
    const auto log = demo / "app.log";
    auto app = appProgramLaunch(demo, server->displayName(), log);
    ASSERT_TRUE(appProgramWaitFor([&] { return appProgramAnswers(*socket); }, 20s)) << appProgramFileText(log);
    appProgramExpectQuickHandOver(demo, server->displayName());
    test::TestDisplay user(server->displayName());
    const AppProgramIgnoreXErrors ignoreGoneWindows;
    Display* x = user.get();
    const auto key = [x](KeySym symbol) { return static_cast<unsigned>(XKeysymToKeycode(x, symbol)); };
    ASSERT_TRUE(appProgramWaitForFocusedWindow(x, "Vexmoor Settings", 5s)) << "the settings window shows";
    appProgramTypeUnsavedMacro(user);

    const auto dialog = appProgramQuitAsks(x, *app, log, [&] { user.tap(key(XK_q), {key(XK_Control_L)}); });
    ASSERT_TRUE(dialog) << "Ctrl+Q asked nothing";
    user.tap(key(XK_Tab));
    user.tap(key(XK_space));  // Discard Changes
    const auto exit = appProgramWaitExit(*app, 15s);
    ASSERT_TRUE(exit) << "Discard Changes did not carry the quit on\n" << appProgramFileText(log);
    EXPECT_EQ(*exit, 0) << appProgramFileText(log);
    EXPECT_EQ(appProgramStoredMacros(*socket), std::vector<std::string>{"Vocal prep"}) << "the edit is dropped";
    EXPECT_FALSE(std::filesystem::exists(*socket)) << "the socket file is removed at shutdown";
    EXPECT_NE(appProgramFileText(log).find("Vexmoor: stopped"), std::string::npos) << appProgramFileText(log);
}

// An X server that takes connections and never answers: a display the
// app waits for. Listens on the abstract socket of display `number`.
std::optional<FileDescriptor> appProgramSilentDisplay(int& number) {
    for (number = 7000 + ::getpid() % 1000; number < 8100; ++number) {
        FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
            ::listen(socket.get(), 4) == 0)
            return socket;
    }
    return std::nullopt;
}

// The instance lock comes before the display: an app that still waits for
// its X server already counts as starting, and `vexmoor status` waits for
// its socket instead of saying at once that it is not running.
TEST(E2EAppProgram, HoldsItsInstanceLockBeforeItWaitsForTheDisplay) {
    test::TempHome home;
    const auto demo = home.home() / "demo";
    const auto socket = appProgramMakeDemo(demo, true);
    ASSERT_TRUE(socket);
    int number = 0;
    const auto display = appProgramSilentDisplay(number);
    ASSERT_TRUE(display) << "no free abstract display socket";

    const auto log = demo / "app.log";
    auto app = appProgramLaunch(demo, ":" + std::to_string(number), log);
    pollfd connecting{.fd = display->get(), .events = POLLIN, .revents = 0};
    ASSERT_EQ(::poll(&connecting, 1, 20000), 1) << "the app never reached its display\n" << appProgramFileText(log);
    // Kept open: the app waits for the server's answer.
    const FileDescriptor appConnection(::accept4(display->get(), nullptr, nullptr, SOCK_CLOEXEC));

    EXPECT_FALSE(FileLock::holdExclusiveLock(AppPaths{socket->parent_path()}.instanceLock()))
        << "the lock is the app's already";
    EXPECT_FALSE(std::filesystem::exists(*socket));
    std::vector<std::pair<std::string, std::string>> environment = appProgramDemoEnv(demo);
    const auto started = std::chrono::steady_clock::now();
    test::ChildProcess tool([&] {
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        ::execl(VEXMOOR_TOOL_PATH, VEXMOOR_TOOL_PATH, "status", static_cast<char*>(nullptr));
        return 127;
    });
    EXPECT_EQ(tool.wait(), 3);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1500ms) << "the tool waited for the starting app";

    app->kill(SIGKILL);
    app->wait();
}

// A first copy that holds the instance lock and whose control socket
// never answers: the second launch gives up on it and says so, with a
// failure status, instead of leaving without a word.
TEST(E2EAppProgram, ASecondLaunchSaysSoWhenTheFirstDoesNotAnswer) {
    std::string why;
    auto server = test::XvfbServer::start(why);
    if (!server) GTEST_SKIP() << "no private X server: " << why;
    test::TempHome home;
    const auto demo = home.home() / "demo";
    const auto socket = appProgramMakeDemo(demo, true);
    ASSERT_TRUE(socket);
    const auto held = FileLock::holdExclusiveLock(AppPaths{socket->parent_path()}.instanceLock());
    ASSERT_TRUE(held);
    // Listens, and never accepts or answers: a first copy that hangs.
    FileDescriptor silent(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket->c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(silent.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent.get(), 4), 0);

    const auto log = demo / "second.log";
    auto second = appProgramLaunch(demo, server->displayName(), log);
    const auto exit = appProgramWaitExit(*second, 60s);
    ASSERT_TRUE(exit) << "the second launch waits for the silent first\n" << appProgramFileText(log);
    EXPECT_EQ(*exit, 1) << appProgramFileText(log);
    EXPECT_NE(appProgramFileText(log).find("Vexmoor: another copy holds the instance lock but does not answer on its "
                                           "control socket; this one quits"),
              std::string::npos)
        << appProgramFileText(log);
}

// One run of the built tool against the demo home: the test's environment
// with the demo's variables over it. Killed if it still runs after a minute,
// only so that a hang ends the test.
test::ToolRun appProgramRunTool(const std::filesystem::path& demo, const std::vector<std::string>& arguments) {
    const auto vars = appProgramDemoEnv(demo);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        if (std::none_of(vars.begin(), vars.end(), [&](const auto& var) { return var.first == name; }))
            environment.emplace_back(text);
    }
    for (const auto& [name, value] : vars) environment.push_back(name + "=" + value);
    return test::runProgram(VEXMOOR_TOOL_PATH, arguments, {.environment = std::move(environment), .limit = 60s});
}

// Where a folder of the demo's environment is ("XDG_CONFIG_HOME", ...).
std::filesystem::path appProgramDemoFolder(const std::filesystem::path& demo, std::string_view variable) {
    for (const auto& [name, value] : appProgramDemoEnv(demo))
        if (name == variable) return value;
    return {};
}

// A FIFO that nothing writes to, then 2 GiB of zeros (sparse: no disk
// used), at the path of each document of the data, config and cache
// folders in turn: the app starts and answers `status`, SIGTERM ends it in
// order, and offline `find` answers without reading the file whole.
// Prints the times it saw.
TEST(E2EAppProgram, AnOddFileAtAnyDocumentsPathHoldsNothingUp) {
    std::string why;
    auto server = test::XvfbServer::start(why);
    if (!server) GTEST_SKIP() << "no private X server: " << why;
    test::TempHome home;
    const auto demo = home.home() / "demo";
    const auto socket = appProgramMakeDemo(demo, false);
    ASSERT_TRUE(socket);
    const auto log = demo / "app.log";
    const std::vector<std::string> findArguments = {"find", "quant", "--json"};

    // A first run and an offline find leave every file the app and the
    // tool keep: the usage snapshot, the catalog cache, the search snapshot.
    {
        auto app = appProgramLaunch(demo, server->displayName(), log);
        ASSERT_TRUE(appProgramWaitFor([&] { return appProgramAnswers(*socket); }, 30s)) << appProgramFileText(log);
        app->kill(SIGTERM);
        ASSERT_TRUE(appProgramWaitExit(*app, 30s)) << appProgramFileText(log);
        const auto find = appProgramRunTool(demo, findArguments);
        ASSERT_EQ(find.status, 0) << find.out << find.err;
    }

    const std::filesystem::path data = socket->parent_path();
    struct Target {
        std::filesystem::path path;
        int findStatus = 0;  // what offline find answers with it in place
    };
    std::vector<Target> targets;
    for (const char* name : {"settings.json", "library.json", "macros.json", "chains.json", "usage-events.jsonl",
                             "usage.json", "engine-state.json", "instance.lock", "registry.lock"})
        targets.push_back({data / name});
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("registry-") || name.starts_with("menumap-")) targets.push_back({entry.path()});
        // The only catalog cache: offline find has nothing to search.
        if (name.starts_with("catalog-cache-")) targets.push_back({entry.path(), 3});
    }
    for (const auto& entry : std::filesystem::directory_iterator(data / "manifests")) targets.push_back({entry.path()});
    targets.push_back({appProgramDemoFolder(demo, "XDG_CONFIG_HOME") / "VexmoorDev" / "defaults.json"});
    const auto snapshot = appProgramDemoFolder(demo, "XDG_CACHE_HOME") / "VexmoorDev" / "offline-search.snapshot";
    ASSERT_TRUE(std::filesystem::exists(snapshot)) << "offline find kept no snapshot";
    targets.push_back({snapshot});

    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    } kinds[] = {
        {"FIFO", [](const std::filesystem::path& p) { test::makeFifo(p); }},
        {"2 GiB", [](const std::filesystem::path& p) { test::writeSparseFile(p, "{", std::uint64_t{2} << 30); }},
    };
    std::string timings;
    for (const auto& target : targets) {
        const auto backup = demo / "original";
        std::filesystem::remove(backup);
        const bool existed = std::filesystem::exists(target.path);
        if (existed) std::filesystem::copy_file(target.path, backup);
        const auto putInPlace = [&](const auto& kind) {
            std::filesystem::create_directories(target.path.parent_path());
            std::filesystem::remove(target.path);
            kind.make(target.path);
        };
        for (const auto& kind : kinds) {
            const std::string name = target.path.filename().string() + " as " + kind.name;
            SCOPED_TRACE(name);
            std::filesystem::remove(log);
            putInPlace(kind);

            auto app = appProgramLaunch(demo, server->displayName(), log);
            const bool answers = appProgramWaitFor([&] { return appProgramAnswers(*socket); }, 30s);
            if (!answers) app->kill(SIGKILL);
            ASSERT_TRUE(answers) << "status got no answer\n" << appProgramFileText(log);
            const auto signalled = std::chrono::steady_clock::now();
            app->kill(SIGTERM);
            const auto exit = appProgramWaitExit(*app, 30s);
            const auto stopTook =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
            if (!exit) app->kill(SIGKILL);
            ASSERT_TRUE(exit) << "SIGTERM did not end the app\n" << appProgramFileText(log);
            EXPECT_EQ(*exit, 0) << appProgramFileText(log);
            EXPECT_NE(appProgramFileText(log).find("Vexmoor: stopped"), std::string::npos) << appProgramFileText(log);

            // The app may have replaced what it keeps for itself (a cache);
            // the tool meets the odd file all the same.
            putInPlace(kind);
            const auto find = appProgramRunTool(demo, findArguments);
            ASSERT_FALSE(find.killed) << "offline find did not answer";
            EXPECT_EQ(find.status, target.findStatus) << find.out << find.err;
            EXPECT_LT(find.maxResidentKilobytes, 256 * 1024) << "offline find read the file";

            timings += "  " + name + ": SIGTERM " + std::to_string(stopTook.count()) + " ms, offline find " +
                       std::to_string(find.took.count()) + " ms\n";
        }
        std::filesystem::remove(target.path);
        if (existed) std::filesystem::copy_file(backup, target.path);
    }
    std::printf("odd files at the documents' paths:\n%s", timings.c_str());
}

// With a tray host the tray menu is the way to settings, so a second launch
// asks the first for its palette.
TEST(E2EAppProgram, SecondLaunchWithATrayHostShowsThePalette) {
    std::string why;
    auto server = test::XvfbServer::start(why);
    if (!server) GTEST_SKIP() << "no private X server: " << why;
    const std::string display = server->displayName();
    const auto tray = appProgramStartTrayHost(display, why);
    if (!tray) GTEST_SKIP() << why;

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

// The demo's road through the real program, with a simulated Cubase 15:
// the hot key opens the palette, "quant" and Return make Cubase run
// Quantize and a success toast shows. With a tray host, a click on the icon
// opens its menu; walked by keyboard, its first entry opens the palette, the
// third from the end the settings window and the last quits. Over an
// unsaved macro in the settings window both Quits (the window's Ctrl+Q and
// the tray's) ask first: Cancel keeps the app running with the window open;
// Save stores the macro and the app ends in order, keeping the settings
// window's frame. (The menu's texts are not readable from outside the app.)
TEST(E2EAppProgram, TheHotKeyRunsQuantizeAndTheTrayMenuLeadsOn) {
    const auto node = test::nodeExecutable();
    if (!node) GTEST_SKIP() << "node.js is not on PATH: the demo host runs in node";
    std::string why;
    auto server = test::XvfbServer::start(why);
    if (!server) GTEST_SKIP() << "no private X server: " << why;
    const std::string display = server->displayName();
    // The tray host comes first: the app looks for a tray when it starts.
    std::string noTray;
    const auto tray = appProgramStartTrayHost(display, noTray);

    test::TempHome home;
    const auto demo = home.home() / "demo";
    const auto socket = appProgramMakeDemo(demo, false);
    ASSERT_TRUE(socket);
    appProgramStoreMacro(*socket);
    const auto hostLog = demo / "host.log";
    const auto vars = appProgramDemoEnv(demo);
    test::ChildProcess host([&] {
        for (const auto& [name, value] : vars) ::setenv(name.c_str(), value.c_str(), 1);
        const int out = ::open(hostLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        const std::string script = std::string(VEXMOOR_SOURCE_DIR) + "/tools/host-sim/demo-host.js";
        ::execl(node->c_str(), node->c_str(), script.c_str(), "--scenario", (demo / "scenario.json").c_str(),
                static_cast<char*>(nullptr));
        return 127;
    });
    const auto log = demo / "app.log";
    auto app = appProgramLaunch(demo, display, log);
    ASSERT_TRUE(appProgramWaitFor([&] { return appProgramConnection(*socket) == "connected"; }, 30s))
        << "the simulated Cubase did not connect\n"
        << appProgramFileText(hostLog) << appProgramFileText(log);

    test::TestDisplay user(display);
    const AppProgramIgnoreXErrors ignoreGoneWindows;
    Display* x = user.get();
    const auto key = [x](KeySym symbol) { return static_cast<unsigned>(XKeysymToKeycode(x, symbol)); };
    ASSERT_TRUE(appProgramWindows(x).empty()) << "no window is open before the hot key";

    // Ctrl+Shift+Super+P, the development build's hot key.
    user.tap(key(XK_p), {key(XK_Control_L), key(XK_Shift_L), key(XK_Super_L)});
    const auto palette = appProgramWaitForNewWindow(x, {}, 5s);
    ASSERT_TRUE(palette) << "the hot key did not open the palette\n" << appProgramFileText(log);
    EXPECT_EQ(palette->title, "Vexmoor");
    ASSERT_TRUE(appProgramWaitFor([&] { return appProgramHasFocus(x, palette->id); }, 5s))
        << "the palette did not take the keyboard";
    for (const KeySym letter : {XK_q, XK_u, XK_a, XK_n, XK_t}) user.tap(key(letter));
    // The results follow each key on the app's own loop; Return comes after.
    std::this_thread::sleep_for(300ms);
    user.tap(key(XK_Return));

    EXPECT_TRUE(appProgramWaitFor([&] { return !appProgramHostRan(hostLog).empty(); }, 10s));
    EXPECT_EQ(appProgramHostRan(hostLog), std::vector<std::string>{"Cubase ran: Quantize Category › Quantize"})
        << appProgramFileText(hostLog);
    std::optional<AppProgramWindow> toast;
    EXPECT_TRUE(appProgramWaitFor(
        [&] {
            toast = appProgramWaitForNewWindow(x, {*palette}, 0ms);
            return toast && appProgramGreenPixels(x, *toast) >= 20;
        },
        5s))
        << "no success toast: "
        << (toast ? "a window without the green check mark, " + std::to_string(toast->width) + "x" +
                        std::to_string(toast->height)
                  : std::string("no new window"));
    EXPECT_FALSE(appProgramIsViewable(x, palette->id)) << "the palette closes when it runs an item";

    if (!tray) {
        appProgramExpectOrderedStop(*app, *socket, log);
        GTEST_SKIP() << "the tray menu's half: " << noTray;
    }
    std::optional<AppProgramWindow> icon;
    ASSERT_TRUE(appProgramWaitFor(
        [&] {
            for (const auto& window : appProgramWindows(x, true))
                if (window.width <= 48 && window.height <= 48) icon = window;
            return icon.has_value();
        },
        5s))
        << "no tray icon inside the tray host";
    // Clicks the icon and waits for the menu, a window of the app's that
    // was not open before; then walks it with the keyboard.
    const auto useTrayMenu = [&](const std::vector<KeySym>& keys) {
        auto open = appProgramWindows(x);
        // Two clicks within the double-click time make a double click,
        // which opens no menu.
        std::this_thread::sleep_for(500ms);
        user.click(icon->x + icon->width / 2, icon->y + icon->height / 2);
        const auto menu = appProgramWaitForNewWindow(x, open, 5s);
        if (!menu) return false;
        // The menu grabs the keyboard as it maps.
        std::this_thread::sleep_for(150ms);
        for (const KeySym k : keys) user.tap(key(k));
        return appProgramWaitFor([&] { return !appProgramIsViewable(x, menu->id); }, 5s);
    };

    // The first entry opens the palette.
    ASSERT_TRUE(useTrayMenu({XK_Down, XK_Return})) << "a click on the tray icon opens its menu";
    EXPECT_TRUE(appProgramWaitFor([&] { return appProgramIsViewable(x, palette->id); }, 5s))
        << "Open Palette opened no palette";
    ASSERT_TRUE(appProgramWaitFor([&] { return appProgramHasFocus(x, palette->id); }, 5s));
    user.tap(key(XK_Escape));
    EXPECT_TRUE(appProgramWaitFor([&] { return !appProgramIsViewable(x, palette->id); }, 5s));

    // Third from the end: Settings…
    ASSERT_TRUE(useTrayMenu({XK_Up, XK_Up, XK_Up, XK_Return}));
    const auto settings = appProgramWaitForFocusedWindow(x, "Vexmoor Settings", 5s);
    ASSERT_TRUE(settings) << "Settings… opened no settings window";
    appProgramTypeUnsavedMacro(user);

    // Each Quit the user can pick asks first.
    const auto appMenuDialog = appProgramQuitAsks(x, *app, log, [&] { user.tap(key(XK_q), {key(XK_Control_L)}); });
    ASSERT_TRUE(appMenuDialog) << "the app menu's Quit";
    user.tap(key(XK_Escape));  // Cancel: all stays as it was
    EXPECT_TRUE(appProgramWaitFor([&] { return !appProgramIsViewable(x, appMenuDialog->id); }, 5s));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(appProgramIsViewable(x, settings->id)) << "Cancel closed the settings window";
    ASSERT_FALSE(app->tryWait()) << "Cancel quit the app\n" << appProgramFileText(log);
    EXPECT_TRUE(appProgramAnswers(*socket));

    const auto trayDialog = appProgramQuitAsks(x, *app, log, [&] { useTrayMenu({XK_Up, XK_Return}); });
    ASSERT_TRUE(trayDialog) << "the tray menu's Quit";
    user.tap(key(XK_Return));  // Save: stored, and the quit goes on, in order
    const auto exit = appProgramWaitExit(*app, 15s);
    ASSERT_TRUE(exit) << "Save did not carry the quit on\n" << appProgramFileText(log);
    EXPECT_EQ(*exit, 0) << appProgramFileText(log);
    EXPECT_EQ(appProgramStoredMacros(*socket), std::vector<std::string>{"draft"});
    EXPECT_FALSE(std::filesystem::exists(*socket)) << "the socket file is removed at shutdown";
    EXPECT_NE(appProgramFileText(log).find("Vexmoor: stopped"), std::string::npos) << appProgramFileText(log);
    EXPECT_TRUE(appProgramSettingsFrame(demo)) << "the settings window's frame is kept";
    host.kill(SIGTERM);
    host.wait();
}

// The two homes where the socket once failed, from outside: a data folder
// linked to another disk, which the app will not serve its socket from (it
// says so in words, and the tool says it runs without it, why and where
// its log is), and a home so deep that the socket's path is 122 bytes,
// which the app serves and the tool reaches, and works without once the
// app is gone.
TEST(E2EAppProgram, TellsWhyItServesNoSocketAndServesADeepHome) {
    std::string why;
    auto server = test::XvfbServer::start(why);
    if (!server) GTEST_SKIP() << "no private X server: " << why;
    // scripts/demo-home makes the demo's home in its folder's "home".
    const std::string socketInDemo = "/home" + std::string(test::devSocketInHome);
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "a linked data folder" : "a socket path of 122 bytes");
        test::TempHome home;
        const auto demo =
            linked ? home.home() / "demo" : test::pathOfLength(home.home(), "demo", 122 - socketInDemo.size());
        const auto socket = appProgramMakeDemo(demo, false);
        ASSERT_TRUE(socket) << "the demo home could not be made";
        const auto data = socket->parent_path();
        if (linked) {
            test::moveBehindLink(data, home.home() / "other-disk" / "VexmoorDev");
        } else {
            ASSERT_EQ(socket->string().size(), 122u);
        }
        const auto log = demo / "app.log";
        auto app = appProgramLaunch(demo, server->displayName(), log);
        ASSERT_TRUE(appProgramWaitFor(
            [&] { return appProgramFileText(log).find("Vexmoor: running") != std::string::npos; }, 20s))
            << appProgramFileText(log);
        const std::string said = appProgramFileText(log);
        const auto status = appProgramRunTool(demo, {"status"});
        if (linked) {
            EXPECT_NE(said.find("The vexmoor command cannot reach Vexmoor: the folder of its socket, “" +
                                data.string() + "”, is a symbolic link.\n"),
                      std::string::npos)
                << said;
            EXPECT_EQ(said.find("insecureDirectory"), std::string::npos) << "words, not the error's form\n" << said;
            EXPECT_NE(said.find("Vexmoor: running (no control socket)"), std::string::npos) << said;
            EXPECT_EQ(status.status, 3);
            EXPECT_EQ(status.err, "Vexmoor is running without its control socket: the folder of its socket, “" +
                                      data.string() +
                                      "”, is a symbolic link. Run “journalctl -t ad.tesk.Vexmoor” for its log.\n");
            const auto generated = appProgramRunTool(demo, {"generate"});
            EXPECT_EQ(generated.status, 3) << "nothing generated beside the running app";
            app->kill(SIGTERM);
            EXPECT_EQ(appProgramWaitExit(*app, 15s), 0) << appProgramFileText(log);
            continue;
        }
        EXPECT_NE(said.find("Vexmoor: running (" + socket->string() + ")"), std::string::npos) << said;
        EXPECT_EQ(status.status, 0) << status.err;
        EXPECT_TRUE(status.out.starts_with("Connection: ")) << status.out;
        const auto found = appProgramRunTool(demo, {"find", "quant", "--json"});
        EXPECT_EQ(found.status, 0) << found.err;
        EXPECT_NE(found.out.find("\"offline\": false"), std::string::npos) << found.out;
        const auto generated = appProgramRunTool(demo, {"generate"});
        EXPECT_EQ(generated.status, 0) << generated.err;
        EXPECT_EQ(generated.err, "") << "generated by the app";
        appProgramExpectOrderedStop(*app, *socket, log);
        const auto offline = appProgramRunTool(demo, {"find", "quant"});
        EXPECT_EQ(offline.status, 0) << offline.err;
        EXPECT_EQ(offline.err, "Vexmoor is not running: ranked by text only, from the catalog cache.\n");
        const auto offlineGenerated = appProgramRunTool(demo, {"generate"});
        EXPECT_EQ(offlineGenerated.status, 0) << offlineGenerated.err;
        EXPECT_EQ(offlineGenerated.err, "Vexmoor is not running: generated here, without it.\n");
    }
}

}  // namespace
}  // namespace vexmoor
