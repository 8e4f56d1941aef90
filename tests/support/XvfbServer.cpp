/*
 * Starts a private Xvfb server and acts as a test client on it. start tries display numbers from a
 * base set by the process id, spawns Xvfb with its output discarded and a pipe on descriptor 3,
 * and keeps the first server that writes back its display number. That server object runs
 * setxkbmap or xrandr against its display and stops it with SIGTERM. TestDisplay opens its own
 * Xlib connection to fake input through XTest, make windows and set the window manager's root
 * properties, ending each call with XSync so the server has handled it before the test goes on.
 */
#include "support/XvfbServer.hpp"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

// Passed to posix_spawnp so spawned programs get the test program's environment.
extern char** environ;

namespace vexmoor::test {
namespace {

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    // Without PATH, a short default list is searched.
    std::string rest = path ? path : "/usr/bin:/bin";
    // `<=` lets the segment after the last colon be tried too. Example "/a:/b": "/a" (0 to 2),
    // then "/b" (3 to 5), then start 6 ends the loop.
    for (std::size_t start = 0; start <= rest.size();) {
        // find gives npos for the last segment; min clamps it to the string's end.
        const std::size_t end = std::min(rest.find(':', start), rest.size());
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Starts a program with its output thrown away; -1 when it did not start.
pid_t spawnQuiet(const std::vector<std::string>& arguments, int keepFd = -1) {
    // The actions run in the child in order: the standard streams go to /dev/null, then keepFd is
    // copied to 3. The copy is not close-on-exec, so only descriptor 3 survives the exec while
    // keepFd itself closes.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The server reports its display on descriptor 3.
    if (keepFd >= 0) ::posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp searches PATH itself and returns an error number instead of setting errno.
    const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Waits for the server to write its display number; none when it exited
// (the number is taken) or kept silent too long.
std::optional<std::string> readDisplayNumber(int fd, pid_t pid) {
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd entry{.fd = fd, .events = POLLIN, .revents = 0};
        // Polls in 100 ms steps, so the exit check below runs about ten times a second.
        if (::poll(&entry, 1, 100) > 0) {
            char buffer[32];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // 0 means the server closed descriptor 3 without a full line, as it does when it
            // exits.
            if (n <= 0) return std::nullopt;
            number.append(buffer, static_cast<std::size_t>(n));
            // Pieces build up until a newline, because the number may arrive split: "301\n" gives
            // "301".
            if (number.find('\n') != std::string::npos) return number.substr(0, number.find('\n'));
        }
        int status = 0;
        // A server that exited is reaped here, so no zombie is left.
        if (::waitpid(pid, &status, WNOHANG) == pid) return std::nullopt;
    }
    ::kill(pid, SIGKILL);
    waitFor(pid);
    return std::nullopt;
}

// ":<number>". Built by appending: g++ 12 warns wrongly about a literal
// plus a string at high optimisation.
std::string displayNameOf(const std::string& number) {
    std::string name = ":";
    name.append(number);
    return name;
}

// False lets the server create the atom when it does not exist yet.
Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

}  // namespace

bool XvfbServer::installed(const std::string& program) { return onPath(program); }

std::unique_ptr<XvfbServer> XvfbServer::start(std::string& why, const std::string& screen) {
    if (!onPath("Xvfb")) {
        why = "Xvfb is not installed (scripts/bootstrap installs it)";
        return nullptr;
    }
    // High numbers, spread by process, away from the displays people use.
    const int first = 300 + static_cast<int>(::getpid() % 2000);
    for (int number = first; number < first + 40; ++number) {
        int fds[2];
        // A fresh pipe for each attempt; failing to make one ends the search.
        if (::pipe2(fds, O_CLOEXEC) != 0) break;
        const pid_t pid = spawnQuiet({"Xvfb", displayNameOf(std::to_string(number)), "-displayfd", "3", "-nolisten",
                                      "tcp", "-noreset", "-screen", "0", screen},
                                     fds[1]);
        ::close(fds[1]);
        // The parent's write end is already closed, so a server that dies makes the read end
        // report end of file.
        if (pid < 0) {
            ::close(fds[0]);
            break;
        }
        const auto reported = readDisplayNumber(fds[0], pid);
        ::close(fds[0]);
        // The name comes from the number the server wrote on the pipe.
        if (reported) return std::unique_ptr<XvfbServer>(new XvfbServer(pid, displayNameOf(*reported)));
    }
    why = "Xvfb did not start";
    return nullptr;
}

XvfbServer::~XvfbServer() { kill(); }

void XvfbServer::kill() {
    // pid_ is -1 after the first call, so the destructor does nothing after an explicit kill().
    if (pid_ < 0) return;
    // TERM lets the server remove its lock file and socket.
    ::kill(pid_, SIGTERM);
    waitFor(pid_);
    pid_ = -1;
}

bool XvfbServer::setxkbmap(const std::vector<std::string>& arguments) const {
    return runOnServer("setxkbmap", arguments);
}

bool XvfbServer::xrandr(const std::vector<std::string>& arguments) const { return runOnServer("xrandr", arguments); }

bool XvfbServer::runOnServer(const std::string& program, const std::vector<std::string>& arguments) const {
    // "-display" and the name come before the caller's arguments.
    std::vector<std::string> command = {program, "-display", name_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t pid = spawnQuiet(command);
    if (pid < 0) return false;
    const int status = waitFor(pid);
    // A program that did not start, exited non-zero or was ended by a signal gives false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TestDisplay::TestDisplay(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
    // Throws rather than keep a null connection that every other method would use.
    if (!display_) throw std::runtime_error("cannot open test display " + name);
}

TestDisplay::~TestDisplay() { XCloseDisplay(display_); }

unsigned long TestDisplay::root() const { return DefaultRootWindow(display_); }

void TestDisplay::press(unsigned keycode) {
    XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
    // XSync flushes the request and waits until the server has handled it, so the test's next
    // check sees the key.
    XSync(display_, False);
}

void TestDisplay::release(unsigned keycode) {
    XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
    XSync(display_, False);
}

void TestDisplay::click(int x, int y) {
    // Moves the pointer on the default screen, then presses and releases button 1 there.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
}

void TestDisplay::tap(unsigned keycode, const std::vector<unsigned>& modifierKeycodes) {
    // Modifiers go down in the order given and come up in reverse, as a user holding Ctrl and then
    // Shift would.
    for (unsigned m : modifierKeycodes) XTestFakeKeyEvent(display_, m, True, CurrentTime);
    XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
    for (auto it = modifierKeycodes.rbegin(); it != modifierKeycodes.rend(); ++it)
        XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    XSync(display_, False);
}

namespace {
// File-wide, since Xlib error handlers take no context; only grabKey reads it.
int lastError = 0;
int recordError(Display*, XErrorEvent* error) {
    lastError = error->error_code;
    // Xlib's default handler exits the program; this one records the code and carries on.
    return 0;
}
}  // namespace

int TestDisplay::grabKey(unsigned keycode, unsigned modifiers) {
    // Flushes earlier requests first, so their errors arrive under the old handler and are not
    // taken for the grab's.
    XSync(display_, False);
    lastError = 0;
    const auto previous = XSetErrorHandler(&recordError);
    XGrabKey(display_, static_cast<int>(keycode), modifiers, root(), False, GrabModeAsync, GrabModeAsync);
    // The second XSync brings the server's answer to the grab (BadAccess when another client holds
    // the key) to the handler before it is swapped back.
    XSync(display_, False);
    XSetErrorHandler(previous);
    return lastError;
}

unsigned long TestDisplay::createWindow(std::optional<std::int32_t> pid, int x, int y, unsigned width, unsigned height,
                                        const std::string& type) {
    XSetWindowAttributes attributes{};
    // A value mask of 0: the attributes are unused and the window takes the defaults.
    const Window window = XCreateWindow(display_, root(), x, y, width, height, 0, CopyFromParent, InputOutput,
                                        CopyFromParent, 0, &attributes);
    if (pid) {
        // Xlib takes format-32 property data as longs, so the pid is widened to unsigned long.
        const unsigned long value = static_cast<unsigned long>(*pid);
        XChangeProperty(display_, window, atom(display_, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
    }
    if (!type.empty()) {
        const Atom typeAtom = atom(display_, type.c_str());
        XChangeProperty(display_, window, atom(display_, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&typeAtom), 1);
    }
    // Mapped only after the properties are set, so anything watching sees them when the window
    // appears.
    XMapWindow(display_, window);
    XSync(display_, False);
    return window;
}

void TestDisplay::unmapWindow(unsigned long window) {
    XUnmapWindow(display_, window);
    XSync(display_, False);
}

void TestDisplay::destroyWindow(unsigned long window) {
    XDestroyWindow(display_, window);
    XSync(display_, False);
}

void TestDisplay::setActiveWindow(std::optional<unsigned long> window) {
    const Atom active = atom(display_, "_NET_ACTIVE_WINDOW");
    if (window) {
        // The pointer reaches the unsigned long inside the optional, the size Xlib expects for
        // format 32.
        XChangeProperty(display_, root(), active, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&*window), 1);
    } else {
        // With no window the property is deleted rather than set to an empty value.
        XDeleteProperty(display_, root(), active);
    }
    XSync(display_, False);
}

void TestDisplay::setStacking(const std::vector<unsigned long>& windows) {
    // The vector's unsigned longs pass straight through as format-32 data; an empty vector sets an
    // empty list.
    XChangeProperty(display_, root(), atom(display_, "_NET_CLIENT_LIST_STACKING"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(windows.data()), static_cast<int>(windows.size()));
    XSync(display_, False);
}

void TestDisplay::lockGroup(unsigned group) {
    // Locks the core keyboard into the given group, which for keymaps with several layouts selects
    // one of them.
    XkbLockGroup(display_, XkbUseCoreKbd, group);
    XSync(display_, False);
}

// A round trip with no new request, for waiting on anything already sent on this connection.
void TestDisplay::sync() { XSync(display_, False); }

}  // namespace vexmoor::test
