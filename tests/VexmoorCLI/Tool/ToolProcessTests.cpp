/*
 * Tests the tool as a separate process and, where a check needs a controlled lock, clock or
 * startup wait, as a PaletteCLI driven inside this process. Runs through runTool start the built
 * binary in a fresh temporary home, whose data folder and socket path the fixture derives.
 * Scripted app scenarios started on that socket answer as a running app. The in-process driver
 * appends all console text to the fixture's out and err, so a test that runs it more than once
 * clears both before each case.
 */
#include "PaletteCore/Model/AppBuild.hpp"
#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteCore/Persistence/FileLock.hpp"
#include "PaletteServices/System/UnixSocket.hpp"
#include "ScriptedApp.hpp"
#include "ToolFixture.hpp"
#include "VexmoorCLI/PaletteCLI.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

// Members are initialized in declaration order: data is computed from home, and socketPath from
// data. Moving home below them would read an unconstructed directory.
class ToolProcessTest : public ::testing::Test {
protected:
    test::ShortTempDir home;
    fs::path data = test::dataFolder(home.path());
    fs::path socketPath = data / "palette.sock";
    std::string out;
    std::string err;

    // The driver in this process, writing into `out` and `err`.
    PaletteCLI driver(std::function<bool()> isAppHoldingLock, std::function<Date()> now,
                      std::chrono::milliseconds startupWait = PaletteCLI{}.startupWait) {
        // Members not named keep PaletteCLI's defaults. The default startupWait is read from a
        // default-constructed PaletteCLI, so a caller that passes none gets the tool's own wait.
        return PaletteCLI{
            .console = std::make_shared<Console>(
                false, [this](std::string_view text) { out += text; }, [this](std::string_view text) { err += text; }),
            .paths = AppPaths{data},
            .build = std::string(builtBuildNumber()),
            .isAppHoldingLock = std::move(isAppHoldingLock),
            .startupWait = startupWait,
            .now = std::move(now),
        };
    }
};

TEST_F(ToolProcessTest, TheProgressLineIsRewrittenOnATerminalOnly) {
    const auto app = test::startScenario("app", socketPath);
    const test::ToolRun terminal = test::runTool({"diag", "lag"}, home.path(), {.errTerminal = true});
    EXPECT_EQ(terminal.status, 0);
    // Each update begins with a carriage return and ESC [K, which go to the start of the line and
    // clear it. Every line therefore replaces the one before, and only the closing message ends
    // with a newline.
    EXPECT_EQ(terminal.err,
              "\r\x1b[K1 of 2 s · 0 track changes"
              "\r\x1b[K2 of 2 s · 0 track changes"
              "\r\x1b[KTrack change at 1.5 s.\n");
    EXPECT_TRUE(terminal.out.starts_with("40 reads in 2 s · p50 1.2 ms")) << terminal.out;
}

// The libraries of the display, the keyboard, MIDI and Unicode cost the
// start of every run that links them; the tool opens each only when a
// command needs it. The dynamic loader lists what it maps.
TEST_F(ToolProcessTest, OpensTheSystemLibrariesOnlyWhenACommandNeedsThem) {
    // The golden caches give find something to search, so the find in the list below starts with
    // the snapshot already written.
    test::fillDataFolder(home.path());
    test::runTool({"find", "undo"}, home.path());  // leaves the search snapshot

    // LD_DEBUG=files makes the glibc loader report each object it opens. LD_DEBUG_OUTPUT sends
    // that report to files named from the prefix plus the process id, so the folder is emptied
    // before each run and every file in it is read back.
    const auto librariesMapped = [&](const std::vector<std::string>& words) {
        const fs::path log = home.path() / "loader";
        fs::remove_all(log);
        fs::create_directories(log);
        test::runTool(words, home.path(),
                      {.environment = {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + (log / "l").string()}});
        std::string mapped;
        for (const auto& entry : fs::directory_iterator(log)) mapped += test::readFile(entry.path());
        return mapped;
    };
    const std::vector<std::vector<std::string>> light = {{"--help"}, {"fnid", "undo"}, {"find", "undo"}};
    for (const auto& words : light) {
        const std::string mapped = librariesMapped(words);
        // Without the libc entry the loader logged nothing, and every absence check below would
        // pass without testing anything.
        ASSERT_NE(mapped.find("file=libc.so"), std::string::npos) << "the loader wrote nothing";
        // Matching the name prefix after file= covers any version suffix and, for libicu, each of
        // its libraries.
        for (const char* library : {"libX11", "libxkbcommon", "libasound", "libicu"})
            EXPECT_EQ(mapped.find(std::string("file=") + library), std::string::npos) << words[0] << ": " << library;
    }
    // Text beyond ASCII opens ICU, on the way.
    EXPECT_NE(librariesMapped({"find", "Bässe"}).find("file=libicuuc"), std::string::npos);
}

