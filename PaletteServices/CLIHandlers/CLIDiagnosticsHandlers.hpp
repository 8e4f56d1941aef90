#pragma once

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteCore/Async/Task.hpp"
#include "PaletteCore/CLI/CLIDiagnosticRecords.hpp"
#include "PaletteCore/CLI/CLIStatusRecords.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteServices/Diagnostics/CLIDiagnosticsBackend.hpp"
#include "PaletteServices/Engine/PaletteEngine.hpp"
#include "PaletteServices/IPC/CLIEventSink.hpp"
#include "PaletteServices/System/DedicatedThreads.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

// The control socket's diagnostics that look at Cubase through
// Accessibility: diag selection, snap, diff, ax, menumap and lag. Each
// handler chooses the one Cubase it acts on, runs the backend's blocking
// work on a thread of its own, times it, and shapes the result record.
// Failures are thrown: a CLIError where the handler words it; the backend's
// DiagnosticErrors, file-system and engine errors unchanged.
//
// Main thread only; it must outlive the requests it runs, and go before
// the main executor.
class CLIDiagnosticsHandlers {
public:
    // The one running Cubase a command acts on.
    struct CubaseTarget {
        std::int32_t pid = 0;
        std::optional<std::string> language;
        // Absent when the language is known but has no table.
        const CubaseUITable* table = nullptr;
        bool isFrontmost = false;
    };

    // Snapshot names: at most this many characters, and this many bytes
    // once composed, so that "<name>.txt" stays a valid file name.
    static constexpr std::size_t maxSnapshotNameCharacters = 64;
    static constexpr std::size_t maxSnapshotNameBytes = 200;
    // A snapshot file larger than this is not read.
    static constexpr std::size_t maxSnapshotFileBytes = 16 * 1024 * 1024;
    // Seconds after a track change whose reads count as its latency.
    static constexpr double trackChangeWindow = 0.5;
    static constexpr double defaultThresholdMs = 50;

    // `clock` gives the boot time the lag measurement and its events use,
    // the same clock the backend's probe reads.
    CLIDiagnosticsHandlers(std::shared_ptr<PaletteEngine> engine, AppPaths paths, CLIDiagnosticsBackend backend,
                           Executor& main, const Clock& clock);

    // Throws CLIError multipleInstances or notConnected.
    CubaseTarget cubaseTarget();
    // Throws CLIError unsupportedLanguage for a target without a table.
    static const CubaseUITable& uiTable(const CubaseTarget& target);

    Task<CLISelectionResult> selection();
    Task<CLISnapResult> snapshot(CLISnapArgs args);
    CLIDiffResult diff(const CLIDiffArgs& args);
    // Never fails: what stops the window read shows in `windowsError`.
    Task<CLIAXResult> accessibilityReport();
    Task<CLIMenuMapResult> buildMenuMap();
    // Streams a progress event a second and one per track change. A
    // cancelled request stops the measurement through its stop test and
    // ends with TaskCancelled, computing no result.
    Task<CLILagResult> measureLag(CLILagArgs args, CLIEventSink sink);

    // The requested name trimmed of blanks and tabs and composed (NFC):
    // 1 to 64 characters, each a letter or number (with its combining marks),
    // a space, "-" or "_", and at most 200 bytes. Throws CLIError usage.
    static std::string snapshotName(std::string_view requested);
    // Where the snapshot of an already checked name is stored.
    std::filesystem::path snapshotFile(const std::string& name) const;

    // Measurements on their threads whose result has not come back.
    std::size_t runningJobs() const { return threads_.pendingCount(); }

private:
    MenuSnapshot loadSnapshot(std::string_view requested) const;
    double uptime() const;

    std::shared_ptr<PaletteEngine> engine_;
    AppPaths paths_;
    CLIDiagnosticsBackend backend_;
    Executor& main_;
    const Clock& clock_;
    DedicatedThreads threads_;
};

}  // namespace vexmoor
