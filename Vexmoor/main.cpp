// The menu-bar app: claims the instance (or hands over to the running copy
// and quits), builds its long-lived objects in a fixed order, runs the event
// loop and stops them in order when it ends.

#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteCore/Persistence/AppDefaults.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteCore/Session/PaletteSession.hpp"
#include "PaletteServices/Accessibility/AccessibilityPermission.hpp"
#include "PaletteServices/Engine/PaletteEngine.hpp"
#include "PaletteServices/HotKeys/KeyboardLayout.hpp"
#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/SerialQueue.hpp"
#include "PaletteServices/X11/DesktopKeyboard.hpp"
#include "PaletteServices/X11/X11Connection.hpp"
#include "PaletteServices/Engine/BundledScriptTemplate.hpp"
#include "Vexmoor/App/AboutCredits.hpp"
#include "Vexmoor/App/AppCore.hpp"
#include "Vexmoor/App/ExitDeadline.hpp"
#include "Vexmoor/App/widgets/AboutDialog.hpp"
#include "Vexmoor/App/widgets/ApplicationMenuBar.hpp"
#include "Vexmoor/App/PaletteBridge.hpp"
#include "Vexmoor/App/widgets/KeyWindowObserver.hpp"
#include "Vexmoor/App/SingleInstanceClaim.hpp"
#include "Vexmoor/Controls/KeyComboFormatter.hpp"
#include "Vexmoor/Controls/RegularAppWindows.hpp"
#include "Vexmoor/Onboarding/widgets/OnboardingView.hpp"
#include "Vexmoor/Onboarding/widgets/OnboardingWindowController.hpp"
#include "Vexmoor/Palette/widgets/PalettePanelController.hpp"
#include "Vexmoor/Settings/InterfaceTranslations.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Settings/SettingsSystem.hpp"
#include "Vexmoor/Settings/UserPreferences.hpp"
#include "Vexmoor/Settings/widgets/SettingsWindowController.hpp"
#include "Vexmoor/StatusItem/widgets/TrayStatusItem.hpp"
#include "Vexmoor/Support/QtExecutor.hpp"
#include "Vexmoor/Support/QtTexts.hpp"
#include "Vexmoor/Support/ScreenIdentity.hpp"
#include "Vexmoor/Support/widgets/AppStyle.hpp"
#include "Vexmoor/Support/widgets/QtScreens.hpp"
#include "Vexmoor/Toasts/ToastPresenter.hpp"
#include "Vexmoor/Toasts/widgets/ToastWidgets.hpp"