// A system library found damaged when a command first needs it ends the
// run with the tool's own error: in words, as JSON with --json, and with a
// status the help lists.
TEST_F(ToolProcessTest, AnUnloadableSystemLibraryIsTheToolsOwnError) {
    test::fillDataFolder(home.path());
    const fs::path libraries = home.path() / "lib";
    fs::create_directories(libraries);
    // A plain text file under the ICU soname sits in a folder put on LD_LIBRARY_PATH. The loader
    // searches that folder before the system copy, so loading fails when the tool first opens ICU.
    test::writeFile(libraries / VEXMOOR_SONAME_ICUUC, "not a library");
    const std::string damaged = "LD_LIBRARY_PATH=" + libraries.string();
    // VEXMOOR_SONAME_ICUUC must expand to a string literal for these adjacent literals to join
    // into one sentence.
    const std::string english = "vexmoor cannot go on: the system library “" VEXMOOR_SONAME_ICUUC
                                "” cannot be loaded. Reinstall the package that provides it.";

    // Text beyond ASCII needs ICU.
    const test::ToolRun text = test::runTool({"find", "Bässe"}, home.path(), {.environment = {damaged}});
    EXPECT_EQ(text.err, english + "\n");
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.status, 1);

    const test::ToolRun json = test::runTool({"find", "Bässe", "--json"}, home.path(), {.environment = {damaged}});
    // With --json the error goes to standard output as indented JSON, compared byte for byte, and
    // standard error stays empty.
    EXPECT_EQ(json.out,
              "{\n  \"error\": {\n    \"code\": \"systemLibrary\",\n    \"message\": \"" + english + "\"\n  }\n}\n");
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(json.status, 1);

    // Naming .locale replaces the default LC_ALL=C.UTF-8 entry, which would otherwise override
    // LANG.
    const test::ToolRun spanish =
        test::runTool({"find", "Bässe"}, home.path(), {.locale = {"LANG=es_ES.UTF-8"}, .environment = {damaged}});
    EXPECT_EQ(spanish.err,
              "vexmoor no puede continuar: no se puede cargar la biblioteca del sistema “" VEXMOOR_SONAME_ICUUC
              "”. Reinstala el paquete que la proporciona.\n");
    EXPECT_EQ(spanish.status, 1);

    // Status 1 must be one the help documents, since each error run above ends with it.
    const test::ToolRun help = test::runTool({"--help"}, home.path());
    EXPECT_NE(help.out.find("Exit status: 0 done, 1 "), std::string::npos) << help.out;
}

TEST_F(ToolProcessTest, AReaderThatGoesAwayDoesNotKillTheTool) {
    test::fillDataFolder(home.path());
    // A limit of 500 rows gives the tool output to write after its reader is gone, and it must
    // still end with status 0.
    const test::ToolRun run = test::runTool({"find", "e", "--limit", "500"}, home.path(), {.closedOut = true});
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(ToolProcessTest, AServerOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    fs::create_directories(data);
    // Opens every folder from data up to the home itself to all users, so the listener can create
    // the socket in data after it drops privileges.
    for (fs::path folder = data; folder != home.path().parent_path(); folder = folder.parent_path())
        ::chmod(folder.c_str(), 0777);
    const std::string path = socketPath.string();
    // The greeting carries this build's number, so a build mismatch cannot be why the tool refuses
    // the server.
    const std::string hello = "{\"build\":\"" + std::string(builtBuildNumber()) + "\",\"hello\":1,\"proto\":1}\n";
    test::ProcessSignal ready;
    // The lambda's return value is the child's exit status: 2 if the socket cannot be bound or
    // listened on, otherwise 0 or 1 from what it reads.
    test::ChildProcess listener([&] {
        test::dropPrivileges();
        const auto socket = UnixSocket::makeStreamSocket();
        const auto address = UnixSocket::address(path);
        if (::bind(socket.get(), address.get(), address.length) < 0 || ::listen(socket.get(), 4) < 0) return 2;
        ::chmod(path.c_str(), 0777);
        // Signalled only once the socket listens and is open to all, so the tool, started after
        // ready.wait(), finds it there.
        ready.notify();
        const int connection = ::accept(socket.get(), nullptr, nullptr);
        test::writeAll(connection, hello);
        // Would answer anything; the tool must not ask.
        const std::string request = test::readLine(connection);
        // An empty line means the tool closed the connection without sending a request, which is
        // the outcome the test wants.
        return request.empty() ? 0 : 1;
    });
    ASSERT_TRUE(ready.wait());
    const test::ToolRun run = test::runTool({"find", "x"}, home.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Could not reach Vexmoor: the program answering on its socket belongs to another user\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(listener.wait(), 0) << "the request reached the foreign server";
}

// The lock is reported held from the start, but the app begins listening only 300 ms later. The
// driver's default startup wait must cover that gap instead of falling back to offline search.
TEST_F(ToolProcessTest, AnAppThatIsStartingIsWaitedForInsteadOfGoingOffline) {
    std::shared_ptr<void> app;
    std::thread starter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // app is assigned on the starter thread and keeps the scenario running until the test
        // ends. The join below finishes that assignment before the checks.
        app = test::startScenario("app", socketPath);
    });
    const PaletteCLI cli = driver([] { return true; }, [] { return Date{}; });
    const auto status = cli.run(std::vector<std::string>{"find", "tempo"});
    starter.join();
    EXPECT_EQ(status, CLIExitCode::ok) << err;
    EXPECT_TRUE(out.starts_with("   30  Transport/Tempo Track\n")) << out;
    EXPECT_EQ(err, "");
}

