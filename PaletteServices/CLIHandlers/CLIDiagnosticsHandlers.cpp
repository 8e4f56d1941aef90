/*
 * Implements the Cubase diagnostics commands of the control socket. Each handler first checks its
 * arguments and picks the target from the engine's status. It then hands one blocking backend
 * call, which captures only copies, to `threads_` and awaits it before building the result record.
 * Snapshots are checked names stored as 0600 text files inside 0700 folders, and `diff` reads two
 * of them back. `measureLag` owns an engine observer and a spawned progress task through a
 * `LagRequestHold`, and turns the request's stop token into an atomic flag that the backend polls.
 */
#include "PaletteServices/CLIHandlers/CLIDiagnosticsHandlers.hpp"

#include "PaletteCore/Async/Sleep.hpp"
#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/ISODate.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "PaletteCore/Support/UnicodeCategories.hpp"
#include "PaletteServices/Diagnostics/CLIErrorText.hpp"
#include "PaletteServices/Diagnostics/DiagnosticError.hpp"
#include "PaletteServices/Engine/ErrorText.hpp"
#include "PaletteServices/System/Log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <stop_token>
#include <system_error>
#include <vector>

namespace vexmoor {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Fractional milliseconds, so 1500 µs gives 1.5 rather than a truncated 1.
double milliseconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Keeps absence as absence; 0.0123 s becomes 12.3 ms.
std::optional<double> timesThousand(std::optional<double> seconds) {
    if (!seconds) return std::nullopt;
    return *seconds * 1000;
}

// One character of a snapshot name: a letter or number with its combining
// marks, a space, "-" or "_".
bool isSnapshotNameCharacter(std::string_view character) {
    // `character` is the text of one grapheme, so these three pass only when they stand alone.
    if (character == " " || character == "-" || character == "_") return true;
    std::size_t position = 0;
    // The grapheme's first scalar must be a letter or number; `decodeScalar` advances `position`
    // past it.
    const char32_t first = unicode::decodeScalar(character, position);
    if (!unicode::isLetter(first) && !unicode::isNumeric(first)) return false;
    // Every further scalar must be a combining mark, so a decomposed "é" (e plus acute) passes
    // while a letter followed by anything else is refused.
    while (position < character.size()) {
        if (!unicode::isMark(unicode::decodeScalar(character, position))) return false;
    }
    return true;
}

// Every missing folder of `folder` made with 0700; those already there are
// left as they are. Throws filesystem_error.
void createPrivateDirectories(const fs::path& folder) {
    // Walks up from `folder`, collecting each path that does not exist, until it reaches one that
    // does.
    std::vector<fs::path> missing;
    for (fs::path path = folder; !path.empty() && !fs::exists(path); path = path.parent_path()) {
        missing.push_back(path);
        // A root is its own parent, so without this a missing root would repeat forever.
        if (path == path.parent_path()) break;
    }
    // Outermost first, so each `mkdir` finds its parent already made.
    for (auto path = missing.rbegin(); path != missing.rend(); ++path) {
        // EEXIST is accepted, so a folder that appears between the `exists` check and here is not
        // an error.
        if (::mkdir(path->c_str(), 0700) != 0 && errno != EEXIST)
            throw fs::filesystem_error("cannot create the folder", *path,
                                       std::error_code(errno, std::generic_category()));
    }
    // A `folder` that already existed as a file is never made above, so it is caught here.
    if (!fs::is_directory(folder))
        throw fs::filesystem_error("not a folder", folder, std::make_error_code(std::errc::not_a_directory));
}

// The bytes of a small regular file; nothing for anything else (a link,
// a folder, a FIFO, a file too large or unreadable).
std::optional<std::string> readSmallRegularFile(const fs::path& file, std::size_t limit) {
    // `followLinks = false` keeps a link from being read through; any nonzero `errorNumber` the
    // read reports gives no contents.
    auto contents = fileio::readBoundedFile(file, limit, {.followLinks = false});
    if (contents.errorNumber != 0) return std::nullopt;
    return std::move(contents.data);
}

// Width and height are set only when the backend knew the size; otherwise they keep the record's
// defaults.
CLIAXResult::Window window(const AccessibilityDiagnostics::WindowInfo& info) {
    CLIAXResult::Window window{.title = info.title, .isMain = info.isMain, .description = info.description};
    if (info.size) {
        window.width = info.size->width;
        window.height = info.size->height;
    }
    return window;
}

// The epochs seen during one lag measurement; main thread only.
struct TrackChangeRecorder {
    // Starts at the engine's current epoch, so the first update with that same epoch is not
    // counted as a change.
    std::int64_t epoch = 0;
    std::vector<double> times;  // uptimes of the changes, in order
};

// Monotonic time as seconds in a double, the unit the lag events and `LagStatistics` use.
double uptimeOn(const Clock& clock) {
    return std::chrono::duration<double>(clock.monotonicNow().time_since_epoch()).count();
}

// Runs until cancelled: once a second it reports the seconds since `start` and how many track
// changes the shared recorder holds so far.
Task<void> sendProgress(CLIEventSink sink, std::shared_ptr<const TrackChangeRecorder> recorder, const Clock* clock,
                        double start, double seconds) {
    for (;;) {
        co_await sleepFor(1s);
        sink.sendEncoding(CLILagEvent{.kind = CLILagEvent::Kind::progress,
                                      .elapsed = uptimeOn(*clock) - start,
                                      .duration = seconds,
                                      .trackChanges = static_cast<std::int64_t>(recorder->times.size())});
    }
}

// What a lag request holds from its observer on: released on every way
// out, a cancellation included.
struct LagRequestHold {
    std::shared_ptr<PaletteEngineAPI> engine;
    ObserverToken observer;
    SharedTask<void> progress;

