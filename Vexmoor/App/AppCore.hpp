#pragma once

#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteCore/Support/Geometry.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

class CLICommandRouter;
class CLIServer;
class Executor;
class PaletteEngine;
class PalettePresenting;
class QuitSignals;
class SerialQueue;
class X11Connection;

// The app's long-lived objects below its windows, made, started and stopped
// in one fixed order. The windows (palette, session, settings, onboarding)
// and the tray are made by the entry point around start(); this part owns
// the engine, the control-socket router and server, and the one quit path
// that the Quit items, `vexmoor quit`, SIGTERM and SIGINT all take.
// Main thread only.
class AppCore {
public:
    // `terminate` ends the event loop; it runs once, after the engine stopped.
    AppCore(Executor& main, AppVariant variant, AppPaths paths, std::function<void()> terminate);
    ~AppCore();
    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;

    // create() makes the engine, the router and the server (the windows
    // link to the engine in between); start() makes the data folder,
    // removes the staged copies that writers killed mid-write left there
    // (logging each), serves the control socket and starts the engine. A
    // control socket that cannot start is logged with its path and the
    // reason ("Vexmoor: the CLI socket at … is not available: …"), named in
    // words in an error toast through `toasts`, and the app runs on
    // without it.
    // create() installs the engine's terminate hook; whoever adds the
    // window hooks later sets them together with it.
    // `screens` and `fromWindowList` give the engine the monitors' frames
    // (see EngineDependencies::production).
    void create(std::shared_ptr<X11Connection> x11, std::function<std::vector<Rect>()> screens = {},
                std::function<Rect(const Rect&)> fromWindowList = {});
    void start(const std::weak_ptr<PalettePresenting>& toasts = {});

    // The quit path: the engine stops, then `terminate` ends the loop, and
    // the caller runs shutdown() once the loop has returned.
    void quit();
    // Stops the server (its socket file goes) and then the engine; twice is
    // harmless. The palette session, once it exists, stops before both.
    void shutdown();

    PaletteEngine& engine() { return *engine_; }
    const std::shared_ptr<PaletteEngine>& sharedEngine() const { return engine_; }
    bool isServing() const;
    // What made the control socket unavailable, when it is: the log's line.
    const std::optional<std::string>& socketProblem() const { return socketProblem_; }
    // The same in the user's words: what the toast says.
    const std::optional<std::string>& socketNotice() const { return socketNotice_; }

private:
    void removeLeftoverStagedFiles();

    Executor& main_;
    AppVariant variant_;
    AppPaths paths_;
    std::function<void()> terminate_;
    std::shared_ptr<PaletteEngine> engine_;
    std::unique_ptr<SerialQueue> finder_;
    std::shared_ptr<CLICommandRouter> router_;
    std::unique_ptr<CLIServer> server_;
    std::unique_ptr<QuitSignals> quitSignals_;
    std::optional<std::string> socketProblem_;
    std::optional<std::string> socketNotice_;
};

}  // namespace vexmoor
