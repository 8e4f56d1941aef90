/*
 * Tests the CLI diagnostics handlers against a started engine and a fake diagnostics backend whose
 * calls are recorded with their process, language, seconds and thread. DiagnosticsRig writes the
 * Cubase language file, starts the fake Cubase processes and the engine, then builds the handlers;
 * each handler task is spawned on the fake time executor and driven until it ends. Its value or
 * exception lands in an Outcome, and errors are turned into "code: message" text for comparison.
 * The tests cover when each command is refused, result shaping, snapshot naming and storage,
 * diffing, lag streaming and cancellation, and menu map building.
 */
#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Support/ISODate.hpp"
#include "PaletteServices/CLIHandlers/CLIDiagnosticsHandlers.hpp"
#include "PaletteServices/Diagnostics/CLIErrorText.hpp"
#include "PaletteServices/Diagnostics/DiagnosticError.hpp"
#include "kit/EngineRig.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <typeinfo>

namespace vexmoor {
namespace {

using namespace test;
namespace fs = std::filesystem;
namespace AXD = AccessibilityDiagnostics;

// Linux has no Accessibility: the diagnostics that need it say so.
constexpr const char* notTrustedText =
    "Vexmoor cannot read Cubase's interface: Linux offers no Accessibility access to it.";

// Holds what a finished task produced: a value when it returned, an exception when it threw, and
// neither while it is still running.
template <class T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    // Either field being set counts as finished, so a task that failed still ends the wait in run.
    bool done() const { return value || error; }
};

// Wraps a task so that its result or exception is written to `outcome` rather than leaving the
// spawned coroutine; the caller must keep `outcome` alive until done() is true.
template <class T>
Task<void> into(Task<T> work, Outcome<T>& outcome) {
    try {
        outcome.value = co_await std::move(work);
    } catch (...) {
        outcome.error = std::current_exception();
    }
}

// Rethrows the stored exception and renders it by type, most specific first. A DiagnosticError
// goes through CLIErrorText::error, so it reads like the CLIError the mapper produces, and
// cancellation becomes the plain word "cancelled". An exception not derived from std::exception is
// not caught and leaves this function.
std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CLIError& e) {
        return e.code().rawValue + ": " + e.message();
    } catch (const DiagnosticError& e) {
        const auto mapped = CLIErrorText::error(e);
        return mapped.code().rawValue + ": " + mapped.message();
    } catch (const TaskCancelled&) {
        return "cancelled";
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Masks with 07777 so the setuid, setgid and sticky bits are compared too; a failed stat gives
// 0xFFFF, which no masked mode can equal, so a missing path never matches 0700 or 0600.
std::uint32_t permissions(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0xFFFF;
}

// Builds a MenuSnapshot from (path, enabled) pairs; the pairs are taken by value so each path can
// be moved into its entry.
MenuSnapshot menus(std::vector<std::pair<MenuPath, bool>> items) {
    std::vector<MenuEntry> entries;
    for (auto& [path, enabled] : items) entries.push_back({.path = std::move(path), .isEnabled = enabled});
    return MenuSnapshot(std::move(entries));
}

// A started engine over the kit, and the diagnostics over a fake backend.
struct DiagnosticsRig : EngineRig {
    // Scripted replies for the trust, selection, window, menu and lag readers, plus a log of every
    // call the handlers make.
    FakeDiagnosticsBackend backend;
    // Records each event streamed to the client with its request ID; `open` is switched off to
    // stand for a closed connection.
    std::shared_ptr<RecordingEventTarget> client = std::make_shared<RecordingEventTarget>();
    // Empty until ready() runs, because the handlers are built over an engine that has already
    // started.
    std::unique_ptr<CLIDiagnosticsHandlers> handlers;
    // Folder that holds lang.cfg, the file ready() writes to set Cubase's language.
    fs::path preferences = services.home.installPreferences();

    // Every rig starts trusted with a known executable; the accessibility test overrides this
    // before calling ready().
    DiagnosticsRig() { backend.setTrust({.isTrusted = true, .codeSigning = {.executable = "/opt/vexmoor/bin/Vexmoor"}}); }

    // `cubases` running (42, 43, ...), the first in front, its lang.cfg
    // saying `language` (none: no file).
    CLIDiagnosticsHandlers& ready(int cubases = 1, std::optional<std::string> language = "us") {
        // The file is truncated before it is written so an earlier language never survives; with
        // no language it is deleted, which the handlers read as English.
        if (language)
            std::ofstream(preferences / "lang.cfg", std::ios::trunc) << *language;
        else
            fs::remove(preferences / "lang.cfg");
        // Process IDs count up from 42, and only the first is frontmost, so with one Cubase every
        // backend call should target 42.
        for (int i = 0; i < cubases; ++i) cubaseRunning(42 + i, i == 0);
        start();
        handlers = std::make_unique<CLIDiagnosticsHandlers>(engine, services.home.paths(), backend.backend(),
                                                            services.time.executor, services.time.clock());
        return *handlers;
    }

    // Spawns the task with an optional stop token and runs fake time until it finishes. If it
    // never does, the EXPECT records a failure and an unfinished outcome is returned.
    template <class T>
    Outcome<T> run(Task<T> work, std::stop_token stop = {}) {
        Outcome<T> outcome;
        spawn(services.time.executor, into(std::move(work), outcome), std::move(stop));
        EXPECT_TRUE(services.time.runUntil([&] { return outcome.done(); }));
        return outcome;
    }
    // Rethrows a task's error so a test expecting success fails on the exception itself.
    template <class T>
    T value(Task<T> work) {
        auto outcome = run(std::move(work));
        if (outcome.error) std::rethrow_exception(outcome.error);
        return *outcome.value;
    }
    // Gives "none" on success so success and failure compare as plain strings in the case tables.
    template <class T>
    std::string failure(Task<T> work) {
        auto outcome = run(std::move(work));
        return outcome.error ? errorText(outcome.error) : "none";
    }
    // Request ID 7 lets the lag test check that every streamed event carries the ID of the request
    // that asked for it.
    CLIEventSink sink() const { return CLIEventSink(7, client); }
    // Seconds on the fake monotonic clock; lag samples use this scale, so the lag test sets sample
    // times from `start` and expects stall times relative to it.
    double uptime() {
        return std::chrono::duration<double>(services.time.clock().monotonicNow().time_since_epoch()).count();
    }
};

TEST(CLIDiagnosticsHandlersTest, TheTargetAndTableDecideWhichCommandsRun) {
    struct Case {
        const char* name;
        int cubases;
        std::optional<std::string> language;
        std::string selection, snap, lag;
    };
    const std::string noLanguage =
        "unsupportedLanguage: Cubase's interface language (de) is not supported yet: only English menus can be read.";
    // With no Cubase or with two, all three commands stop at the target check. With "de" the
    // selection and lag commands are refused for want of a menu table, but the snapshot still runs
    // because it does not use one. A missing lang.cfg behaves like "us".
    const Case cases[] = {
        {"no Cubase", 0, "us", "notConnected: Cubase is not running.", "notConnected: Cubase is not running.",
         "notConnected: Cubase is not running."},
        {"two Cubases", 2, "us", "multipleInstances: More than one Cubase is running.",
         "multipleInstances: More than one Cubase is running.", "multipleInstances: More than one Cubase is running."},
        {"a language without a table", 1, "de", noLanguage, "none", noLanguage},
        {"English", 1, "us", "none", "none", "none"},
        {"no language reads as English", 1, std::nullopt, "none", "none", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case keeps the Cubase processes, lang.cfg and the call log from
        // leaking between cases.
        DiagnosticsRig rig;
        auto& handlers = rig.ready(c.cubases, c.language);
        EXPECT_EQ(rig.failure(handlers.selection()), c.selection);
        EXPECT_EQ(rig.failure(handlers.snapshot({.name = "s"})), c.snap);
        EXPECT_EQ(rig.failure(handlers.measureLag({.seconds = 1}, rig.sink())), c.lag);
        // Every call reaching the backend targets the first process. The snapshot call is recorded
        // with an empty language, and in the "de" case no language-dependent call reaches the
        // backend at all.
        for (const auto& call : rig.backend.calls()) {
            EXPECT_EQ(call.pid, 42);
            if (call.operation != "menuSnapshot") {
                EXPECT_EQ(call.language, "us");
            }
        }
    }
}

TEST(CLIDiagnosticsHandlersTest, SelectionIsReadOnItsThreadAndShaped) {
    DiagnosticsRig rig;
    auto& handlers = rig.ready();
    // Indicator enums become their names, the selection kind becomes "mixed", and microseconds
    // become milliseconds: 2500 µs gives 2.5 and 125 µs gives 0.125.
    rig.backend.setSelection([] {
        return AXD::SelectionReport{
            .indicators = {{SelectionIndicator::somethingSelected, {"Edit", "Select", "None"}, true},
                           {SelectionIndicator::audioSelected, {"Audio", "Open Sample Editor"}, false},
                           {SelectionIndicator::midiSelected, {"MIDI", "Legato"}, std::nullopt}},
            .undoTitle = "Undo Delete",
            .selection = SelectionKind::mixed,
            .discovery = std::chrono::microseconds(2500),
            .averageRead = std::chrono::microseconds(125),
        };
    });
    const auto result = rig.value(handlers.selection());
    EXPECT_EQ(result, (CLISelectionResult{
                          .selection = "mixed",
                          .indicators = {{"somethingSelected", {"Edit", "Select", "None"}, true},
                                         {"audioSelected", {"Audio", "Open Sample Editor"}, false},
                                         {"midiSelected", {"MIDI", "Legato"}, std::nullopt}},
                          .undoTitle = "Undo Delete",
                          .cubaseFrontmost = true,
                          .discoveryMs = 2.5,
                          .readMs = 0.125,
                      }));
    // A single backend call, made on the "diag.selection" thread, shows the reader ran once and
    // off the caller's thread.
    ASSERT_EQ(rig.backend.calls().size(), 1u);
    EXPECT_EQ(rig.backend.calls()[0].thread, "diag.selection");

    // A reader's error passes to the router unchanged.
    rig.backend.setSelection([]() -> AXD::SelectionReport {
        throw DiagnosticError::menuItemNotFound({"Edit", "Undo"});
    });
    // The DiagnosticError reaches the client through the CLI mapping, with its code and the menu
    // path joined by " > ".
    EXPECT_EQ(rig.failure(handlers.selection()), "menuItemNotFound: Cubase has no menu item Edit > Undo.");
}

TEST(CLIDiagnosticsHandlersTest, AccessibilityReportNeverFails) {
    struct Case {
        const char* name;
        int cubases;
        std::optional<std::string> language;
        bool trusted;
        std::function<AXD::WindowsReport()> windows;
        std::optional<std::string> windowsError;
        std::optional<std::string> mainWindowKind;
    };
    // A report with a focused window, one sized and one untitled window, a main window title, a
    // kind and a focused element, reused by most cases.
    const auto project = [] {
        return AXD::WindowsReport{
            .focusedWindow = AXD::WindowInfo{.title = "Mixer", .isMain = false, .description = "Role=\"AXWindow\""},
            .windows = {{.title = "Project", .isMain = true, .size = AXSize{800, 600}, .description = "Title=\"P\""},
                        {.title = std::nullopt, .isMain = false, .description = ""}},
            .mainWindowTitle = "Cubase Pro Project - Song",
            .mainWindowKind = WindowKind::project,
            .focusedElement = "Role=\"AXButton\"",
        };
    };
    // Each failure ends up as message text in windowsError, without a code. An error that is not a
    // DiagnosticError becomes the generic system-log message. With "de" the windows are read but
    // no kind is given.
    const Case cases[] = {
        {"no Cubase", 0, "us", true, project, "Cubase is not running.", std::nullopt},
        {"two Cubases", 2, "us", true, project, "More than one Cubase is running.", std::nullopt},
        {"not trusted", 1, "us", false, project, notTrustedText, std::nullopt},
        {"menu bar unreadable", 1, "us", true,
         []() -> AXD::WindowsReport { throw DiagnosticError::menuBarUnavailable(); },
         "Cubase's menu bar could not be read: Cubase may be busy.", std::nullopt},
        {"another error", 1, "us", true, []() -> AXD::WindowsReport { throw std::runtime_error("lost"); },
         "Vexmoor ran into an unexpected problem. The details are in the system log.", std::nullopt},
        {"English", 1, "us", true, project, std::nullopt, "project"},
        {"no table: read with English, no kind", 1, "de", true, project, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagnosticsRig rig;
        rig.backend.setTrust({.isTrusted = c.trusted, .codeSigning = {.executable = "/opt/vexmoor/bin/Vexmoor"}});
        rig.backend.setWindows(c.windows);
        auto& handlers = rig.ready(c.cubases, c.language);
        const auto result = rig.value(handlers.accessibilityReport());

        // The trust and signing fields come from the backend's trust reply whether or not Cubase
        // could be read.
        EXPECT_EQ(result.isTrusted, c.trusted);
        EXPECT_EQ(result.executable, "/opt/vexmoor/bin/Vexmoor");
        EXPECT_EQ(result.signingStatus, 0);
        EXPECT_EQ(result.cubaseRunning, c.cubases == 1);
        // Frontmost is only known when exactly one Cubase is running; with none or two it stays
        // absent.
        EXPECT_EQ(result.cubaseFrontmost, c.cubases == 1 ? std::optional(true) : std::nullopt);
        EXPECT_EQ(result.windowsError, c.windowsError);
        EXPECT_EQ(result.mainWindowKind, c.mainWindowKind);
        // When the window read failed, no partial window data is reported.
        if (c.windowsError) {
            EXPECT_TRUE(result.windows.empty());
            EXPECT_FALSE(result.focusedWindow);
            continue;
        }
        EXPECT_EQ(result.focusedWindow,
                  (CLIAXResult::Window{.title = "Mixer", .isMain = false, .description = "Role=\"AXWindow\""}));
        // The AXSize of 800 by 600 is split into width and height; a window with no size leaves
        // both at their defaults.
        EXPECT_EQ(result.windows,
                  (std::vector<CLIAXResult::Window>{
                      {.title = "Project", .isMain = true, .width = 800, .height = 600, .description = "Title=\"P\""},
                      {.title = std::nullopt, .isMain = false, .description = ""}}));
        EXPECT_EQ(result.mainWindowTitle, "Cubase Pro Project - Song");
        EXPECT_EQ(result.focusedElement, "Role=\"AXButton\"");
        const auto calls = rig.backend.calls();
        // Only the second call is checked: the window read for process 42 with English, zero
        // seconds, on "diag.ax".
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1], (FakeDiagnosticsBackend::Call{"windows", 42, "us", 0, "diag.ax"}));
    }
}

TEST(CLIDiagnosticsHandlersTest, SnapshotNames) {
    const std::string decomposed = "cafe\u0301";
    struct Case {
        std::string requested;
        std::optional<std::string> name;  // absent: refused
    };
    // A refused name may either return nothing or throw a usage CLIError. Surrounding whitespace
    // is trimmed, decomposed input comes back composed, letters and digits of any script pass, and
    // 64 characters is the limit. Separators, dots, control characters, a leading mark, an emoji,
    // invalid UTF-8 and any space but the plain one are refused.
    const Case cases[] = {
        {"  before\t", "before"},
        {"Take 2_b-c", "Take 2_b-c"},
        {decomposed, "caf\u00E9"},
        {"\u65E5\u672C\u8A9E \u0663", "\u65E5\u672C\u8A9E \u0663"},  // any script, other numerals
        {"a\u0301\u0330", "\u00E1\u0330"},                           // a letter with its marks
        {std::string(64, 'a'), std::string(64, 'a')},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {std::string(65, 'a'), std::nullopt},
        {"a/b", std::nullopt},
        {"..", std::nullopt},
        {"a.txt", std::nullopt},
        {"a\nb", std::nullopt},
        {"a\tb", std::nullopt},
        {"\u0301a", std::nullopt},     // a mark with no letter
        {"\U0001F600", std::nullopt},  // an emoji is no letter
        {"ab\xFF", std::nullopt},      // not UTF-8
        {"a\u00A0b", std::nullopt},    // only the plain space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        // A throw for a name the table accepts fails here on EXPECT_FALSE, and the message is
        // checked to be the same for every refusal.
        try {
            EXPECT_EQ(CLIDiagnosticsHandlers::snapshotName(c.requested), c.name);
        } catch (const CLIError& error) {
            EXPECT_FALSE(c.name);
            EXPECT_EQ(error.code(), CLIErrorCode::usage);
            EXPECT_EQ(error.message(), "A snapshot name has letters, digits, spaces, - and _ only.");
        }
    }

    // Within 64 characters but over 200 bytes: "<name>.txt" would pass the
    // file-name limit of 255 bytes with longer characters.
    std::string wide;
    // 64 three-byte characters make 192 bytes, inside both the character and the byte limit.
    for (int i = 0; i < 64; ++i) wide += "\u65E5";  // 192 bytes
    EXPECT_EQ(CLIDiagnosticsHandlers::snapshotName(wide), wide);
    std::string marked;
    // Each group counts as one character, a letter with its marks, so 40 is within the character
    // limit. Composed, each group is 6 bytes, giving 240 bytes, so the refusal comes from the byte
    // limit.
    for (int i = 0; i < 40; ++i) marked += "a\u0301\u0330\u0331";  // 40 characters, 240 bytes composed
    EXPECT_THROW(CLIDiagnosticsHandlers::snapshotName(marked), CLIError);
}

TEST(CLIDiagnosticsHandlersTest, SnapshotIsStoredPrivatelyAndDiffed) {
    DiagnosticsRig rig;
    auto& handlers = rig.ready();
    auto& clock = rig.services.time.clock();
    // The reader advances the fake clock by 1500 ms, which the result reports as 1.5 seconds.
    rig.backend.setMenuSnapshot([&clock] {
        clock.advance(std::chrono::milliseconds(1500));
        return menus({{{"Edit", "Undo"}, true}, {{"Edit", "Redo"}, false}, {{"File", "Save"}, true}});
    });

    // The name is trimmed to "before"; 3 entries are read, 2 of them enabled.
    const auto taken = rig.value(handlers.snapshot({.name = " before "}));
    const fs::path folder = rig.services.home.paths().root / "snapshots";
    EXPECT_EQ(
        taken,
        (CLISnapResult{
            .name = "before", .path = (folder / "before.txt").string(), .entries = 3, .enabled = 2, .seconds = 1.5}));
    // The snapshot folder is private to the user and the file readable and writable only by the
    // user.
    EXPECT_EQ(permissions(folder), 0700u);
    EXPECT_EQ(permissions(folder / "before.txt"), 0600u);
    {
        std::ifstream in(folder / "before.txt", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        // One line per menu entry in the order read, "[x]" for enabled and "[ ]" for disabled,
        // with the path joined by " > ".
        EXPECT_EQ(text, "[x] Edit > Undo\n[ ] Edit > Redo\n[x] File > Save\n");
    }
    // The snapshot call carries no language and is made on "diag.snap".
    EXPECT_EQ(rig.backend.calls().back(), (FakeDiagnosticsBackend::Call{"menuSnapshot", 42, "", 0, "diag.snap"}));

    // Composed or decomposed, one name is one file.
    rig.backend.setMenuSnapshot([] { return menus({{{"Edit", "Undo"}, false}, {{"Edit", "Redo"}, true}}); });
    // The decomposed and composed spellings name the same file, so the second snapshot overwrites
    // the first and the folder holds two files.
    EXPECT_EQ(rig.value(handlers.snapshot({.name = "cafe\u0301"})).name, "caf\u00E9");
    EXPECT_EQ(rig.value(handlers.snapshot({.name = "caf\u00E9"})).path, (folder / "caf\u00E9.txt").string());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);

    // diff runs directly, not as a task; comparing a snapshot with itself gives no changes.
    EXPECT_TRUE(handlers.diff({.before = "before", .after = "before"}).changes.empty());
    // Changes are ordered by path and hold before and after states; "File > Save" is missing from
    // the later snapshot, so its after state is empty.
    EXPECT_EQ(handlers.diff({.before = "before", .after = "cafe\u0301"}).changes,
              (std::vector<CLIDiffResult::Change>{
                  {"Edit > Redo", false, true}, {"Edit > Undo", true, false}, {"File > Save", true, std::nullopt}}));
}

TEST(CLIDiagnosticsHandlersTest, DiffReadsOnlySmallRegularSnapshotFiles) {
    DiagnosticsRig rig;
    auto& handlers = rig.ready();
    const fs::path folder = rig.services.home.paths().root / "snapshots";
    // One valid snapshot is taken so that each refusal below comes from the `after` file alone.
    rig.value(handlers.snapshot({.name = "good"}));
    { std::ofstream(folder / "latin1.txt", std::ios::binary) << "[x] Caf\xE9\n"; }
    // A FIFO opened for reading would wait for a writer, so diff has to refuse it without reading
    // it.
    ASSERT_EQ(::mkfifo((folder / "fifo.txt").c_str(), 0600), 0);
    // The link points at a valid snapshot, so its refusal comes from being a link.
    fs::create_symlink(folder / "good.txt", folder / "link.txt");
    fs::create_directory(folder / "folder.txt");
    { std::ofstream huge(folder / "huge.txt", std::ios::binary); }
    // resize_file makes the file one byte over the limit without writing its content.
    fs::resize_file(folder / "huge.txt", CLIDiagnosticsHandlers::maxSnapshotFileBytes + 1);

    // A missing file, non-UTF-8 text, a FIFO, a link, a directory and an oversized file all get
    // the same notFound message, with the name in curly quotes.
    for (const char* name : {"never", "latin1", "fifo", "link", "folder", "huge"}) {
        SCOPED_TRACE(name);
        try {
            handlers.diff({.before = "good", .after = name});
            ADD_FAILURE() << "no error";
        } catch (const CLIError& error) {
            EXPECT_EQ(error.code(), CLIErrorCode::notFound);
            EXPECT_EQ(error.message(), std::string("There is no readable snapshot called \u201C") + name +
                                           "\u201D. Linux offers no Accessibility access to Cubase's menus, so "
                                           "none can be taken here.");
        }
    }
    // The before snapshot is loaded first, and a bad name is refused as such.
    try {
        // The before name is trimmed and loaded before the after name is checked, so its not-found
        // error wins over the after name's invalid form.
        handlers.diff({.before = " never ", .after = "a/b"});
        ADD_FAILURE() << "no error";
    } catch (const CLIError& error) {
        EXPECT_EQ(error.message(), "There is no readable snapshot called \u201Cnever\u201D. Linux offers no "
                                   "Accessibility access to Cubase's menus, so none can be taken here.");
    }
    // With a valid before snapshot, the invalid after name is itself refused.
    EXPECT_THROW(handlers.diff({.before = "good", .after = "a/b"}), CLIError);
}

TEST(CLIDiagnosticsHandlersTest, LagArgumentsAreCheckedInOrderBeforeTheTarget) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string secondsText = "usage: --seconds must be between 1 and 600.";
    const std::string thresholdText = "usage: --threshold must be between 1 and 2000.";
    struct Case {
        std::optional<double> seconds, thresholdMs;
        std::string failure;
    };
    // Seconds must lie in 1 to 600 and the threshold in 1 to 2000, and NaN fails both. Seconds are
    // checked first, so 0.5 with threshold 0 reports seconds. Only valid arguments reach the
    // target check, which fails with no Cubase running.
    const Case cases[] = {
        {0.5, std::nullopt, secondsText},
        {601, std::nullopt, secondsText},
        {nan, std::nullopt, secondsText},
        {0.5, 0, secondsText},
        {std::nullopt, 0, thresholdText},
        {1, 2001, thresholdText},
        {1, nan, thresholdText},
        {600, 2000, "notConnected: Cubase is not running."},
        {std::nullopt, std::nullopt, "notConnected: Cubase is not running."},
    };
    DiagnosticsRig rig;
    auto& handlers = rig.ready(0);
    for (const Case& c : cases) {
        // Absent values are traced as -1.
        SCOPED_TRACE(testing::Message() << c.seconds.value_or(-1) << " s, " << c.thresholdMs.value_or(-1) << " ms");
        EXPECT_EQ(rig.failure(handlers.measureLag({.seconds = c.seconds, .thresholdMs = c.thresholdMs}, rig.sink())),
                  c.failure);
    }
}

