// The palette window as a user meets it: the preview program on a private
// X server, keys and drags from another client through XTest.

#include "support/XvfbServer.hpp"

#include "PaletteCore/Support/Geometry.hpp"
#include "PaletteServices/Cubase/CubaseWindowLocator.hpp"

// gtest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;

// How long a state may take to come about on a loaded machine; a test that
// passes never waits for it.
constexpr std::chrono::milliseconds patience = 20s;

// The preview program on the test's server, with its standard input and
// output as pipes.
class PreviewProcess {
public:
    explicit PreviewProcess(const std::string& display) {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(in[1]);
            ::close(out[0]);
            ::setenv("DISPLAY", display.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::execl(VEXMOOR_PALETTE_PREVIEW, VEXMOOR_PALETTE_PREVIEW, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~PreviewProcess() {
        if (input_ >= 0) ::close(input_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) ::close(output_);
    }
    PreviewProcess(const PreviewProcess&) = delete;
    PreviewProcess& operator=(const PreviewProcess&) = delete;

    void send(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // The next line starting with `prefix`, skipping others; none after the
    // time-out.
    std::optional<std::string> next(const std::string& prefix, std::chrono::milliseconds timeout = patience) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            while (true) {
                const auto end = buffer_.find('\n');
                if (end == std::string::npos) break;
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                lines.push_back(line);
                if (line.rfind(prefix, 0) == 0) return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                     std::chrono::steady_clock::now());
            if (left <= 0ms) return std::nullopt;
            pollfd ready{output_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[1024];
            const ssize_t n = ::read(output_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // Waits for exactly this line.
    bool saw(const std::string& line, std::chrono::milliseconds timeout = patience) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            const auto found = next(line, left);
            if (!found) return false;
            if (*found == line) return true;
        }
        return false;
    }

    // Has the preview report what changed up to now: the latest lines read
    // are then its state.
    bool sync() {
        send("sync");
        return next("synced").has_value();
    }

    // Waits until the preview's state is `line`, whose first word names the
    // value ("selected cmd:MIDI/Quantize"): whether it got there before the
    // call or after, and however many reports came on the way.
    bool reaches(const std::string& line) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        const std::string value = line.substr(0, line.find(' ') + 1);
        if (!sync()) return false;
        while (latest(value) != line) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left <= 0ms || !next(value, left)) return false;
        }
        return true;
    }

    // The value's state now ("frame ").
    std::optional<std::string> current(const std::string& value) {
        if (!sync()) return std::nullopt;
        return latest(value);
    }

    // The last line read that starts with `prefix`.
    std::optional<std::string> latest(const std::string& prefix) const {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->rfind(prefix, 0) == 0) return *it;
        return std::nullopt;
    }

    std::vector<std::string> lines;

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
};

class PalettePreviewXvfbTest : public ::testing::Test {
protected:
    void SetUp() override { launch(); }

    // A fresh server of the given size, `prepare` run on it before the
    // preview starts there.
    void launch(const std::string& screen = "1280x800x24", const std::function<void()>& prepare = {}) {
        preview.reset();
        user.reset();
        server = test::XvfbServer::start(why, screen);
        VEXMOOR_REQUIRE_XVFB(server, why);
        user = std::make_unique<test::TestDisplay>(server->displayName());
        if (prepare) prepare();
        preview = std::make_unique<PreviewProcess>(server->displayName());
        ASSERT_TRUE(preview->next("ready x11 connected")) << "the preview did not start";
    }

    void TearDown() override {
        if (!HasFailure() || !preview) return;
        std::string said;
        for (const auto& line : preview->lines) said += line + "\n";
        ADD_FAILURE() << "the preview said:\n" << said;
    }

