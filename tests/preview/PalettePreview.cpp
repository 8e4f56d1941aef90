// The palette window over the in-memory engine and the real session, for
// trying it by hand and for the tests that drive it on a private X server.
// Commands come one a line on standard input ("open", "theme dark",
// "toast error result Script not installed", "shot file.png", "screens",
// "windowList X Y W H", "sync", "quit"); what changed is written one a line
// on standard output.

#include "Vexmoor/App/PaletteBridge.hpp"
#include "Vexmoor/Palette/widgets/PaletteContentView.hpp"
#include "Vexmoor/Palette/widgets/PalettePanelController.hpp"
#include "Vexmoor/Support/OneShotScheduler.hpp"
#include "Vexmoor/Support/QtExecutor.hpp"
#include "Vexmoor/Support/ScreenIdentity.hpp"
#include "Vexmoor/Support/widgets/AppStyle.hpp"
#include "Vexmoor/Support/widgets/QtScreens.hpp"
#include "Vexmoor/Toasts/ToastPresenter.hpp"
#include "Vexmoor/Toasts/widgets/ToastWidgets.hpp"

#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "PaletteCore/Session/PaletteSession.hpp"
#include "PaletteServices/X11/DesktopKeyboard.hpp"
#include "PaletteServices/X11/X11Connection.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>

