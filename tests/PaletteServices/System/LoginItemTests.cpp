#include "PaletteServices/System/LoginItem.hpp"
#include "PaletteServices/System/InstallTree.hpp"

#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteServices/System/linux/DesktopEntry.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <optional>
#include <string>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

// A machine in a temporary folder: an install tree as `cmake --install`
// leaves it, a build tree, and look-alikes of the first.
struct Machine {
    test::TempDir root;
    fs::path prefix = root / "usr" / "local";
    Machine() {
        for (const auto& folder : {prefix / "bin", prefix / "share" / "vexmoor", root / "build" / "Vexmoor",
                                   root / "build" / "share" / "vexmoor", root / "bare" / "bin"})
            fs::create_directories(folder);
        fs::create_directories(root / "plain" / "bin");
        fs::create_directories(root / "plain" / "share");
        test::writeFile(root / "plain" / "share" / "vexmoor", "");
    }
};

TEST(InstallTreeTest, OnlyAProgramInTheBinFolderBesideShareVexmoorIsInstalled) {
    Machine m;
    struct Row {
        const char* name;
        fs::path executable;
        std::optional<fs::path> prefix;
    };
    const Row rows[] = {
        {"the install tree", m.prefix / "bin" / "Vexmoor", m.prefix},
        {"the tool beside it", m.prefix / "bin" / "vexmoor", m.prefix},
        {"the build tree, whose share folder lies two levels up", m.root / "build" / "Vexmoor" / "Vexmoor",
         std::nullopt},
        {"a bin folder without share/vexmoor", m.root / "bare" / "bin" / "Vexmoor", std::nullopt},
        {"share/vexmoor is a file, not a folder", m.root / "plain" / "bin" / "Vexmoor", std::nullopt},
        {"a relative path", fs::path("usr/local/bin/Vexmoor"), std::nullopt},
        {"no path at all", fs::path(), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(InstallTree::prefix(row.executable), row.prefix);
    }
}

TEST(LoginItemTest, ExecArgumentsFollowTheDesktopEntryQuoting) {
    const struct {
        const char* name;
        std::string argument;
        std::optional<std::string> written;
    } rows[] = {
        {"plain", "/opt/Vexmoor.app/bin/vexmoor-app", R"("/opt/Vexmoor.app/bin/vexmoor-app")"},
        {"spaces stay inside the quotes", "/opt/Vexmoor Dev.app/bin/app", R"("/opt/Vexmoor Dev.app/bin/app")"},
        {"quote, backtick and dollar", "/a\"b`c$d", R"("/a\\"b\\`c\\$d")"},
        {"a backslash takes four", "/a\\b", R"("/a\\\\b")"},
        {"percent is no field code", "/100%/app", R"("/100%%/app")"},
        {"other text passes unchanged", "/home/jürgen/Apps/x'y;z", R"("/home/jürgen/Apps/x'y;z")"},
        {"a newline is refused", "/a\nb", std::nullopt},
        {"a tab is refused", "/a\tb", std::nullopt},
        {"delete is refused", "/a\x7F", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(DesktopEntry::execArgument(row.argument), row.written) << row.name;
}

TEST(LoginItemTest, OnlyTheMainGroupIsRead) {
    const auto keys = DesktopEntry::mainGroup(
        "# comment\n[Desktop Entry]\nType=Application\n Hidden = true \r\nExec=\"/a b\"\nExec=\"/c\"\n"
        "[Desktop Action quit]\nHidden=false\nName=Quit\n");
    const std::map<std::string, std::string, std::less<>> expected{
        {"Type", "Application"}, {"Hidden", "true"}, {"Exec", "\"/c\""}};
    EXPECT_EQ(keys, expected);
}

// The running app, installed into a prefix in a temporary home.
struct Installed {
    test::TempHome home;
    LoginItem::Environment environment;
    Installed() {
        environment.variant = AppVariant::development;
        environment.home = home.home();
        environment.executable = home.home() / ".local" / "bin" / "Vexmoor";
        environment.configHome = home.configHome();
        fs::create_directories(home.home() / ".local" / "bin");
        fs::create_directories(home.home() / ".local" / "share" / "vexmoor");
    }
    fs::path file() const { return LoginItem::autostartFile(environment); }
};

TEST(LoginItemTest, EnablingWritesAnAutostartEntryAndDisablingRemovesIt) {
    Installed app;
    EXPECT_EQ(app.file(), app.home.configHome() / "autostart" / "ad.tesk.Vexmoor.dev.desktop");
    EXPECT_EQ(LoginItem::status(app.environment), LaunchAtLoginStatus::disabled);

    EXPECT_EQ(LoginItem::setEnabled(true, app.environment), LaunchAtLoginStatus::enabled);
    EXPECT_EQ(test::readFile(app.file()), "[Desktop Entry]\nType=Application\nName=Vexmoor Dev\nExec=\"" +
                                              app.environment.executable.string() +
                                              "\"\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    struct stat info {};
    ASSERT_EQ(::stat(app.file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    EXPECT_EQ(LoginItem::setEnabled(true, app.environment), LaunchAtLoginStatus::enabled);
    struct stat again {};
    ASSERT_EQ(::stat(app.file().c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, info.st_ino) << "an enabled item is not written again";

    EXPECT_EQ(LoginItem::setEnabled(false, app.environment), LaunchAtLoginStatus::disabled);
    EXPECT_FALSE(fs::exists(app.file()));
    EXPECT_EQ(LoginItem::setEnabled(false, app.environment), LaunchAtLoginStatus::disabled);
}

TEST(LoginItemTest, EntriesSwitchedOffOrForAnotherProgramCountAsDisabled) {
    const struct {
        const char* name;
        const char* exec;  // null: this app's
        const char* extra;
    } rows[] = {
        {"hidden by the session", nullptr, "Hidden=true\n"},
        {"switched off by the session", nullptr, "X-GNOME-Autostart-enabled=false\n"},
        {"another copy of the app", "\"/opt/vexmoor/bin/Vexmoor\"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Installed app;
        const auto ours = *DesktopEntry::execArgument(app.environment.executable.string());
        const std::string text =
            std::string("[Desktop Entry]\nType=Application\nExec=") + (row.exec ? row.exec : ours) + "\n" + row.extra;
        fs::create_directories(app.file().parent_path());
        test::writeFile(app.file(), text);

        EXPECT_EQ(LoginItem::status(app.environment), LaunchAtLoginStatus::disabled);
        EXPECT_EQ(LoginItem::setEnabled(false, app.environment), LaunchAtLoginStatus::disabled);
        EXPECT_EQ(test::readFile(app.file()), text) << "not ours to remove";
        EXPECT_EQ(LoginItem::setEnabled(true, app.environment), LaunchAtLoginStatus::enabled);
    }
}

TEST(LoginItemTest, NotInstalledTouchesNothing) {
    Installed app;
    app.environment.executable = app.home.home() / "build" / "Vexmoor" / "Vexmoor";
    EXPECT_EQ(LoginItem::status(app.environment), LaunchAtLoginStatus::notInstalled);
    EXPECT_EQ(LoginItem::setEnabled(true, app.environment), LaunchAtLoginStatus::notInstalled);
    EXPECT_EQ(LoginItem::setEnabled(false, app.environment), LaunchAtLoginStatus::notInstalled);
    EXPECT_FALSE(fs::exists(app.file().parent_path()));
}

TEST(LoginItemTest, AnExecutablePathWithAControlCharacterIsRefused) {
    Installed app;
    const auto bin = app.environment.executable.parent_path();
    app.environment.executable = bin / "app\nHidden=true";
    try {
        LoginItem::setEnabled(true, app.environment);
        ADD_FAILURE() << "written";
    } catch (const LoginItemError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "unsafePath(\"" + bin.string() + "/app\\nHidden=true\")");
    }
    EXPECT_FALSE(fs::exists(app.file()));
}

TEST(LoginItemTest, AFailedWriteIsThrown) {
    Installed app;
    // A file where the autostart folder should be.
    test::writeFile(app.home.configHome() / "autostart", "");
    EXPECT_THROW(LoginItem::setEnabled(true, app.environment), PersistenceError);
    EXPECT_EQ(LoginItem::status(app.environment), LaunchAtLoginStatus::disabled);
}

TEST(LoginItemTest, TheCurrentEnvironmentFollowsTheXDGFolders) {
    test::TempHome home;
    auto environment = LoginItem::Environment::current();
    EXPECT_EQ(environment.home, home.home());
    EXPECT_EQ(environment.configHome, home.configHome());
    EXPECT_EQ(environment.executable, fs::read_symlink("/proc/self/exe"));

    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(LoginItem::Environment::current().configHome, home.home() / ".config") << "a relative value is ignored";
}

TEST(LoginItemTest, OpeningSystemSettingsOnlyLogs) {
    test::LogCapture log;
    LoginItem::openSystemSettings();
    const std::vector<LogEntry> expected{
        {.level = LogLevel::info, .category = "system", .message = "login items have no settings pane to open here"}};
    EXPECT_EQ(log.entries(), expected);
}

}  // namespace
}  // namespace vexmoor