    unsigned key(unsigned long keysym) const { return XKeysymToKeycode(user->get(), keysym); }
    void tap(unsigned long keysym, std::vector<unsigned long> modifiers = {}) {
        std::vector<unsigned> codes;
        for (const auto modifier : modifiers) codes.push_back(key(modifier));
        user->tap(key(keysym), codes);
        user->sync();
    }
    void type(const std::string& text) {
        for (const char c : text) tap(static_cast<unsigned long>(c));
    }
    // The window that has the keyboard on the server.
    Window focusedWindow() const {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(user->get(), &focused, &revert);
        return focused;
    }
    void open() {
        preview->send("open");
        ASSERT_TRUE(preview->saw("visible 1"));
        ASSERT_TRUE(preview->saw("focus 1")) << "the palette takes the keyboard";
    }
    // The palette's window on the server: where the keyboard is.
    std::optional<Rect> paletteOnServer() {
        Display* display = user->get();
        const Window focused = focusedWindow();
        XWindowAttributes attributes{};
        if (focused == 0 || focused == PointerRoot || !XGetWindowAttributes(display, focused, &attributes))
            return std::nullopt;
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display, focused, user->root(), 0, 0, &rootX, &rootY, &child);
        return Rect{static_cast<double>(rootX), static_cast<double>(rootY), static_cast<double>(attributes.width),
                    static_cast<double>(attributes.height)};
    }
    static std::optional<Rect> frameOf(const std::optional<std::string>& line) {
        Rect r;
        if (!line || std::sscanf(line->c_str(), "frame %lf %lf %lf %lf", &r.x, &r.y, &r.width, &r.height) != 4)
            return std::nullopt;
        return r;
    }
    // The frame the palette reports once the server has its window there
    // (y flipped at `flipHeight`); none when that never comes about. The
    // server places the window some time after the palette reports it.
    std::optional<Rect> placedFrame(double flipHeight) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            const auto reported = frameOf(preview->current("frame "));
            const auto onServer = paletteOnServer();
            if (reported && onServer &&
                *onServer == Rect{reported->x, flipHeight - reported->maxY(), reported->width, reported->height})
                return reported;
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            // Nothing tells when the server moves the window: look again
            // after a new frame or a moment.
            preview->next("frame ", 50ms);
        }
    }
    // Left button pressed at `from` and released at `to`, in X's pixels.
    void drag(int fromX, int fromY, int toX, int toY) {
        Display* display = user->get();
        XTestFakeMotionEvent(display, 0, fromX, fromY, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(50ms);
        for (int step = 1; step <= 5; ++step) {
            XTestFakeMotionEvent(display, 0, fromX + (toX - fromX) * step / 5, fromY + (toY - fromY) * step / 5,
                                 CurrentTime);
            XSync(display, False);
            std::this_thread::sleep_for(20ms);
        }
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }

    std::string why;
    std::unique_ptr<test::XvfbServer> server;
    std::unique_ptr<test::TestDisplay> user;
    std::unique_ptr<PreviewProcess> preview;
};

TEST_F(PalettePreviewXvfbTest, TypingSelectingAndRunningFromTheKeyboard) {
    // The selection may reach the best row while the query is still
    // being typed, so the test waits for states, not for reports.
    const std::string first = "selected cmd:MIDI/Quantize";
    const std::string second = "selected cmd:MIDI/Quantize Ends";
    open();
    type("quant");
    ASSERT_TRUE(preview->reaches("query [quant]"));
    ASSERT_TRUE(preview->reaches(first)) << "the best row is selected";
    tap(XK_Down);
    ASSERT_TRUE(preview->reaches(second)) << "down goes to the next row";
    tap(XK_Up);
    EXPECT_TRUE(preview->reaches(first)) << "up goes back";
    tap(XK_n, {XK_Super_L});
    EXPECT_TRUE(preview->reaches(second)) << "Super+N is the next row";
    tap(XK_Tab);
    tap(XK_Escape, {XK_Shift_L});

    tap(XK_2, {XK_Control_L});
    const auto ranSecond = preview->next("run ");
    ASSERT_TRUE(ranSecond) << "Ctrl+2 runs the second row";
    EXPECT_EQ(*ranSecond, "run cmd:MIDI/Quantize Ends x1");
    EXPECT_TRUE(preview->reaches("visible 0")) << "running closes the palette";

    open();
    type("quant");
    ASSERT_TRUE(preview->reaches("query [quant]"));
    tap(XK_Return);
    const auto ranFirst = preview->next("run ");
    ASSERT_TRUE(ranFirst) << "Return runs the selected row";
    EXPECT_EQ(*ranFirst, "run cmd:MIDI/Quantize x1");
    EXPECT_TRUE(preview->reaches("visible 0")) << "running closes the palette";

    open();
    tap(XK_Escape);
    EXPECT_TRUE(preview->saw("visible 0")) << "Escape closes the palette";
}