    // Cancels the progress task and removes the observer, so neither sends events once the request
    // has ended by any path.
    ~LagRequestHold() {
        progress.cancel();
        engine->removeObserver(observer);
    }
};

}  // namespace

// `threads_` is given the main executor.
CLIDiagnosticsHandlers::CLIDiagnosticsHandlers(std::shared_ptr<PaletteEngineAPI> engine, AppPaths paths,
                                               CLIDiagnosticsBackend backend, Executor& main, const Clock& clock)
    : engine_(std::move(engine)),
      paths_(std::move(paths)),
      backend_(std::move(backend)),
      main_(main),
      clock_(clock),
      threads_(main) {}

double CLIDiagnosticsHandlers::uptime() const { return uptimeOn(clock_); }

// With no Cubase in the status, a multiple-instances state gives its own error, and every other
// state reads as not running.
CLIDiagnosticsHandlers::CubaseTarget CLIDiagnosticsHandlers::cubaseTarget() {
    const EngineStatus& status = engine_->status();
    if (!status.cubase) {
        if (status.connection == ConnectionState::multipleInstances)
            throw CLIError("multipleInstances", L("More than one Cubase is running."));
        throw CLIError("notConnected", L("Cubase is not running."));
    }
    const CubaseStatus& cubase = *status.cubase;
    // A known language takes its own table, which may be null when unsupported; an unknown
    // language falls back to the US table.
    return {
        .pid = cubase.pid,
        .language = cubase.language,
        .table = cubase.language ? CubaseUITable::forLanguage(*cubase.language) : &CubaseUITable::us(),
        .isFrontmost = cubase.isFrontmost,
    };
}

// Turns a null table into the user-facing error. Handlers that cannot work without a matching
// table call this before any work starts.
const CubaseUITable& CLIDiagnosticsHandlers::uiTable(const CubaseTarget& target) {
    if (!target.table)
        throw CLIError("unsupportedLanguage",
                       L("Cubase's interface language (%@) is not supported yet: only English menus can be read.",
                         target.language.value_or("?")));
    return *target.table;
}

