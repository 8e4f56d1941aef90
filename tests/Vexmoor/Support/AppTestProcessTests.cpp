// The app tests' process runs in a home of its own (their main makes it):
// what a test makes Qt remember, its file chooser's last folder say, lands
// there and never in the config folder of the user who runs the tests.
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <QFileDialog>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

TEST(AppTestProcessTest, WhatQtRemembersStaysInTheProcesssOwnHome) {
    const char* home = std::getenv("HOME");
    ASSERT_TRUE(home);
    if (const passwd* user = ::getpwuid(::getuid())) {
        EXPECT_NE(fs::path(home), fs::path(user->pw_dir));
    }
    // The XDG folders lie in the process's temporary folder, beside its home.
    const std::string own = fs::path(home).parent_path().string() + "/";
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const char* folder = std::getenv(name);
        ASSERT_TRUE(folder) << name;
        EXPECT_EQ(std::string(folder).rfind(own, 0), 0u) << name << " is " << folder;
    }

    const test::TempDir shown;
    {
        QFileDialog chooser;
        chooser.setDirectory(QString::fromStdString(shown.path().string()));
    }
    const fs::path remembered = fs::path(std::getenv("XDG_CONFIG_HOME")) / "QtProject.conf";
    ASSERT_TRUE(fs::exists(remembered));
    EXPECT_NE(test::readFile(remembered).find(shown.path().string()), std::string::npos);
}

}  // namespace
}  // namespace vexmoor
