#pragma once

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteCore/Async/Executor.hpp"
#include "PaletteCore/Cubase/DirectoryListing.hpp"
#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteServices/Accessibility/AccessibilityReading.hpp"
#include "PaletteServices/Cubase/CubaseMonitoring.hpp"
#include "PaletteServices/Engine/EngineScheduler.hpp"
#include "PaletteServices/Engine/ScriptTransport.hpp"
#include "PaletteServices/Engine/SystemServices.hpp"
#include "PaletteServices/Files/FileWatcher.hpp"
#include "PaletteServices/HotKeys/HotKeyRegistering.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

class X11Connection;

// Everything the engine reaches outside its own process through: one
// service behind each interface, plus plain values and factories. The
// production set opens, registers and watches nothing; each service starts
// working only when the engine starts it. Tests hand the engine fakes
// (tests/kit).
struct EngineDependencies {
    using FileWatcherFactory = std::function<std::unique_ptr<FileWatching>(
        const std::filesystem::path& folder, std::set<std::string> fileNames, FileWatcher::Handler handler)>;
    // Gives the script template's text, or throws (EngineError
    // templateMissing, a read error). Callable from any thread.
    using TemplateLoader = std::function<std::string()>;
    // Replaces a whole file atomically with the given mode; throws
    // PersistenceError, or the platform's file error for a missing folder.
    using FileWriter =
        std::function<void(std::string_view data, const std::filesystem::path& url, std::uint16_t permissions)>;

    // The preference-folder watcher gathers Cubase's rewrites for a second
    // and waits for two quiet ones.
    static constexpr std::chrono::seconds watcherLatency{1};
    static constexpr std::chrono::seconds watcherQuietInterval{2};

    AppVariant variant = AppVariant::development;
    AppPaths paths;
    std::filesystem::path home;
    std::shared_ptr<ScriptTransport> transport;
    std::shared_ptr<HotKeyRegistering> hotKeys;
    std::shared_ptr<AccessibilityReading> accessibility;
    std::shared_ptr<CubaseMonitoring> monitor;
    FileWatcherFactory makeFileWatcher;
    std::shared_ptr<EngineScheduler> scheduler;
    std::shared_ptr<SystemServices> system;
    TemplateLoader loadTemplate;
    std::shared_ptr<const DirectoryListing> listing;
    // What the main thread and the system gave implicitly elsewhere: the
    // executor the engine's tasks run on and the clock of its dates and
    // intervals (both outlive the engine), and the writer of the files it
    // installs outside its data folder and of the user's documents, so that
    // a refused write can be tested by a process that may write anywhere.
    Executor* executor = nullptr;
    const Clock* clock = nullptr;
    FileWriter writeFile;
    // Where the catalog pipeline and the index builds run, off the main
    // thread; their results come back to `executor`.
    std::shared_ptr<Executor> worker;

    // The services of this desktop for a build variant and data folder.
    // `x11` is the connection hot keys, keyboard layout, front-most
    // application and window bounds share; `main` runs the engine.
    // `screens` gives the monitors' frames in screen space, the primary
    // first, on the main thread; without it the root window is one screen.
    // `fromWindowList` brings window bounds into the frames' points where
    // the desktop scales.
    static EngineDependencies production(Executor& main, std::shared_ptr<X11Connection> x11, AppVariant variant,
                                         AppPaths paths, std::function<std::vector<Rect>()> screens = {},
                                         std::function<Rect(const Rect&)> fromWindowList = {});
};

}  // namespace vexmoor