TEST(CLIDiagnosticsHandlersTest, LagStreamsProgressAndTrackChangesThenReports) {
    DiagnosticsRig rig;
    auto& handlers = rig.ready();
    // The engine's current epoch; a context message repeating it must not count as a track change.
    const std::int64_t epoch = rig.engine->context().epoch;
    const double start = rig.uptime();
    // Reads of 10, 20, 30 and 40 ms; the 60 ms read overlaps the change at
    // 1 s; the read at 1.5 s starts exactly where that change's window ends.
    rig.backend.setLag([start] {
        // Against the 50 ms threshold, only the 60 ms read at 0.95 s and the 500 ms read at 1.6 s
        // are stalls.
        return std::vector<LagSample>{{start + 0.1, 0.010}, {start + 0.2, 0.020}, {start + 0.95, 0.060},
                                      {start + 1.3, 0.030}, {start + 1.5, 0.040}, {start + 1.6, 0.5}};
    });
    // Holding the measurement keeps it open while the test sends context messages and advances
    // time, and the wait below confirms it has started.
    rig.backend.holdLag();
    Outcome<CLILagResult> outcome;
    spawn(rig.services.time.executor, into(handlers.measureLag({.thresholdMs = 50}, rig.sink()), outcome));
    rig.settle();
    ASSERT_TRUE(rig.backend.waitUntilLagHeld());

    // Each change is judged against the last epoch seen, so repeating the engine's epoch, or
    // sending epoch + 1 twice, adds nothing.
    rig.scriptSends(FakeScript::context(std::nullopt, epoch, true));  // the engine's own epoch: no change
    rig.advance(std::chrono::milliseconds(1000));
    rig.scriptSends(FakeScript::context(std::nullopt, epoch + 1, true));
    rig.scriptSends(FakeScript::context(std::nullopt, epoch + 1, true));  // the same again: none
    rig.advance(std::chrono::milliseconds(1000));
    rig.backend.releaseLag();
    ASSERT_TRUE(rig.services.time.runUntil([&] { return outcome.done(); }));
    if (outcome.error) FAIL() << errorText(outcome.error);

    using Kind = CLILagEvent::Kind;
    // The second field steps 1 then 2 as each second passes, 20 is the default length in seconds,
    // the fourth counts changes so far, and the change event carries the new epoch.
    EXPECT_EQ(rig.client->decoded<CLILagEvent>(), (std::vector<CLILagEvent>{{Kind::progress, 1, 20, 0, std::nullopt},
                                                                            {Kind::trackChange, 1, 20, 1, epoch + 1},
                                                                            {Kind::progress, 2, 20, 1, std::nullopt}}));
    EXPECT_EQ(rig.client->requestIDs, (std::vector<std::int64_t>{7, 7, 7}));

    const CLILagResult& result = *outcome.value;
    EXPECT_EQ(result.seconds, 20);
    EXPECT_EQ(result.thresholdMs, 50);
    // Six samples sort to 10, 20, 30, 40, 60 and 500 ms; the median is the third, 30, and the
    // maximum 500.
    EXPECT_EQ(result.samples, 6);
    EXPECT_NEAR(*result.p50Ms, 30, 1e-6);
    EXPECT_NEAR(*result.maxMs, 500, 1e-6);
    ASSERT_EQ(result.stalls.size(), 2u);
    EXPECT_NEAR(result.stalls[0].at, 0.95, 1e-6);
    EXPECT_NEAR(result.stalls[0].ms, 60, 1e-6);
    EXPECT_NEAR(result.stalls[1].at, 1.6, 1e-6);
    ASSERT_EQ(result.trackChanges.size(), 1u);
    // The change at 1 s takes the largest read in its window: the 60 ms read overlaps it and the
    // 30 ms read at 1.3 s falls inside. The 40 ms read at 1.5 s starts where the window ends and
    // is left out.
    EXPECT_NEAR(result.trackChanges[0].at, 1, 1e-6);
    EXPECT_NEAR(*result.trackChanges[0].maxMs, 60, 1e-6);
    // The change's worst read of 60 ms is over the 50 ms threshold, so it counts as stalled.
    EXPECT_EQ(result.stalledTrackChanges, 1);
    EXPECT_EQ(rig.backend.calls().back(), (FakeDiagnosticsBackend::Call{"measureLag", 42, "us", 20, "diag.lag"}));

    // Nothing streams once the handler has returned.
    rig.scriptSends(FakeScript::context(std::nullopt, epoch + 2, true));
    // No new events after the handler returned show the context observer and progress timer were
    // removed.
    rig.advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(rig.client->events.size(), 3u);
}