// An app that holds its instance lock and does not answer, past the wait
// for one starting, runs without its socket: the commands say so, with
// where its log is, and generate leaves its files alone (offline find, which
// only reads, is a golden case).
TEST_F(ToolProcessTest, ALockHolderThatNeverAnswersIsNotTakenForAbsent) {
    const std::string sentence = "Vexmoor is running, but nothing answers on its control socket (" +
                                 socketPath.string() +
                                 "). Run “journalctl -t ad.tesk.Vexmoor” for its log, which says why.";
    // Each row pairs a command with the exact standard error it must print; for generate, the
    // message adds why it leaves the app's files alone.
    const struct {
        std::vector<std::string> words;
        std::string err;
    } rows[] = {
        {{"status"}, sentence + "\n"},
        {{"run", "Edit/Undo"}, sentence + "\n"},
        {{"generate"},
         sentence + " vexmoor generate does not write the files of a running Vexmoor: use “Regenerate Catalog and "
                    "Script” in its palette, or quit Vexmoor and run vexmoor generate again.\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.words.front());
        out.clear();
        err.clear();
        // A lock always reported held and a zero startup wait leave the driver no time to wait for
        // a starting app, so each command meets an app that never answers.
        const PaletteCLI cli = driver([] { return true; }, [] { return Date{}; }, std::chrono::milliseconds(0));
        EXPECT_EQ(cli.run(row.words), CLIExitCode::appNotRunning);
        EXPECT_EQ(err, row.err);
        EXPECT_EQ(out, "");
    }
}

// A data folder reached through a symbolic link, which the running app
// will not serve its socket from: generate writes nothing of the app's
// beside it (nor installs a script), and once the app is gone it runs here.
TEST_F(ToolProcessTest, AnAppRunningWithoutItsSocketKeepsItsFiles) {
    test::fillDataFolder(home.path());
    const fs::path preferences = home.path() / "Library" / "Preferences" / "Cubase 14";
    fs::create_directories(preferences);
    fs::copy(test::sourcePath("tests/fixtures/cubase-preferences"), preferences, fs::copy_options::recursive);
    const fs::path elsewhere = home.path() / "other-disk" / "VexmoorDev";
    // From here on, data is reached through a symbolic link to elsewhere. contents() walks the
    // real folder, so the snapshot covers the files themselves.
    test::moveBehindLink(data, elsewhere);
    const auto contents = [&] {
        // Keyed by path, each entry holds the size (0 for anything that is not a regular file) and
        // the modification time, so a rewrite of equal size still shows.
        std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
        for (const auto& entry : fs::recursive_directory_iterator(elsewhere))
            files[entry.path().string()] = {entry.is_regular_file() ? entry.file_size() : 0, entry.last_write_time()};
        return files;
    };
    // Holding the instance lock through the linked path makes the tool take the app as running.
    auto held = FileLock::holdExclusiveLock(data / "instance.lock");
    ASSERT_TRUE(held);
    const auto before = contents();

    const test::ToolRun refused = test::runTool({"generate", "--install"}, home.path());
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(refused.err.starts_with("Vexmoor is running without its control socket: the folder of its socket, “" +
                                        data.string() + "”, is a symbolic link."))
        << refused.err;
    // Compared with the snapshot taken after the lock was held, so any file that generate creates,
    // resizes or touches fails this check.
    EXPECT_EQ(contents(), before) << "nothing written in the app's data folder";
    EXPECT_FALSE(fs::exists(home.path() / "Documents")) << "no script installed";

    // Releasing the lock makes the app appear gone, and the same command then generates offline
    // with status 0.
    held.reset();
    const test::ToolRun offline = test::runTool({"generate", "--install"}, home.path());
    EXPECT_EQ(offline.status, 0) << offline.err;
    EXPECT_EQ(offline.err, "Vexmoor is not running: generated here, without it.\n");
}

// Whatever escapes the work of a command is still the tool's error: in
// words, as JSON with --json, never an abort with the error's own text.
TEST_F(ToolProcessTest, AFailureOfNoKnownKindIsStillTheToolsError) {
    const std::string sentence = "Vexmoor ran into an unexpected problem. The details are in the system log.";
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        out.clear();
        err.clear();
        // The clock throws a std::runtime_error, whose own text must appear in neither output;
        // each mode runs with a fresh driver.
        const PaletteCLI cli =
            driver([] { return false; }, []() -> Date { throw std::runtime_error("clock_gettime failed"); });
        std::vector<std::string> words{"find", "tempo"};
        if (json) words.push_back("--json");
        EXPECT_EQ(cli.run(words), CLIExitCode::usage);
        if (json) {
            EXPECT_EQ(
                out, "{\n  \"error\": {\n    \"code\": \"internal\",\n    \"message\": \"" + sentence + "\"\n  }\n}\n");
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(err, sentence + "\n");
            EXPECT_EQ(out, "");
        }
    }
}