TEST_F(PalettePreviewXvfbTest, ADraggedPaletteReopensWhereItWasLeft) {
    open();
    // X's y grows downwards from the top of the screen; the top strip of
    // the palette is its background.
    const int screenHeight = DisplayHeight(user->get(), 0);
    const auto frame = placedFrame(screenHeight);
    ASSERT_TRUE(frame) << "the server never had the palette where it reported it";
    const double x = frame->x, y = frame->y, w = frame->width, h = frame->height;
    const int grabX = static_cast<int>(x) + 80;
    const int grabY = screenHeight - static_cast<int>(y + h) + 4;
    drag(grabX, grabY, grabX - 200, grabY + 100);
    tap(XK_Escape);
    const auto saved = preview->next("saved ");
    ASSERT_TRUE(saved) << "a dragged palette saves its position when dismissed";
    const std::string expected = " " + std::to_string(static_cast<long>(x) - 200) + " " +
                                 std::to_string(static_cast<long>(y + h) - 100);
    EXPECT_TRUE(saved->ends_with(expected)) << *saved << " wanted" << expected;
    ASSERT_TRUE(preview->saw("visible 0"));

    open();
    std::ostringstream wanted;
    wanted << "frame " << x - 200 << ' ' << y - 100 << ' ' << w << ' ' << h;
    EXPECT_TRUE(preview->reaches(wanted.str())) << "reopened where it was left";
    const std::size_t reopened = preview->lines.size();
    tap(XK_Escape);
    ASSERT_TRUE(preview->saw("visible 0"));
    // A position is saved while the palette closes, before it reports
    // itself hidden.
    EXPECT_TRUE(std::none_of(preview->lines.begin() + static_cast<std::ptrdiff_t>(reopened), preview->lines.end(),
                             [](const std::string& line) { return line.starts_with("saved "); }))
        << "no move, nothing saved";
}

TEST_F(PalettePreviewXvfbTest, EscapeInAnotherWindowDismissesErrorToastsAndStillReachesIt) {
    const unsigned long window = user->createWindow(std::nullopt, 0, 0, 300, 200);
    Display* display = user->get();
    XSelectInput(display, window, KeyPressMask);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    user->sync();

    preview->send("toast error result Script not installed");
    preview->send("toast progress sequence Step 1 of 3");
    ASSERT_TRUE(preview->saw("toasts result,sequence"));
    tap(XK_Escape);
    EXPECT_TRUE(preview->saw("toasts sequence")) << "only the error toast goes";
    int escapes = 0;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        escapes += event.type == KeyPress && event.xkey.keycode == key(XK_Escape);
    }
    EXPECT_EQ(escapes, 1) << "the other window still got its Escape";

    preview->send("toast error result Script not installed");
    ASSERT_TRUE(preview->saw("toasts sequence,result"));
    open();
    tap(XK_Escape);
    ASSERT_TRUE(preview->saw("visible 0"));
    EXPECT_FALSE(preview->next("toasts ", 500ms)) << "Escape in the palette leaves the toasts";
    EXPECT_EQ(focusedWindow(), window) << "the keyboard went back to the window that had it";
}

TEST_F(PalettePreviewXvfbTest, AnotherWindowTakingTheKeyboardClosesThePaletteUnlessPinned) {
    Display* display = user->get();
    const unsigned long before = user->createWindow(std::nullopt, 0, 0, 300, 200);
    const unsigned long other = user->createWindow(std::nullopt, 900, 600, 300, 200);
    XSetInputFocus(display, before, RevertToParent, CurrentTime);
    user->sync();

    open();
    XSetInputFocus(display, other, RevertToParent, CurrentTime);
    user->sync();
    EXPECT_TRUE(preview->saw("visible 0")) << "losing the keyboard closes the palette";
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(focusedWindow(), other) << "the window that took the keyboard keeps it";

    // Ctrl+Return runs the row and pins the palette open.
    open();
    type("quant");
    ASSERT_TRUE(preview->saw("query [quant]"));
    tap(XK_Return, {XK_Control_L});
    const auto ran = preview->next("run ");
    ASSERT_TRUE(ran);
    EXPECT_EQ(*ran, "run cmd:MIDI/Quantize x1");
    XSetInputFocus(display, other, RevertToParent, CurrentTime);
    user->sync();
    EXPECT_TRUE(preview->saw("focus 0"));
    EXPECT_FALSE(preview->next("visible ", 500ms)) << "a pinned palette stays open";
    EXPECT_EQ(focusedWindow(), other);
}