#include <QApplication>
#include <QSystemTrayIcon>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace vexmoor {
namespace {

// How long the teardown after a stop that no quit began may take: it joins
// worker threads whose work is done, which takes milliseconds.
constexpr std::chrono::seconds appMainExitDeadline{2};

bool appMainTrayWanted() { return MenuBarIconPreference{&JSONFileDefaults::shared(), {}}.isVisible(); }

int appMain(int argc, char** argv) {
    const AppVariant variant = currentAppVariant();
    const AppPaths paths = AppPaths::standard(variant);

    // One copy runs: the lock decides, first thing, before the display and
    // the toolkit, so that from the first moment the tool sees an app that
    // is starting and waits for its socket. A second copy hands over
    // before it builds anything.
    auto claim = InstanceClaim::claim(paths);

    // The palette, its focus hand-back and the hot keys speak X11.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName("Vexmoor");
    AppStyle::install();

    if (claim.role == InstanceClaim::Role::second) {
        const bool trayShown = appMainTrayWanted() && QSystemTrayIcon::isSystemTrayAvailable();
        const auto problem = handOverProblem(handOver(paths.socket().string(), handOverCommand(trayShown)));
        if (!problem) return 0;
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    if (claim.role == InstanceClaim::Role::firstWithoutLock) std::fprintf(stderr, "%s\n", claim.problem.c_str());

    InterfaceTranslations::installAtLaunch();
    QtTexts::install();
    QtExecutor executor;
    QtScreens screens;
    auto x11 = X11Connection::open(executor);
    if (!x11->isAvailable()) std::fprintf(stderr, "Vexmoor: the display is %s\n", x11->status().c_str());

    AppCore core(executor, variant, paths, [&executor] { executor.post([] { QCoreApplication::quit(); }); });
    // The engine finds Cubase's monitor among the palette's screens.
    core.create(x11, [&screens] { return ScreenIdentity::frames(screens); }, &QtScreens::fromWindowList);
    const auto engine = core.sharedEngine();

    // The toasts, then the palette window and its bridge to the session.
    std::shared_ptr<PalettePanelController> panel;
    auto escapes = std::make_shared<X11EscapeListener>(x11);
    auto monitor = std::make_shared<GlobalToastEscapeMonitor>(
        escapes, [&panel](unsigned long time) { return panel && time <= panel->lastKeyTime(); });
    auto toasts = makeWindowToastPresenter(executor, monitor);
    panel = std::make_shared<PalettePanelController>(
        std::weak_ptr<PaletteControlling>(), [engine] { return engine->settings(); },
        [engine](const std::string& displayKey, const Settings::Position& position) {
            // A position that cannot be saved is simply not remembered.
            try {
                engine->updateSettings([&](Settings& settings) { settings.palette.positions[displayKey] = position; });
            } catch (...) {
            }
        },
        toasts, screens, std::make_shared<X11WindowFocus>(x11));
    panel->prepareWindow();
    SystemClock clock;
    auto bridge = std::make_shared<PaletteBridge>(std::make_shared<LivePaletteBridgeEngine>(engine), panel, clock);
    // The palette's tables are made again there after a change, away from
    // the windows and the hot key.
    SerialQueue paletteTables("ad.tesk.Vexmoor.palette-tables");
    auto session = PaletteSession::make(
        engine, bridge,
        [&clock] { return std::chrono::time_point_cast<DateTicks>(clock.wallNow()); }, executor, &paletteTables);
    bridge->setSession(session);
    // A child of the palette's window: it goes with it.
    new KeyWindowObserver(panel->panel(), bridge);
    panel->setController(bridge);
    engine->setPresenter(bridge);
    engine->setPaletteRequestHandler([bridge = bridge.get()](const PaletteRequest& request) { bridge->handle(request); });

    // The windows, closed until asked for.
    KeyboardLayout layout(executor, x11, [] {});
    const auto formatter = KeyComboFormatter::currentLayout(layout);
    auto settingsWindow = std::make_unique<SettingsWindowController>(engine, nullptr, formatter, executor);
    auto onboardingWindow = std::make_unique<OnboardingWindowController>(
        engine, RegularAppWindows::shared(), executor, formatter, [] { return AccessibilityPermission::isTrusted(); });
    bool quitBegan = false;
    engine->setAppHooks({
        .openSettings = [w = settingsWindow.get()](std::optional<std::string> tab) { w->show(tab); },
        .openOnboarding = [w = onboardingWindow.get()] { w->show(); },
        // The settings window has no per-item editing yet: it opens as is.
        .openSettingsEditor =
            [w = settingsWindow.get()](const ItemRef& ref) {
                w->show();
                if (w->model()) w->model()->edit(ref);
            },
        .openHelp = [w = onboardingWindow.get()] { w->show(); },
        // The one deadline of a quit, whatever the stop waits on: the
        // engine's wait for its files ends before it, so what is owed is
        // saved and the socket goes first; the teardown after them (joining
        // a worker still busy with a large file) is cut at it.
        .quitting =
            [&quitBegan] {
                quitBegan = true;
                armExitDeadline(PaletteEngine::quitDeadline, 0);
            },
        // A quit that gets here is decided. Qt's own quit closes every
        // window first and gives up when one refuses, so the settings
        // window goes first, without asking: unsaved work there must not
        // leave the app running with its engine stopped.
        .terminate =
            [&executor, w = settingsWindow.get()] {
                executor.post([w] {
                    w->windowWillClose();
                    QCoreApplication::quit();
                });
            },
    });

    // A Quit the user picks asks the settings window's close guard first:
    // unsaved work there keeps the app running while its tab asks the
    // user, and the answer carries the quit on or calls it off.
    const auto userQuit = [&core, w = settingsWindow.get()] { w->closeForQuit([&core] { core.quit(); }); };

    // The app's menus in the settings window: About, Settings…, Quit (off
    // while the palette is the key window) and Edit.
    const AboutContent about = AboutContent::ofThisBuild(BundledScriptTemplate::resourceDirectory());
    settingsWindow->setMenuBar([&, w = settingsWindow.get()](QWidget& window) {
        return makeApplicationMenuBar(window, {
            .perform =
                [&userQuit, &about, w](ApplicationMenuAction which) {
                    switch (which) {
                        case ApplicationMenuAction::about: showAboutDialog(about); break;
                        case ApplicationMenuAction::settings: w->show(); break;
                        case ApplicationMenuAction::quit: userQuit(); break;
                    }
                },
            .paletteIsKeyWindow = [&panel] { return panel->panel().isActiveWindow(); },
        });
    });

    // The tray icon, shown unless the user hid it; the settings window
    // switches it live.
    std::unique_ptr<TrayStatusItem> tray;
    const auto updateTray = [&] {
        if (!appMainTrayWanted()) {
            tray.reset();
        } else if (!tray) {
            tray = std::make_unique<TrayStatusItem>(
                *engine, [formatter](const KeyCombo& combo) { return formatter.display(combo); }, userQuit);
        }
    };
    updateTray();
    setMenuBarIconObserver([&executor, &updateTray] { executor.post([&updateTray] { updateTray(); }); });

    core.start(bridge);

    // A clean home (script not installed, documents never reached) opens setup.
    const auto& status = engine->status();
    if (status.documents != DocumentsAccess::granted && !status.script.isInstalled) onboardingWindow->show();
    // In words: the reason's own form is in the log.
    if (const auto& notice = core.socketNotice()) std::fprintf(stderr, "%s\n", notice->c_str());
    std::fprintf(stderr, "Vexmoor: running (%s)\n", core.isServing() ? paths.socket().c_str() : "no control socket");

    const int result = application.exec();

    // In order: the settings window closes (keeping its frame) if it is
    // still open, the palette stops taking input, the socket goes, the
    // engine stops (saving what it owes).
    setMenuBarIconObserver({});
    settingsWindow->windowWillClose();
    session->stop();
    core.shutdown();
    std::fprintf(stderr, "Vexmoor: stopped\n");
    // What follows only tears down; a worker stuck in a call that never
    // returns must not keep the process from ending. A quit has its
    // deadline already.
    if (!quitBegan) armExitDeadline(appMainExitDeadline, result);
    return result;
}

}  // namespace
}  // namespace vexmoor

int main(int argc, char** argv) { return vexmoor::appMain(argc, argv); }