Task<CLISelectionResult> CLIDiagnosticsHandlers::selection() {
    const CubaseTarget target = cubaseTarget();
    const CubaseUITable* table = &uiTable(target);
    // Captures copies of the backend, the pid and the table pointer, not `this`, so the worker
    // thread never touches handler state.
    auto read = [backend = backend_, pid = target.pid, table] { return backend.selection(pid, *table); };
    auto reading = threads_.run("diag.selection", std::move(read));
    const auto report = co_await reading;

    CLISelectionResult result{
        .selection = std::string(toString(report.selection)),
        .undoTitle = report.undoTitle,
        .cubaseFrontmost = target.isFrontmost,
        .discoveryMs = milliseconds(report.discovery),
        .readMs = milliseconds(report.averageRead),
    };
    // Each indicator's enum becomes its name for the record.
    for (const auto& state : report.indicators) {
        result.indicators.push_back(
            {.name = std::string(toString(state.indicator)), .path = state.path, .isEnabled = state.isEnabled});
    }
    co_return result;
}

std::string CLIDiagnosticsHandlers::snapshotName(std::string_view requested) {
    const auto refuse = [] {
        return CLIError(CLIErrorCode::usage, L("A snapshot name has letters, digits, spaces, - and _ only."));
    };
    // Invalid UTF-8 comes back changed from `validUTF8`, which is how it is detected and refused.
    if (unicode::validUTF8(requested) != requested) throw refuse();
    // Composed, so that one name typed composed or decomposed is one file.
    std::string name = unicode::nfc(unicode::trimmedHorizontalWhitespace(requested));
    // The byte limit is checked after composing, on the form that becomes the file name.
    if (name.empty() || name.size() > maxSnapshotNameBytes) throw refuse();
    std::size_t characters = 0;
    unicode::GraphemeCursor cursor(name);
    for (unicode::Grapheme character; cursor.next(character);) {
        // Counts graphemes, not bytes: "Mix 2" is 5 characters and passes, while "a/b" is refused
        // at "/", so a name can never add a folder to the path.
        if (++characters > maxSnapshotNameCharacters || !isSnapshotNameCharacter(character.text)) throw refuse();
    }
    return name;
}

fs::path CLIDiagnosticsHandlers::snapshotFile(const std::string& name) const {
    // Takes a name already passed through `snapshotName`, which rules out separators.
    return paths_.snapshotsDirectory() / (name + ".txt");
}

Task<CLISnapResult> CLIDiagnosticsHandlers::snapshot(CLISnapArgs args) {
    // The name is checked before Cubase is looked up, so a bad name is reported even with Cubase
    // closed.
    const std::string name = snapshotName(args.name);
    const CubaseTarget target = cubaseTarget();

    const auto started = clock_.monotonicNow();
    auto read = [backend = backend_, pid = target.pid] { return backend.menuSnapshot(pid); };
    auto reading = threads_.run("diag.snap", std::move(read));
    const MenuSnapshot snapshot = co_await reading;
    // The elapsed time covers the whole wait for the thread, queueing included.
    const auto elapsed = clock_.monotonicNow() - started;

    const fs::path file = snapshotFile(name);
    // Missing folders are made private first; the file is then replaced whole with mode 0600.
    createPrivateDirectories(file.parent_path());
    AtomicFile::write(snapshot.text(), file, 0600);

    co_return CLISnapResult{
        .name = name,
        .path = file.string(),
        .entries = static_cast<std::int64_t>(snapshot.entries.size()),
        .enabled = std::count_if(snapshot.entries.begin(), snapshot.entries.end(),
                                 [](const MenuEntry& entry) { return entry.isEnabled; }),
        .seconds = std::chrono::duration<double>(elapsed).count(),
    };
}

MenuSnapshot CLIDiagnosticsHandlers::loadSnapshot(std::string_view requested) const {
    // Requested names go through the same check as when taking a snapshot, so `diff` cannot reach
    // files outside the snapshots folder.
    const std::string name = snapshotName(requested);
    const auto text = readSmallRegularFile(snapshotFile(name), maxSnapshotFileBytes);
    // A missing, non-regular, oversized or unreadable file, and text that is not valid UTF-8, are
    // all reported as "no snapshot".
    if (!text || unicode::validUTF8(*text) != *text)
        throw CLIError(CLIErrorCode::notFound,
                       L("There is no snapshot called \u201C%@\u201D: take one with vexmoor diag snap.", name));
    return MenuSnapshot::fromText(*text);
}