TEST_F(PalettePreviewXvfbTest, ReviewImagesInBothThemes) {
    const std::filesystem::path folder = VEXMOOR_SCREENSHOTS_DIR;
    std::filesystem::create_directories(folder);
    for (const char* theme : {"light", "dark"}) {
        preview->send(std::string("theme ") + theme);
        open();
        type("quant");
        ASSERT_TRUE(preview->saw("query [quant]"));
        preview->send("toast success result Ran Quantize");
        preview->send("toast error other Cubase is not running: start Cubase and try again");
        preview->send("toast progress sequence Step 2 of 5: Quantize Lengths");
        ASSERT_TRUE(preview->saw("toasts result,other,sequence"));
        const auto path = folder / (std::string("palette-window-") + theme + ".png");
        preview->send("shot " + path.string());
        ASSERT_TRUE(preview->saw("shot saved"));
        EXPECT_GT(std::filesystem::file_size(path), 5000u);
        tap(XK_Escape);
        ASSERT_TRUE(preview->saw("visible 0"));
        for (const char* id : {"result", "other", "sequence"}) preview->send(std::string("dismiss ") + id);
        ASSERT_TRUE(preview->saw("toasts -"));
    }
}

}  // namespace
}  // namespace vexmoor

namespace vexmoor {
namespace {

// A monitor as the X server is told it, in its pixels (y down from the top
// of the root window), and as the palette should see it (y up).
struct ScreensCaseMonitor {
    std::string name;
    Rect told;
    Rect frame;
    Rect visibleFrame;
};

std::string screensCaseText(const Rect& r) {
    std::ostringstream text;
    text << '(' << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ')';
    return text.str();
}

struct ScreensCase {
    const char* title;
    const char* serverScreen;
    std::vector<std::string> monitors;         // xrandr --setmonitor arguments, "*" marks the primary
    std::optional<Rect> workArea;              // _NET_WORKAREA, in X's pixels
    std::vector<ScreensCaseMonitor> expected;  // in Qt's order: the primary first
    int mouseX, mouseY;                        // in X's pixels
    std::string mouseScreen;
};

// The palette's screens against what the server was told: frames and
// visible frames flipped once, at the primary screen's height, the primary
// first, the pointer and its screen, and the palette placed on that screen.
// The window locator flips window-list bounds the same way, so a window on
// a monitor is found on that monitor's frame.
class PaletteScreensXvfbTest : public PalettePreviewXvfbTest {
protected:
    void SetUp() override {}

    struct ReportedScreen {
        std::string name;
        Rect frame;
        Rect visibleFrame;
        std::string key;
    };
    struct Reported {
        std::vector<ReportedScreen> screens;
        std::string mouse, mouseScreen, mainScreen;
    };

    Reported reportScreens() {
        Reported reported;
        preview->send("screens");
        for (;;) {
            const auto line = preview->next("");
            if (!line || *line == "screens end") break;
            std::istringstream in(*line);
            std::string word;
            in >> word;
            if (word == "screen") {
                ReportedScreen screen;
                std::string frameWord, visibleWord, keyWord;
                in >> screen.name >> frameWord >> screen.frame.x >> screen.frame.y >> screen.frame.width >>
                    screen.frame.height >> visibleWord >> screen.visibleFrame.x >> screen.visibleFrame.y >>
                    screen.visibleFrame.width >> screen.visibleFrame.height >> keyWord >> screen.key;
                reported.screens.push_back(screen);
            } else if (word == "mouse") {
                std::getline(in >> std::ws, reported.mouse);
            } else if (word == "mouseScreen") {
                in >> reported.mouseScreen;
            } else if (word == "mainScreen") {
                in >> reported.mainScreen;
            }
        }
        return reported;
    }

