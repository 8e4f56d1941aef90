/*
 * Builds the production EngineDependencies for this desktop. One X11 connection is handed to the
 * monitor's workspace, the hot-key system and the system services. The main executor goes to the
 * transport, the watcher factory, the scheduler and the system services. The watcher factory holds
 * `main` by reference, so it must outlive every copy of that factory.
 */
#include "PaletteServices/Engine/EngineDependencies.hpp"

#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteServices/Accessibility/AXReader.hpp"
#include "PaletteServices/Cubase/AppAnnouncement.hpp"
#include "PaletteServices/Cubase/CubaseMonitor.hpp"
#include "PaletteServices/Cubase/SystemWorkspace.hpp"
#include "PaletteServices/Engine/BundledScriptTemplate.hpp"
#include "PaletteServices/Engine/LiveSystemServices.hpp"
#include "PaletteServices/Engine/MIDIScriptTransport.hpp"
#include "PaletteServices/HotKeys/HotKeyCenter.hpp"
#include "PaletteServices/HotKeys/X11HotKeySystem.hpp"
#include "PaletteServices/MIDI/MIDIPortConfiguration.hpp"
#include "PaletteServices/System/SerialQueue.hpp"
#include "PaletteServices/System/UserHome.hpp"

namespace vexmoor {
namespace {

// The monitor reads the workspace for as long as it lives.
struct DesktopMonitor {
    // Members initialize in declaration order, so the workspace exists before the monitor is given
    // it.
    DesktopMonitor(Executor& main, std::shared_ptr<X11Connection> x11)
        : workspace(main, std::move(x11), AnnouncementFolder::defaultPath()), monitor(workspace) {}
    SystemWorkspace workspace;
    CubaseMonitor monitor;
};

// One process-wide clock, created on first use; the pointer handed to the engine stays valid to
// the end of the program.
const Clock& systemClock() {
    static const SystemClock clock;
    return clock;
}

}  // namespace

EngineDependencies EngineDependencies::production(Executor& main, std::shared_ptr<X11Connection> x11,
                                                  AppVariant variant, AppPaths paths,
                                                  std::function<std::vector<Rect>()> screens,
                                                  std::function<Rect(const Rect&)> fromWindowList) {
    // Shared so that the monitor pointer below can alias the member while owning the whole struct.
    // The workspace then lives exactly as long as anyone holds the monitor.
    auto monitor = std::make_shared<DesktopMonitor>(main, x11);
    EngineDependencies dependencies{
        .variant = variant,
        .paths = paths,
        .home = currentUserHome(),
        .transport = std::make_shared<MIDIScriptTransport>(
            main, MIDIScriptTransport::productionPorts(MIDIPortConfiguration::production(variant), paths)),
        .hotKeys = std::make_shared<HotKeyCenter>(std::make_unique<X11HotKeySystem>(x11)),
        .accessibility = std::make_shared<AXReader>(),
        .monitor = std::shared_ptr<CubaseMonitoring>(monitor, &monitor->monitor),
        .makeFileWatcher =
            [&main](const std::filesystem::path& folder, std::set<std::string> fileNames,
                    FileWatcher::Handler handler) -> std::unique_ptr<FileWatching> {
            // Every watcher gets the header's latency and quiet interval; callers choose only the
            // folder, the file names and the handler.
            return std::make_unique<FileWatcher>(main, folder, std::move(fileNames), watcherLatency,
                                                 watcherQuietInterval, std::move(handler));
        },
        .scheduler = std::make_shared<TaskScheduler>(main),
        .system = LiveSystemServices::desktop(main, x11, std::move(screens), std::move(fromWindowList)),
        .loadTemplate = [] { return BundledScriptTemplate::load(); },
        .listing = std::make_shared<FileSystemDirectoryListing>(),
        .executor = &main,
        .clock = &systemClock(),
        .writeFile =
            [](std::string_view data, const std::filesystem::path& url, std::uint16_t permissions) {
                // Nothing is caught here, so AtomicFile's errors reach whoever writes.
                AtomicFile::write(data, url, permissions);
            },
        .worker = std::make_shared<SerialQueue>("ad.tesk.Vexmoor.catalog"),
    };
    return dependencies;
}

}  // namespace vexmoor