CLIDiffResult CLIDiagnosticsHandlers::diff(const CLIDiffArgs& args) {
    // `before` is loaded first, so when both are missing the error names it.
    const MenuSnapshot before = loadSnapshot(args.before);
    const MenuSnapshot after = loadSnapshot(args.after);
    CLIDiffResult result;
    for (auto& change : MenuSnapshot::changes(before, after))
        result.changes.push_back({.path = std::move(change.path), .before = change.before, .after = change.after});
    return result;
}

Task<CLIAXResult> CLIDiagnosticsHandlers::accessibilityReport() {
    // Trust and engine status fill the record before any failure can occur, so those fields are
    // always answered.
    const AccessibilityDiagnostics::TrustReport trust = backend_.trust();
    const EngineStatus& status = engine_->status();
    CLIAXResult result{
        .isTrusted = trust.isTrusted,
        .designatedRequirement = trust.codeSigning.designatedRequirement,
        .identifier = trust.codeSigning.identifier,
        .teamIdentifier = trust.codeSigning.teamIdentifier,
        .signingStatus = trust.codeSigning.status,
        .executable = trust.codeSigning.executable,
        .cubaseRunning = status.cubase.has_value(),
        .cubaseFrontmost = status.cubase ? std::optional<bool>(status.cubase->isFrontmost) : std::nullopt,
    };
    try {
        const CubaseTarget target = cubaseTarget();
        // Checked after `cubaseTarget`, so "not running" takes precedence over "not trusted".
        if (!trust.isTrusted) throw DiagnosticError::notTrusted();
        // Unlike `selection`, an unsupported language does not stop the report; the window read
        // falls back to the US table.
        const CubaseUITable* table = target.table ? target.table : &CubaseUITable::us();
        auto read = [backend = backend_, pid = target.pid, table] { return backend.windows(pid, *table); };
        auto reading = threads_.run("diag.ax", std::move(read));
        const auto report = co_await reading;
        if (report.focusedWindow) result.focusedWindow = window(*report.focusedWindow);
        for (const auto& info : report.windows) result.windows.push_back(window(info));
        result.mainWindowTitle = report.mainWindowTitle;
        // The kind means something only when read with Cubase's own table.
        if (target.table) result.mainWindowKind = std::string(toString(report.mainWindowKind));
        result.focusedElement = report.focusedElement;
    } catch (const TaskCancelled&) {
        throw;  // nobody waits for the answer
    } catch (const CLIError& error) {
        result.windowsError = error.message();
    } catch (const DiagnosticError& error) {
        result.windowsError = CLIErrorText::error(error).message();
    } catch (const std::exception& error) {
        result.windowsError = ErrorText::logged(error, Log("diagnostics"));
    }
    co_return result;
}

Task<CLIMenuMapResult> CLIDiagnosticsHandlers::buildMenuMap() {
    auto building = engine_->buildMenuMap();
    // Awaits the engine's build; `builtAt` is returned as an ISO date string.
    const MenuMapStatus status = co_await std::move(building);
    co_return CLIMenuMapResult{.mappedCommands = status.mappedCommands,
                               .totalCommands = status.totalCommands,
                               .builtAt = formatISODate(status.builtAt)};
}

