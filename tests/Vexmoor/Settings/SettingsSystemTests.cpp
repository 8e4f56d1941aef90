/*
 * Tests for the settings window's support code: picking the support page by language, revealing a
 * file with a fallback to its folder, relaunching the app once its process has ended, and reading
 * and writing the stored window frame. The relaunch tests fork a child that blocks on a pipe, so
 * the test decides when the watched process ends. The relaunched program is a shell script that
 * records its open descriptors and session id in a marker file. The test then polls until that
 * file appears.
 */
#include "Vexmoor/Settings/AppRelauncher.hpp"
#include "Vexmoor/Settings/SettingsSystem.hpp"
#include "Vexmoor/Settings/SupportPage.hpp"
#include "Vexmoor/Settings/WindowFrame.hpp"
#include "Vexmoor/Settings/SettingsTestKit.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The cases show case-sensitive matching: "es-MX" gets the Spanish page, while "ES" and an empty
// tag get the English one.
TEST(SupportPageTest, PicksTheSpanishPageOnlyForSpanish) {
    struct Case {
        const char* language;
        const char* path;
        const char* fragment;
    } cases[] = {
        {"es", "/es/vexmoor", "#apoyar"},   {"es-MX", "/es/vexmoor", "#apoyar"},
        {"en", "/en/vexmoor", "#support"},  {"de", "/en/vexmoor", "#support"},
        {"ES", "/en/vexmoor", "#support"},  {"", "/en/vexmoor", "#support"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const SupportPage page = SupportPage::forLanguage(c.language);
        EXPECT_TRUE(page.url.starts_with("https://"));
        EXPECT_TRUE(page.url.ends_with(c.path));
        // The shared page never carries the fragment; the donation always.
        EXPECT_EQ(page.url.find('#'), std::string::npos);
        // For example, ".../es/vexmoor" has the section ".../es/vexmoor#apoyar".
        EXPECT_EQ(page.supportSection, page.url + c.fragment);
    }
}

TEST(SupportPageTest, CurrentFollowsTheTranslationsInUse) {
    // Only EXPECTs follow, so the saved bundle is always restored and later tests keep their
    // translations.
    const auto saved = Localization::bundle();
    auto spanish = std::make_shared<TranslationBundle>();
    spanish->localizations = {"es", "en"};
    Localization::setBundle(spanish);
    EXPECT_EQ(SupportPage::current(), SupportPage::forLanguage("es"));
    // A bundle with no localizations gives the English page.
    Localization::setBundle(std::make_shared<TranslationBundle>());
    EXPECT_EQ(SupportPage::current(), SupportPage::forLanguage("en"));
    Localization::setBundle(saved);
}

TEST(RevealTest, ShowsAnItemThatExistsAndOpensTheFolderOfOneThatDoesNot) {
    TempDir dir;
    const fs::path file = dir / "Tesk_Vexmoor.js";
    std::ofstream(file) << "x";
    std::vector<std::string> calls;
    bool fileManagerRefuses = false;
    // A fake file manager that records each request and calls `refused` when the flag says it
    // declines.
    auto showItem = [&](const fs::path& item, std::function<void()> refused) {
        calls.push_back("show " + item.filename().string());
        if (fileManagerRefuses) refused();
    };
    auto openFolder = [&](const fs::path& folder) { calls.push_back("open " + folder.string()); };

    revealItem(file, showItem, openFolder);
    EXPECT_EQ(calls, (std::vector<std::string>{"show Tesk_Vexmoor.js"}));

    calls.clear();
    // After a refusal, the folder is opened as well, in that order.
    fileManagerRefuses = true;
    revealItem(file, showItem, openFolder);
    EXPECT_EQ(calls, (std::vector<std::string>{"show Tesk_Vexmoor.js", "open " + dir.path().string()}));

    calls.clear();
    // With the file gone, showing is skipped and only its folder opens.
    fs::remove(file);
    revealItem(file, showItem, openFolder);
    EXPECT_EQ(calls, (std::vector<std::string>{"open " + dir.path().string()}));
}

TEST(AppRelauncherTest, RelaunchesOnlyFromAnInstallTree) {
    // Only prefix/bin/Vexmoor, whose prefix holds share/vexmoor, expects true; the build tree, a
    // path that does not exist, a relative path and an empty path all expect false.
    TempDir root;
    fs::create_directories(root / "prefix" / "bin");
    fs::create_directories(root / "prefix" / "share" / "vexmoor");
    fs::create_directories(root / "build" / "Vexmoor");
    fs::create_directories(root / "build" / "share" / "vexmoor");
    const std::pair<fs::path, bool> cases[] = {
        {root / "prefix" / "bin" / "Vexmoor", true},
        {root / "build" / "Vexmoor" / "Vexmoor", false},
        {"/opt/Vexmoor.app/bin/Vexmoor", false},
        {"prefix/bin/Vexmoor", false},
        {"", false},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(AppRelauncher::canRelaunch(path), expected) << path;
}

// A child process that lives until the test lets it end.
class RelaunchTarget {
public:
    RelaunchTarget() {
        int fds[2];
        // O_CLOEXEC keeps both pipe ends out of any program this process later runs.
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        pid_ = ::fork();
        // The child closes its copy of the write end, so its read returns only when the parent
        // closes its end; _exit skips the parent's exit handlers.
        if (pid_ == 0) {
            ::close(fds[1]);
            char byte;
            (void)!::read(fds[0], &byte, 1);
            ::_exit(0);
        }
        ::close(fds[0]);
        // Closing this end is what lets the child exit.
        release_ = fds[1];
    }
    ~RelaunchTarget() { end(); }
    pid_t pid() const { return pid_; }
    void end() {
        // A second call does nothing, so an explicit end() followed by the destructor reaps the
        // child only once.
        if (release_ < 0) return;
        ::close(release_);
        release_ = -1;
        ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

bool waitForFile(const fs::path& file) {
    // Up to 500 tries 10 ms apart, about five seconds; an empty file counts as not there yet.
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(file) && fs::file_size(file) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string readText(const fs::path& file) {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

TEST(AppRelauncherTest, WaitsForTheProcessToEndThenRunsTheProgramWithoutOurDescriptors) {
    TempDir dir;
    const fs::path marker = dir / "relaunched";
    // A descriptor without close-on-exec, as an instance lock might be.
    const int held = ::fcntl(::open("/dev/null", O_RDONLY), F_DUPFD, 60);
    // F_DUPFD gives the lowest free descriptor at or above 60, so its number stands out in the
    // child's list.
    ASSERT_GE(held, 60);
    RelaunchTarget target;
    // The "relaunched" argument becomes $0 and the marker path becomes $1; renaming the .tmp file
    // makes the marker appear only once it is complete.
    AppRelauncher::prepare(target.pid(), "/bin/sh",
                           {"-c", "ls /proc/self/fd > \"$1.tmp\"; ps -o sid= -p $$ >> \"$1.tmp\"; mv \"$1.tmp\" \"$1\"",
                            "relaunched", marker.string()});
    // If the relauncher did not wait for the process, it would have run within this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(marker)) << "ran before the process ended";
    target.end();
    ASSERT_TRUE(waitForFile(marker));
    std::istringstream lines(readText(marker));
    std::vector<std::string> words;
    for (std::string word; lines >> word;) words.push_back(word);
    ASSERT_FALSE(words.empty());
    // ps appended the session id last, after the descriptor numbers from ls.
    const std::string session = words.back();
    words.pop_back();
    // 0, 1, 2 and the folder ls reads; nothing of ours.
    EXPECT_LE(words.size(), 4u);
    EXPECT_EQ(std::find(words.begin(), words.end(), std::to_string(held)), words.end());
    // A different session id shows the program was started in a new session.
    EXPECT_NE(session, std::to_string(::getsid(0)));
    ::close(held);
}

TEST(AppRelauncherTest, AProcessAlreadyGoneRelaunchesAtOnce) {
    TempDir dir;
    const fs::path marker = dir / "relaunched";
    pid_t gone = 0;
    {
        // Leaving this scope ends and reaps the child, so `gone` names a process that no longer
        // exists.
        RelaunchTarget target;
        gone = target.pid();
    }
    AppRelauncher::prepare(gone, "/bin/sh", {"-c", "echo ok > \"$1\"", "relaunched", marker.string()});
    EXPECT_TRUE(waitForFile(marker));
}

TEST(AppRelauncherTest, AProgramThatCannotRunIsAnErrorAtOnce) {
    TempDir dir;
    // Both calls throw at once; waiting on the test's own pid would otherwise never end.
    EXPECT_THROW(AppRelauncher::prepare(::getpid(), dir / "missing"), std::system_error);
    EXPECT_THROW(AppRelauncher::prepare(::getpid(), ""), std::system_error);
}

}  // namespace
}  // namespace vexmoor

namespace vexmoor {
namespace {

// The cases accept a negative x but reject a zero size, a missing field, a string, a fraction, a
// value out of range and a non-object.
TEST(WindowFrameTest, OnlyACompleteFrameWithASizeIsRestored) {
    struct Case {
        const char* name;
        std::optional<Json> stored;
        std::optional<WindowFrame> frame;
    } cases[] = {
        {"none saved", std::nullopt, std::nullopt},
        {"saved", Json::parse(R"({"x": -40, "y": 50, "width": 900, "height": 640})"), WindowFrame{-40, 50, 900, 640}},
        {"no size", Json::parse(R"({"x": 0, "y": 0, "width": 0, "height": 640})"), std::nullopt},
        {"a field missing", Json::parse(R"({"x": 0, "y": 0, "width": 900})"), std::nullopt},
        {"a text", Json::parse(R"({"x": "0", "y": 0, "width": 900, "height": 640})"), std::nullopt},
        {"a fraction", Json::parse(R"({"x": 0.5, "y": 0, "width": 900, "height": 640})"), std::nullopt},
        {"beyond any desktop", Json::parse(R"({"x": 99999999999, "y": 0, "width": 900, "height": 640})"),
         std::nullopt},
        {"not an object", Json::array({0, 0, 900, 640}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settingskit::KitDefaults defaults;
        // Without a stored value the key stays absent.
        if (c.stored) defaults.stored["VexmoorSettings"] = *c.stored;
        EXPECT_EQ(WindowFrame::read(defaults, "VexmoorSettings"), c.frame);
        // Each frame that reads back must also survive a write followed by a read.
        if (c.frame) {
            settingskit::KitDefaults copy;
            c.frame->write(copy, "VexmoorSettings");
            EXPECT_EQ(WindowFrame::read(copy, "VexmoorSettings"), c.frame);
        }
    }
}

}  // namespace
}  // namespace vexmoor