// The shipped Spanish translation, the app's stored choice and the locale
// variables, as the installed tool meets them.
TEST_F(ToolProcessTest, SpeaksTheStoredChoiceElseTheLocaleLanguage) {
    const std::string english = "Vexmoor is not running and there is no catalog cache to search: open Vexmoor.\n";
    const std::string spanish = "Vexmoor no está abierto y no hay caché del catálogo en la que buscar: abre Vexmoor.\n";
    // The stored language choice is read from defaults.json in the XDG config folder that runTool
    // sets below the home.
    const fs::path defaultsFile =
        home.path() / ".config" / std::string(dataDirectoryName(currentAppVariant())) / "defaults.json";
    // expected refers to english or spanish, which outlive the table. A stored language without a
    // translation, or a defaults file that does not parse, falls back to the locale. A LANGUAGE
    // list is tried in order, so fr gives way to es.
    struct Case {
        const char* name;
        std::vector<std::string> locale;
        std::optional<std::string> defaults;
        const std::string& expected;
    } cases[] = {
        {"Spanish locale", {"LANG=es_ES.UTF-8"}, std::nullopt, spanish},
        {"C locale", {"LANG=C"}, std::nullopt, english},
        {"C overrides LANG", {"LC_ALL=C.UTF-8", "LANG=es_ES.UTF-8"}, std::nullopt, english},
        {"LANGUAGE list", {"LANGUAGE=fr:es", "LANG=en_US.UTF-8"}, std::nullopt, spanish},
        {"no translation", {"LANG=de_DE.UTF-8"}, std::nullopt, english},
        {"stored Spanish", {"LC_ALL=C.UTF-8"}, R"({"AppleLanguages": ["es"]})", spanish},
        {"stored English", {"LANG=es_ES.UTF-8"}, R"({"AppleLanguages": ["en"]})", english},
        {"stored without translation", {"LANG=es_ES.UTF-8"}, R"({"AppleLanguages": ["fr"]})", spanish},
        {"damaged defaults", {"LANG=es_ES.UTF-8"}, R"({"AppleLanguages": [)", spanish},
    };
    fs::create_directories(defaultsFile.parent_path());
    // Each case starts without a defaults file and writes one only when given. This home has no
    // data folder, so every run ends with status 3 and the no-cache message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(defaultsFile);
        if (c.defaults) test::writeFile(defaultsFile, *c.defaults);
        const test::ToolRun run = test::runTool({"find", "undo"}, home.path(), {.locale = c.locale});
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, c.expected);
        EXPECT_EQ(run.out, "");
    }
}