    // Tells the server its monitors: xrandr --setmonitor arguments, "*"
    // marking the primary.
    void setMonitors(const std::vector<std::string>& monitors) {
        for (const auto& monitor : monitors) {
            std::istringstream words(monitor);
            std::vector<std::string> arguments = {"--setmonitor"};
            for (std::string word; words >> word;) arguments.push_back(word);
            ASSERT_TRUE(server->xrandr(arguments)) << monitor;
        }
    }
};

TEST_F(PaletteScreensXvfbTest, FramesPointerAndPlacementMatchWhatTheServerWasTold) {
    if (!test::XvfbServer::installed("xrandr"))
        GTEST_SKIP() << "xrandr is not installed (scripts/bootstrap installs x11-xserver-utils)";
    const ScreensCase cases[] = {
        {"two monitors, the primary at the root's corner",
         "2624x1100x24",
         {"*A 1600/400x900/250+0+0 screen", "B 1024/300x768/200+1600+332 none"},
         std::nullopt,
         {{"A", {0, 0, 1600, 900}, {0, 0, 1600, 900}, {0, 0, 1600, 900}},
          {"B", {1600, 332, 1024, 768}, {1600, -200, 1024, 768}, {1600, -200, 1024, 768}}},
         2000,
         700,
         "B"},
        {"the primary lower and to the right of the other monitor",
         "2624x1100x24",
         {"A 1600/400x900/250+0+0 screen", "*B 1024/300x768/200+1600+332 none"},
         std::nullopt,
         {{"B", {1600, 332, 1024, 768}, {1600, -332, 1024, 768}, {1600, -332, 1024, 768}},
          {"A", {0, 0, 1600, 900}, {0, -132, 1600, 900}, {0, -132, 1600, 900}}},
         300,
         850,
         "A"},
        // Qt reads the work area on a single monitor only.
        {"one monitor away from the root's corner, a panel along its top",
         "1500x1000x24",
         {"*solo 1200/300x700/180+300+200 screen"},
         Rect{300, 228, 1200, 672},
         {{"solo", {300, 200, 1200, 700}, {300, -200, 1200, 700}, {300, -200, 1200, 672}}},
         900,
         500,
         "solo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        launch(c.serverScreen, [&] {
            setMonitors(c.monitors);
            if (HasFatalFailure()) return;
            if (c.workArea) {
                const long area[] = {static_cast<long>(c.workArea->x), static_cast<long>(c.workArea->y),
                                     static_cast<long>(c.workArea->width), static_cast<long>(c.workArea->height)};
                XChangeProperty(user->get(), user->root(), XInternAtom(user->get(), "_NET_WORKAREA", False),
                                XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
            }
            XTestFakeMotionEvent(user->get(), 0, c.mouseX, c.mouseY, CurrentTime);
            user->sync();
        });
        if (HasFatalFailure() || IsSkipped()) return;

        const Reported before = reportScreens();
        ASSERT_EQ(before.screens.size(), c.expected.size()) << "one screen per monitor";
        std::vector<Rect> frames;
        std::map<std::string, std::string> keys;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const auto& want = c.expected[i];
            const auto& got = before.screens[i];
            EXPECT_EQ(got.name, want.name) << "screen " << i;
            EXPECT_EQ(screensCaseText(got.frame), screensCaseText(want.frame)) << want.name;
            EXPECT_EQ(screensCaseText(got.visibleFrame), screensCaseText(want.visibleFrame)) << want.name;
            EXPECT_NE(got.key, "-") << want.name << " has a display key";
            keys[got.key] = got.name;
            frames.push_back(got.frame);
        }
        EXPECT_EQ(keys.size(), c.expected.size()) << "a key of its own per monitor";
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(CubaseWindowLocator::screen(c.expected[i].told, frames), i)
                << "a window filling " << c.expected[i].name << " is found on it";

        const double primaryHeight = c.expected.front().told.height;
        std::ostringstream mouse;
        mouse << c.mouseX << ' ' << primaryHeight - c.mouseY;
        EXPECT_EQ(before.mouse, mouse.str());
        EXPECT_EQ(before.mouseScreen, c.mouseScreen);
        EXPECT_EQ(before.mainScreen, "-") << "no window of ours has the keyboard";

        open();
        if (HasFatalFailure()) return;
        const Reported open = reportScreens();
        EXPECT_EQ(open.mainScreen, c.mouseScreen) << "the palette opened on the pointer's screen";
        const auto& monitor =
            *std::find_if(c.expected.begin(), c.expected.end(), [&](const auto& m) { return m.name == c.mouseScreen; });
        // The frame the palette reports, flipped back, is where the server
        // has its window: centred on the monitor, a fifth of it down.
        const auto reported = placedFrame(primaryHeight);
        const auto onServer = paletteOnServer();
        ASSERT_TRUE(reported && onServer) << "the server never had the palette where it reported it";
        EXPECT_NEAR(onServer->x + onServer->width / 2, monitor.told.x + monitor.told.width / 2, 1);
        EXPECT_NEAR(onServer->y, monitor.told.y + 0.2 * monitor.told.height, 1);
        EXPECT_LE(onServer->maxY(), monitor.told.maxY());
        tap(XK_Escape);
        ASSERT_TRUE(preview->saw("visible 0"));
    }
}

// Xft.dpi 192 makes Qt count two of the server's pixels as one point and
// scale each monitor about its top-left corner. Window-list bounds come in
// the server's pixels: brought into points, Cubase's window is found on the
// monitor that shows it.
TEST_F(PaletteScreensXvfbTest, OnAScalingDesktopWindowBoundsMeetTheFramesInPoints) {
    if (!test::XvfbServer::installed("xrandr"))
        GTEST_SKIP() << "xrandr is not installed (scripts/bootstrap installs x11-xserver-utils)";
    launch("2624x1100x24", [&] {
        setMonitors({"*A 1600/400x900/250+0+0 screen", "B 1024/300x768/200+1600+332 none"});
        if (HasFatalFailure()) return;
        const std::string resources = "Xft.dpi:\t192\n";
        XChangeProperty(user->get(), user->root(), XInternAtom(user->get(), "RESOURCE_MANAGER", False), XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                        static_cast<int>(resources.size()));
        user->sync();
    });
    if (HasFatalFailure() || IsSkipped()) return;

    const Reported reported = reportScreens();
    ASSERT_EQ(reported.screens.size(), 2u);
    EXPECT_EQ(screensCaseText(reported.screens[0].frame), screensCaseText({0, 0, 800, 450}));
    EXPECT_EQ(screensCaseText(reported.screens[1].frame), screensCaseText({1600, -266, 512, 384}));
    const std::vector<Rect> frames = {reported.screens[0].frame, reported.screens[1].frame};
    struct Window {
        const char* name;
        Rect bounds;
        const char* desktop;
        std::size_t screen;
    } windows[] = {
        {"on A", {100, 100, 800, 600}, "desktop 50 50 400 300", 0},
        {"on B", {2000, 500, 400, 300}, "desktop 1800 416 200 150", 1},
        {"mostly on B", {1400, 400, 1000, 600}, "desktop 1500 366 500 300", 1},
    };
    for (const auto& window : windows) {
        SCOPED_TRACE(window.name);
        preview->send("windowList " + std::to_string(static_cast<int>(window.bounds.x)) + " " +
                      std::to_string(static_cast<int>(window.bounds.y)) + " " +
                      std::to_string(static_cast<int>(window.bounds.width)) + " " +
                      std::to_string(static_cast<int>(window.bounds.height)));
        const auto line = preview->next("desktop ");
        ASSERT_TRUE(line);
        EXPECT_EQ(*line, window.desktop);
        Rect desktop;
        ASSERT_EQ(std::sscanf(line->c_str(), "desktop %lf %lf %lf %lf", &desktop.x, &desktop.y, &desktop.width,
                              &desktop.height),
                  4);
        EXPECT_EQ(CubaseWindowLocator::screen(desktop, frames), window.screen);
    }
}

}  // namespace
}  // namespace vexmoor