TEST(CLIDiagnosticsHandlersTest, LagStopsWhenTheClientGoes) {
    DiagnosticsRig rig;
    auto& handlers = rig.ready();
    const std::int64_t epoch = rig.engine->context().epoch;
    rig.backend.holdLag();
    std::stop_source request;
    Outcome<CLILagResult> outcome;
    // The stop token on the spawned request stands for the server cancelling it.
    spawn(rig.services.time.executor, into(handlers.measureLag({.seconds = 600}, rig.sink()), outcome),
          request.get_token());
    rig.settle();
    ASSERT_TRUE(rig.backend.waitUntilLagHeld());
    rig.advance(std::chrono::milliseconds(1000));
    // One progress event after one second shows the measurement is running before the stop.
    ASSERT_EQ(rig.client->events.size(), 1u);

    // The connection closes and the server cancels the request.
    rig.client->open = false;
    // Cancelling must end the request with TaskCancelled, not wait out the 600 s.
    request.request_stop();
    ASSERT_TRUE(rig.services.time.runUntil([&] { return outcome.done(); }));
    EXPECT_EQ(errorText(outcome.error), "cancelled");
    EXPECT_FALSE(outcome.value);
    // The measurement saw the stop test and ended early, not after 600 s.
    EXPECT_TRUE(rig.services.time.runUntil([&] { return rig.backend.lagStoppedByTest() == 1; }));
    EXPECT_TRUE(rig.services.time.runUntil([&] { return handlers.runningJobs() == 0; }));

    // Neither the observer nor the progress task is left behind.
    rig.client->open = true;
    // With the client open again, a change and three seconds still produce no event, so nothing
    // from the cancelled request survived.
    rig.scriptSends(FakeScript::context(std::nullopt, epoch + 1, true));
    rig.advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(rig.client->events.size(), 1u);
}