Task<CLILagResult> CLIDiagnosticsHandlers::measureLag(CLILagArgs args, CLIEventSink sink) {
    // Both arguments are range-checked before Cubase is looked up, so usage errors come first.
    const double seconds = args.seconds.value_or(CLILagArgs::defaultSeconds);
    if (!CLILagArgs::secondsRange.contains(seconds))
        throw CLIError(CLIErrorCode::usage, L("--seconds must be between %ld and %ld.",
                                              static_cast<std::int64_t>(CLILagArgs::secondsRange.lower),
                                              static_cast<std::int64_t>(CLILagArgs::secondsRange.upper)));
    const double thresholdMs = args.thresholdMs.value_or(defaultThresholdMs);
    if (!CLILagArgs::thresholdRange.contains(thresholdMs))
        throw CLIError(CLIErrorCode::usage, L("--threshold must be between %ld and %ld.",
                                              static_cast<std::int64_t>(CLILagArgs::thresholdRange.lower),
                                              static_cast<std::int64_t>(CLILagArgs::thresholdRange.upper)));
    const CubaseTarget target = cubaseTarget();
    const CubaseUITable* table = &uiTable(target);

    const double start = uptime();
    auto recorder = std::make_shared<TrackChangeRecorder>(TrackChangeRecorder{.epoch = engine_->context().epoch});
    const Clock* clock = &clock_;
    // Ignores non-context messages and updates that repeat the last epoch. Starting at epoch 7,
    // updates 7, 8, 8, 9 record two changes, each sending an event with its count.
    auto onMessage = [recorder, sink, clock, start, seconds](const ScriptMessage& message) {
        const auto* update = message.as<ScriptContextUpdate>();
        if (!update || update->epoch == recorder->epoch) return;
        recorder->epoch = update->epoch;
        recorder->times.push_back(uptimeOn(*clock));
        sink.sendEncoding(CLILagEvent{.kind = CLILagEvent::Kind::trackChange,
                                      .elapsed = recorder->times.back() - start,
                                      .duration = seconds,
                                      .trackChanges = static_cast<std::int64_t>(recorder->times.size()),
                                      .epoch = update->epoch});
    };
    const ObserverToken observer = engine_->addScriptMessageObserver(std::move(onMessage));
    auto progress = spawnShared(main_, sendProgress(sink, recorder, clock, start, seconds));
    // Built only once both the observer and the progress task exist; its destructor releases them
    // on every exit, including the cancellation below.
    const LagRequestHold hold{.engine = engine_, .observer = observer, .progress = std::move(progress)};

    // Set from whichever thread cancels the request, read by the
    // measurement between its reads.
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    // The callback flips the shared flag from whichever thread requests the stop, and is
    // unregistered when this scope ends.
    const std::stop_token stop = co_await currentStopToken();
    auto setStopped = [stopped] { stopped->store(true); };
    const std::stop_callback onCancel(stop, setStopped);
    // Holds `stopped` by shared pointer, so the flag outlives this frame for as long as the worker
    // still polls it.
    auto measure = [backend = backend_, pid = target.pid, table, seconds, stopped] {
        return backend.measureLag(pid, *table, seconds, [stopped] { return stopped->load(); });
    };
    auto measuring = threads_.run("diag.lag", std::move(measure));
    const std::vector<LagSample> samples = co_await measuring;
    // After a stopped measurement returns, this throws TaskCancelled, so its partial samples are
    // never reported.
    co_await checkCancellation();

    // The threshold is passed in seconds: 50 ms becomes 0.05.
    const LagReport report = LagStatistics::report(samples, recorder->times, trackChangeWindow, thresholdMs / 1000);
    CLILagResult result{
        .seconds = seconds,
        .samples = report.sampleCount,
        .p50Ms = timesThousand(report.p50),
        .p95Ms = timesThousand(report.p95),
        .p99Ms = timesThousand(report.p99),
        .maxMs = timesThousand(report.maximum),
        .thresholdMs = thresholdMs,
        .trackChangeMedianMs = timesThousand(report.trackChangeMedian),
        .trackChangeP95Ms = timesThousand(report.trackChangeP95),
        .stalledTrackChanges = report.stalledTrackChanges,
    };
    for (const LagSample& stall : report.stalls)
        result.stalls.push_back({.at = stall.start - start, .ms = stall.duration * 1000});
    for (const auto& change : report.trackChanges)
        result.trackChanges.push_back({.at = change.time - start, .maxMs = timesThousand(change.maximumLatency)});
    co_return result;
}

}  // namespace vexmoor