namespace vexmoor {
namespace {

// Stands in for the engine behind the bridge. It keeps the visible flag, ignores timings and
// prints toast actions.
class PreviewBridgeEngine final : public PaletteBridgeEngine {
public:
    bool isPaletteVisible() const override { return visible_; }
    void setPaletteVisible(bool visible) override { visible_ = visible; }
    void recordTiming(EngineTiming, double) override {}
    void performToastAction(std::string_view id) override { say("toastAction " + std::string(id)); }
    // std::endl flushes every line, so a process reading the pipe sees each line at once.
    static void say(const std::string& line) {
        std::cout << line << std::endl;
    }

private:
    bool visible_ = false;
};

Command previewCommand(std::int64_t id, std::string category, std::string name) {
    return Command::make(id, {category, name}, name, {});
}

// A fixed catalog of ten commands in four categories, four of them beginning with "Quantize", plus
// one VST3 plugin.
Catalog previewCatalog() {
    Catalog catalog;
    catalog.commands = {
        previewCommand(1, "MIDI", "Quantize"),
        previewCommand(2, "MIDI", "Quantize Ends"),
        previewCommand(3, "MIDI", "Quantize Lengths"),
        previewCommand(4, "MIDI", "Quantize Setup"),
        previewCommand(5, "Edit", "Undo"),
        previewCommand(6, "Edit", "Redo"),
        previewCommand(7, "Transport", "Start"),
        previewCommand(8, "Transport", "Stop"),
        previewCommand(9, "Transport", "Cycle"),
        previewCommand(10, "Mixer", "Mute"),
    };
    catalog.plugins = {Plugin::make("UIDREVERB", "Reverb Hall", "Acme", {"Fx", "Reverb"}, PluginFormat::vst3)};
    return catalog;
}

// Writes a rect as "x y width height". For example, x 0, y 24, width 1920 and height 1056 give "0
// 24 1920 1056".
std::string previewFrame(const Rect& r) {
    std::ostringstream text;
    text << r.x << ' ' << r.y << ' ' << r.width << ' ' << r.height;
    return text.str();
}

// The desktop as the palette sees it: each screen in screen space with its
// display key, the pointer, the screen under it and the main screen.
void previewReportScreens(const Screens& screens) {
    for (const Screen& screen : screens.screens()) {
        // A screen without a display key prints "-".
        const auto key = ScreenIdentity::displayKey(screen);
        PreviewBridgeEngine::say("screen " + screen.device.connector + " frame " + previewFrame(screen.frame) +
                                 " visible " + previewFrame(screen.visibleFrame) + " key " + key.value_or("-"));
    }
    // A missing screen prints "-" in place of its connector name.
    const auto name = [](const std::optional<Screen>& screen) {
        return screen ? screen->device.connector : std::string("-");
    };
    if (const auto mouse = screens.mouseLocation()) {
        std::ostringstream text;
        text << "mouse " << mouse->x << ' ' << mouse->y;
        PreviewBridgeEngine::say(text.str());
    } else {
        PreviewBridgeEngine::say("mouse -");
    }
    PreviewBridgeEngine::say("mouseScreen " + name(ScreenIdentity::screenWithMouse(screens)));
    PreviewBridgeEngine::say("mainScreen " + name(screens.mainScreen()));
    // The closing marker tells a reader that every screen line has arrived.
    PreviewBridgeEngine::say("screens end");
}

int previewMain(int argc, char** argv) {
    // The QApplication is made before any widget. Everything else lives in this frame for the
    // whole event loop.
    QApplication application(argc, argv);
    AppStyle::install();
    QtExecutor executor;
    QtScreens screens;

    // The engine starts connected, with the fixed catalog and default settings.
    auto engine = std::make_shared<PreviewEngine>();
    EngineStatus status;
    status.connection = ConnectionState::connected;
    engine->setStatus(status);
    engine->setCatalog(previewCatalog());
    Settings settings;
    engine->setSettings(settings);

    auto x11 = X11Connection::open(executor);
    std::shared_ptr<PalettePanelController> panel;
    auto listener = std::make_shared<X11EscapeListener>(x11);
    // The filter is false while no panel exists. Otherwise it is true when the key's time is at or
    // before the panel's last key time. It captures panel by reference, so it sees the controller
    // assigned below.
    auto monitor = std::make_shared<GlobalToastEscapeMonitor>(
        listener, [&panel](unsigned long time) { return panel && time <= panel->lastKeyTime(); });
    auto toasts = std::make_shared<ToastPresenter>(std::make_unique<ToastWindowSurface>(),
                                                   std::make_shared<MainQueueScheduler>(executor), monitor, true);
    // The panel starts with an empty controller pointer. The bridge needs the panel to be built,
    // so setController supplies the bridge afterwards.
    panel = std::make_shared<PalettePanelController>(
        std::weak_ptr<PaletteControlling>(), [&settings] { return settings; },
        [&settings](const std::string& key, const Settings::Position& position) {
            settings.palette.positions[key] = position;
            PreviewBridgeEngine::say("saved " + key + " " + std::to_string(static_cast<long>(position.x)) + " " +
                                     std::to_string(static_cast<long>(position.y)));
        },
        toasts, screens, std::make_shared<X11WindowFocus>(x11));
    auto bridgeEngine = std::make_shared<PreviewBridgeEngine>();
    SystemClock clock;
    auto bridge = std::make_shared<PaletteBridge>(bridgeEngine, panel, clock);
    panel->setController(bridge);
    // The session's date function always returns a default Date.
    auto session = PaletteSession::make(engine, bridge, [] { return Date{}; }, executor);
    bridge->setSession(session);

    // Reports what changed, a few times a second and on "sync".
    struct Seen {
        std::string visible, focus, query, selected, frame, toasts;
        std::size_t runs = 0;
    } seen;
    const auto reportChanges = [&] {
        // Fields start empty, so the first call prints any value that is not empty, such as
        // "visible 0".
        auto report = [](std::string& last, const std::string& now, const char* name) {
            if (last == now) return;
            last = now;
            PreviewBridgeEngine::say(std::string(name) + " " + now);
        };
        const bool visible = panel->isVisible();
        report(seen.visible, visible ? "1" : "0", "visible");
        // Where the X server sends the keys: the palette's window.
        bool keyboard = false;
        // Compares the X input focus with the panel's native window. While the panel is hidden,
        // focus reports "0".
        if (visible && x11->display()) {
            Window focused = 0;
            int revert = 0;
            XGetInputFocus(x11->display(), &focused, &revert);
            keyboard = focused == static_cast<Window>(panel->panel().winId());
        }
        report(seen.focus, keyboard ? "1" : "0", "focus");
        // Query, selection and frame are updated only while the panel is visible, so they keep
        // their last values while it is hidden.
        if (visible) {
            // The brackets make an empty query visible as "[]".
            report(seen.query, "[" + session->state().query + "]", "query");
            report(seen.selected, session->state().selectedRowID.value_or("-"), "selected");
            report(seen.frame, previewFrame(panel->panel().frame()), "frame");
        }
        std::string ids;
        // Ids are joined with commas, as in "a,b", and "-" is printed when there are none.
        for (const auto& toast : toasts->toasts()) ids += (ids.empty() ? "" : ",") + toast.id;
        report(seen.toasts, ids.empty() ? "-" : ids, "toasts");
        // Prints each run added since the last report as "run KEY xTIMES". Advancing seen.runs
        // keeps any run from being printed twice.
        for (; seen.runs < engine->runs().size(); ++seen.runs)
            PreviewBridgeEngine::say("run " + engine->runs()[seen.runs].ref.storageKey() + " x" +
                                     std::to_string(engine->runs()[seen.runs].times));
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, reportChanges);
    // Reports every 20 ms.
    poll.start(20);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input or a read error quits the application.
        if (n <= 0) {
            application.quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        // Only complete lines are handled, and a partial line waits in pending. For example, reads
        // of "op" and then "en\n" run "open" once.
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            std::istringstream line(pending.substr(0, end));
            pending.erase(0, end + 1);
            std::string command;
            line >> command;
            if (command == "open") {
                bridge->handle(PaletteRequest::toggle());
            } else if (command == "theme") {
                std::string theme;
                line >> theme;
                // Any word other than "dark" gives the light theme.
                settings.palette.theme = theme == "dark" ? Settings::Theme::dark : Settings::Theme::light;
            } else if (command == "toast") {
                std::string kind;
                Toast toast;
                line >> kind >> toast.id;
                // The rest of the line, after leading spaces, is the text. For example, "toast
                // error result Script not installed" gives kind error, id "result" and text
                // "Script not installed".
                std::getline(line >> std::ws, toast.text);
                // An unknown kind is shown as success.
                toast.kind = kind == "error" ? Toast::Kind::error
                             : kind == "progress" ? Toast::Kind::progress
                                                  : Toast::Kind::success;
                bridge->show(toast);
            } else if (command == "dismiss") {
                std::string id;
                line >> id;
                bridge->dismissToast(id);
            } else if (command == "shot") {
                std::string path;
                line >> path;
                QScreen* screen = QGuiApplication::primaryScreen();
                // Grabs the whole primary screen. A missing screen or a failed save prints "shot
                // failed".
                const bool saved = screen && screen->grabWindow(0).save(QString::fromStdString(path));
                PreviewBridgeEngine::say(std::string("shot ") + (saved ? "saved" : "failed"));
            } else if (command == "screens") {
                previewReportScreens(screens);
            } else if (command == "windowList") {
                Rect bounds;
                line >> bounds.x >> bounds.y >> bounds.width >> bounds.height;
                PreviewBridgeEngine::say("desktop " + previewFrame(QtScreens::fromWindowList(bounds)));
            } else if (command == "sync") {
                // What changed up to now, then a mark: the lines before it
                // are the current state.
                reportChanges();
                PreviewBridgeEngine::say("synced");
            } else if (command == "quit") {
                application.quit();
            }
        }
    });
    // Printed once setup is done and just before the event loop starts, so a driver can wait for
    // this line.
    PreviewBridgeEngine::say(std::string("ready ") + (listener ? "x11 " : "") + x11->status());
    const int result = application.exec();
    // The session stops after the loop returns, before the objects it uses are destroyed.
    session->stop();
    return result;
}

}  // namespace
}  // namespace vexmoor

int main(int argc, char** argv) { return vexmoor::previewMain(argc, argv); }