TEST(CLIDiagnosticsHandlersTest, MeasurementErrorsPassThroughAndReleaseTheRequest) {
    DiagnosticsRig rig;
    auto& handlers = rig.ready();
    rig.backend.setLag([]() -> std::vector<LagSample> { throw DiagnosticError::notTrusted(); });
    // A measurement error reaches the client through the CLI mapping unchanged.
    EXPECT_EQ(rig.failure(handlers.measureLag({}, rig.sink())), std::string("notTrusted: ") + notTrustedText);
    // No event after a later change shows the failed request dropped its observer and progress
    // task.
    rig.scriptSends(FakeScript::context(std::nullopt, rig.engine->context().epoch + 1, true));
    rig.advance(std::chrono::milliseconds(3000));
    EXPECT_TRUE(rig.client->events.empty());
}

TEST(CLIDiagnosticsHandlersTest, MenuMapReportsTheEnginesBuild) {
    DiagnosticsRig rig;
    // A trusted system and a one-item menu bar let the engine build a map; the full, settled
    // context message gives it an epoch to build against.
    rig.services.system->trusted = true;
    rig.services.accessibility->menuBar = {MenuEntry{.path = {"Edit", "Undo"}, .isEnabled = true}};
    auto& handlers = rig.ready();
    rig.scriptSends(Json{{"t", "ctx"},
                         {"isFull", true},
                         {"epoch", 1},
                         {"settled", true},
                         {"transport", Json{{"play", false}, {"rec", false}}}});

    // The result repeats the engine's own menu map status, with the build time formatted by
    // formatISODate.
    const auto result = rig.complete(handlers.buildMenuMap());
    ASSERT_TRUE(rig.engine->status().menuMap);
    const MenuMapStatus& built = *rig.engine->status().menuMap;
    EXPECT_EQ(result, (CLIMenuMapResult{.mappedCommands = built.mappedCommands,
                                        .totalCommands = built.totalCommands,
                                        .builtAt = formatISODate(built.builtAt)}));
    EXPECT_GT(result.totalCommands, 0);
    EXPECT_EQ(result.builtAt, "2024-01-01T00:00:00Z");
}

TEST(CLIDiagnosticsHandlersTest, MenuMapErrorsPassThrough) {
    DiagnosticsRig rig;
    auto& handlers = rig.ready(0);
    // Renders a thrown exception with its dynamic type name, so the handler's error can be
    // compared with the engine's exactly.
    const auto thrown = [&rig](auto work) -> std::string {
        try {
            rig.complete(std::move(work));
            return "none";
        } catch (const std::exception& error) {
            return std::string(typeid(error).name()) + ": " + error.what();
        }
    };
    const std::string direct = thrown(rig.engine->buildMenuMap());
    EXPECT_NE(direct, "none");
    // With no Cubase, the handler throws the same type and text as the engine's own buildMenuMap,
    // so it adds no wrapping.
    EXPECT_EQ(thrown(handlers.buildMenuMap()), direct);
}

}  // namespace
}  // namespace vexmoor