// Numbers written for people follow the language the tool speaks, as the
// CLDR writes them there, and keep the region of a locale of that
// language; JSON keeps its own numbers.
TEST_F(ToolProcessTest, WritesNumbersAsItsLanguageDoes) {
    const auto app = test::startScenario("app", socketPath);
    const fs::path defaultsFile =
        home.path() / ".config" / std::string(dataDirectoryName(currentAppVariant())) / "defaults.json";
    fs::create_directories(defaultsFile.parent_path());
    struct Case {
        const char* name;
        std::vector<std::string> locale;
        std::optional<std::string> defaults;
        // median is the text the human output must contain: a decimal comma for Spain, and a point
        // for Mexico and for English.
        const char* median;
    } cases[] = {
        {"Spanish locale", {"LANG=es_ES.UTF-8"}, std::nullopt, "p50 1,2 ms"},
        {"stored Spanish over the C locale", {"LC_ALL=C.UTF-8"}, R"({"AppleLanguages": ["es"]})", "p50 1,2 ms"},
        {"Spanish of Mexico", {"LANG=es_MX.UTF-8"}, std::nullopt, "p50 1.2 ms"},
        {"C locale", {"LC_ALL=C.UTF-8"}, std::nullopt, "p50 1.2 ms"},
        {"stored English on a German desktop", {"LANG=de_DE.UTF-8"}, R"({"AppleLanguages": ["en"]})", "p50 1.2 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(defaultsFile);
        if (c.defaults) test::writeFile(defaultsFile, *c.defaults);
        const test::ToolRun text = test::runTool({"diag", "lag"}, home.path(), {.locale = c.locale});
        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_NE(text.out.find(c.median), std::string::npos) << text.out;
        const test::ToolRun json = test::runTool({"diag", "lag", "--json"}, home.path(), {.locale = c.locale});
        // JSON carries the full median, 1.25, in every locale, while the text output shows it to
        // one decimal.
        EXPECT_NE(json.out.find("\"p50Ms\":1.25"), std::string::npos) << json.out;
    }
}

// A text one request line cannot hold is not sent: the user is told it is
// too long, and by how much, in bytes of the text alone.
TEST_F(ToolProcessTest, AQueryTooLongForOneRequestIsTheUsersToShorten) {
    const auto app = test::startScenario("app", socketPath);
    // One request line holds 65536 bytes; find's envelope takes 46 of them.
    const std::string longest(65490, 'a');
    const std::string tooLong =
        "The query is too long: it has 65491 bytes and Vexmoor takes at most 65490 (a letter without an accent is "
        "one byte). Shorten it and try again.";
    std::string accented;
    // U+00F1 takes two bytes in UTF-8, so 35000 of them make 70000 bytes, well over the limit
    // though only 35000 letters long.
    for (int i = 0; i < 35000; ++i) accented += "\u00F1";
    const struct {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::string> locale;
        int status;
        std::string err;
        std::string out;  // when the status is not 0
    } cases[] = {
        {"the longest that fits", {"find", longest}, {"LC_ALL=C.UTF-8"}, 0, "", ""},
        {"one byte more", {"find", longest + "a"}, {"LC_ALL=C.UTF-8"}, 1, tooLong + "\n", ""},
        {"accented letters, in Spanish",
         {"find", accented},
         {"LANG=es_ES.UTF-8"},
         1,
         "La consulta es demasiado larga: tiene 70000 bytes y Vexmoor admite como mucho 65490 (una letra sin tilde "
         "ocupa un byte). Acórtala y vuelve a intentarlo.\n",
         ""},
        {"for scripts",
         {"find", longest + "a", "--json"},
         {"LC_ALL=C.UTF-8"},
         1,
         "",
         "{\n  \"error\": {\n    \"code\": \"tooLarge\",\n    \"message\": \"" + tooLong + "\"\n  }\n}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ToolRun run = test::runTool(c.words, home.path(), {.locale = c.locale});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        // A query that fits only has to bring back some rows from the app, while a refused one
        // must match its expected output exactly.
        if (c.status == 0)
            EXPECT_FALSE(run.out.empty()) << "the app's rows";
        else
            EXPECT_EQ(run.out, c.out);
    }
}

TEST_F(ToolProcessTest, AHeldLockIsSeenWithoutTakingIt) {
    fs::create_directories(data);
    const fs::path lock = data / "instance.lock";
    // isFileLockHeld reports the lock free before anyone takes it, held while the exclusive lock
    // lives in the inner scope, and free again once held is destroyed. A different file beside it
    // is not reported held.
    EXPECT_FALSE(isFileLockHeld(lock));
    {
        const auto held = FileLock::holdExclusiveLock(lock);
        ASSERT_TRUE(held.has_value());
        EXPECT_TRUE(isFileLockHeld(lock));
        EXPECT_FALSE(isFileLockHeld(data / "other.lock"));
    }
    EXPECT_FALSE(isFileLockHeld(lock));
}

}  // namespace
}  // namespace vexmoor
