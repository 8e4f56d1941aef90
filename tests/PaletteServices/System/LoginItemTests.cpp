#include "PaletteServices/System/LoginItem.hpp"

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

TEST(LoginItemTest, InstallLocationsAreTheSystemFolderThenTheUsersApplications) {
    const auto release = LoginItem::installLocations(AppVariant::release, "/home/ada", "/opt");
    EXPECT_EQ(release[0], fs::path("/opt/Vexmoor.app"));
    EXPECT_EQ(release[1], fs::path("/home/ada/Applications/Vexmoor.app"));
    const auto development = LoginItem::installLocations(AppVariant::development, "/home/ada", "/opt");
    EXPECT_EQ(development[1], fs::path("/home/ada/Applications/Vexmoor Dev.app"));
}

// A machine in a temporary folder: a system applications folder, a home
// with its own Applications folder, and links into both.
struct Machine {
    test::TempDir root;
    fs::path system = root / "opt";
    fs::path home = root / "home";
    Machine() {
        for (const auto& folder :
             {system / "Vexmoor.app", home / "Applications" / "Vexmoor Dev.app", home / "Applications" / "Vexmoor.app",
              root / "build" / "Vexmoor.app", root / "elsewhere" / "Vexmoor.app"})
            fs::create_directories(folder);
        fs::create_directory_symlink(system, root / "link-to-opt");
        fs::create_directory_symlink(home, root / "link-to-home");
        fs::create_directory_symlink(root / "elsewhere" / "Vexmoor.app", home / "Applications" / "Linked.app");
    }
};

TEST(LoginItemTest, InstalledOnlyInTheApplicationFoldersAsResolvedPaths) {
    Machine m;
    struct Row {
        const char* name;
        fs::path bundle;
        AppVariant variant;
        fs::path home;
        fs::path system;
        bool installed;
    };
    const Row rows[] = {
        {"release in the system folder", m.system / "Vexmoor.app", AppVariant::release, m.home, m.system, true},
        {"reached through a link into the system folder", m.root / "link-to-opt" / "Vexmoor.app", AppVariant::release,
         m.home, m.system, true},
        {"with a trailing slash and dot segments", m.system / "x" / ".." / "Vexmoor.app" / "", AppVariant::release,
         m.home, m.system, true},
        {"system folder given through a link", m.system / "Vexmoor.app", AppVariant::release, m.home,
         m.root / "link-to-opt", true},
        {"development in the user's folder", m.home / "Applications" / "Vexmoor Dev.app", AppVariant::development,
         m.home, m.system, true},
        {"home given through a link", m.home / "Applications" / "Vexmoor Dev.app", AppVariant::development,
         m.root / "link-to-home", m.system, true},
        {"the release name does not install a development build", m.home / "Applications" / "Vexmoor.app",
         AppVariant::development, m.home, m.system, false},
        {"nor the other way round", m.home / "Applications" / "Vexmoor Dev.app", AppVariant::release, m.home, m.system,
         false},
        {"a build folder", m.root / "build" / "Vexmoor.app", AppVariant::release, m.home, m.system, false},
        {"a link in the user's folder to a copy elsewhere", m.home / "Applications" / "Linked.app", AppVariant::release,
         m.home, m.system, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LoginItem::isInstalled(row.bundle, row.variant, row.home, row.system), row.installed);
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

// The running app, installed in the user's own Applications folder of a
// temporary home.
struct Installed {
    test::TempHome home;
    LoginItem::Environment environment;
    Installed() {
        environment.variant = AppVariant::development;
        environment.home = home.home();
        environment.systemApplications = home.home() / "no-opt";
        environment.bundle = home.home() / "Applications" / "Vexmoor Dev.app";
        environment.executable = environment.bundle / "bin" / "vexmoor-app";
        environment.configHome = home.configHome();
        fs::create_directories(environment.bundle / "bin");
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
        {"another copy of the app", "\"/opt/Vexmoor Dev.app/bin/vexmoor-app\"", ""},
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
    app.environment.bundle = app.home.home() / "build" / "Vexmoor Dev.app";
    EXPECT_EQ(LoginItem::status(app.environment), LaunchAtLoginStatus::notInstalled);
    EXPECT_EQ(LoginItem::setEnabled(true, app.environment), LaunchAtLoginStatus::notInstalled);
    EXPECT_EQ(LoginItem::setEnabled(false, app.environment), LaunchAtLoginStatus::notInstalled);
    EXPECT_FALSE(fs::exists(app.file().parent_path()));
}

TEST(LoginItemTest, AnExecutablePathWithAControlCharacterIsRefused) {
    Installed app;
    app.environment.executable = app.environment.bundle / "bin" / "app\nHidden=true";
    try {
        LoginItem::setEnabled(true, app.environment);
        ADD_FAILURE() << "written";
    } catch (const LoginItemError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "unsafePath(\"" + app.environment.bundle.string() + "/bin/app\\nHidden=true\")");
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
    EXPECT_EQ(environment.bundle, environment.executable.parent_path().parent_path());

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
