// The palette window as a user meets it: the preview program on a private
// X server, keys and drags from another client through XTest.

#include "support/XvfbServer.hpp"

// gtest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;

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
    std::optional<std::string> next(const std::string& prefix, std::chrono::milliseconds timeout = 10s) {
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
    bool saw(const std::string& line, std::chrono::milliseconds timeout = 10s) {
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

    // A line already read, counting back to the last "visible 1".
    bool said(const std::string& line) {
        next("\x01", 200ms);  // reads what is there
        for (auto it = lines.rbegin(); it != lines.rend() && *it != "visible 1"; ++it)
            if (*it == line) return true;
        return false;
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
    void SetUp() override {
        server = test::XvfbServer::start(why);
        VEXMOOR_REQUIRE_XVFB(server, why);
        user = std::make_unique<test::TestDisplay>(server->displayName());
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
    void open() {
        preview->send("open");
        ASSERT_TRUE(preview->saw("visible 1"));
        ASSERT_TRUE(preview->saw("focus 1")) << "the palette takes the keyboard";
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
    open();
    type("quant");
    ASSERT_TRUE(preview->saw("query [quant]"));
    const auto first = preview->next("selected ");
    ASSERT_TRUE(first);
    tap(XK_Down);
    const auto second = preview->next("selected ");
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
    tap(XK_Up);
    EXPECT_TRUE(preview->saw(*first)) << "up goes back";
    tap(XK_n, {XK_Control_L});
    EXPECT_TRUE(preview->saw(*second)) << "Ctrl+N is the next row";
    tap(XK_Tab);
    tap(XK_Escape, {XK_Shift_L});

    tap(XK_2, {XK_Super_L});
    const auto ranSecond = preview->next("run ");
    ASSERT_TRUE(ranSecond) << "Super+2 runs the second row";
    EXPECT_EQ(*ranSecond, "run cmd:MIDI/Quantize Ends x1");
    EXPECT_TRUE(preview->said("visible 0"));

    open();
    type("quant");
    ASSERT_TRUE(preview->saw("query [quant]"));
    tap(XK_Return);
    const auto ranFirst = preview->next("run ");
    ASSERT_TRUE(ranFirst) << "Return runs the selected row";
    EXPECT_EQ(*ranFirst, "run cmd:MIDI/Quantize x1");
    EXPECT_TRUE(preview->said("visible 0"));

    open();
    tap(XK_Escape);
    EXPECT_TRUE(preview->saw("visible 0")) << "Escape closes the palette";
}

TEST_F(PalettePreviewXvfbTest, ADraggedPaletteReopensWhereItWasLeft) {
    open();
    auto frame = preview->latest("frame ");
    if (!frame) frame = preview->next("frame ");
    ASSERT_TRUE(frame);
    double x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(frame->c_str(), "frame %lf %lf %lf %lf", &x, &y, &w, &h), 4);
    // X's y grows downwards from the top of the screen; the top strip of
    // the palette is its background.
    const int screenHeight = DisplayHeight(user->get(), 0);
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
    EXPECT_TRUE(preview->latest("frame ") == wanted.str() || preview->saw(wanted.str()))
        << "reopened where it was left";
    tap(XK_Escape);
    ASSERT_TRUE(preview->saw("visible 0"));
    EXPECT_FALSE(preview->next("saved ", 300ms)) << "no move, nothing saved";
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
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(display, &focused, &revert);
    EXPECT_EQ(focused, window) << "the keyboard went back to the window that had it";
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
