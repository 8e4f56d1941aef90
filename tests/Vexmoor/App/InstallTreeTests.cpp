// `cmake --install` into a temporary prefix gives a desktop install of the
// release app: both programs, their bundled files, an applications-menu
// entry named "Vexmoor" that starts the installed program and the icon it
// names, and programs that keep the release data folder while the build
// tree's stay on the development one. Run from there the app counts as
// installed: its autostart entry starts the installed program and it may
// restart itself; run from the build tree it does neither.
#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteServices/System/InstallTree.hpp"
#include "PaletteServices/System/LoginItem.hpp"
#include "PaletteServices/System/linux/DesktopEntry.hpp"
#include "Vexmoor/Settings/AppRelauncher.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

bool installIsExecutable(const fs::path& program) { return ::access(program.c_str(), X_OK) == 0; }

TEST(InstallTreeTest, CMakeInstallGivesADesktopInstallThatCountsAsInstalled) {
    test::TempHome home;
    // A space in the prefix shows the entry's quoting.
    const fs::path prefix = home.home() / "my apps";
    const std::string install = "'" VEXMOOR_CMAKE_COMMAND "' --install '" VEXMOOR_BUILD_DIR "' --prefix '" +
                                prefix.string() + "' >'" + (home.home() / "install.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << test::readFile(home.home() / "install.log");

    const fs::path app = prefix / "bin" / "Vexmoor";
    EXPECT_TRUE(installIsExecutable(app));
    EXPECT_TRUE(installIsExecutable(prefix / "bin" / "vexmoor"));
    for (const char* bundled : {"Tesk_Vexmoor.template.js", "translations/es.json", "icons/command.square.svg"})
        EXPECT_TRUE(fs::is_regular_file(prefix / "share" / "vexmoor" / bundled)) << bundled;

    const std::string identifier(bundleIdentifier(AppVariant::release));
    const fs::path entryFile = prefix / "share" / "applications" / (identifier + ".desktop");
    ASSERT_TRUE(fs::is_regular_file(entryFile));
    const auto entry = DesktopEntry::mainGroup(test::readFile(entryFile));
    EXPECT_EQ(entry.at("Type"), "Application");
    EXPECT_EQ(entry.at("Name"), "Vexmoor");
    EXPECT_EQ(entry.at("Exec"), DesktopEntry::execArgument(app.string()));
    EXPECT_EQ(entry.at("Icon"), identifier);
    EXPECT_TRUE(
        fs::is_regular_file(prefix / "share" / "icons" / "hicolor" / "scalable" / "apps" / (identifier + ".svg")));

    // The installed tool looks for the release app in the release data
    // folder; the build tree's for the development one.
    for (const auto& [tool, folder] : {std::pair{prefix / "bin" / "vexmoor", "Vexmoor"},
                                       std::pair{fs::path(VEXMOOR_TOOL_PATH), "VexmoorDev"}}) {
        const fs::path output = home.home() / "status.txt";
        const std::string status = "'" + tool.string() + "' status >'" + output.string() + "' 2>&1";
        EXPECT_NE(std::system(status.c_str()), 0);
        EXPECT_THAT(test::readFile(output), ::testing::HasSubstr((home.dataHome() / folder / "palette.sock").string()))
            << tool;
    }

    // Installed: open at login starts the installed program; a restart is offered.
    EXPECT_EQ(InstallTree::prefix(app), prefix);
    EXPECT_TRUE(AppRelauncher::canRelaunch(app));
    LoginItem::Environment environment = LoginItem::Environment::current();
    environment.executable = app;
    environment.variant = AppVariant::release;
    EXPECT_EQ(LoginItem::status(environment), LaunchAtLoginStatus::disabled);
    EXPECT_EQ(LoginItem::setEnabled(true, environment), LaunchAtLoginStatus::enabled);
    const auto autostart = DesktopEntry::mainGroup(test::readFile(LoginItem::autostartFile(environment)));
    EXPECT_EQ(autostart.at("Exec"), DesktopEntry::execArgument(app.string()));

    // The build tree's program is none of that.
    const fs::path built = VEXMOOR_APP_PATH;
    EXPECT_FALSE(InstallTree::prefix(built));
    EXPECT_FALSE(AppRelauncher::canRelaunch(built));
    environment.executable = built;
    EXPECT_EQ(LoginItem::status(environment), LaunchAtLoginStatus::notInstalled);
}

}  // namespace
}  // namespace vexmoor
