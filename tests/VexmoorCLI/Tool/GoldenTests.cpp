// Golden cases of the `vexmoor` program, one folder per case under
// golden/: "argv" (one word per line), "setup" (optional, one step per
// line), and the expected "stdout", "stderr" and "exit". Setup steps:
//   data <folder>          copy golden-data/<folder> into the data folder
//   age <file> <seconds>   date a file of the data folder that far back
//   folder <path>          a folder at that path of the data folder
//   preferences            a small Cubase 14 preferences folder in the home
//   server <scenario>      a scripted app on the socket (ScriptedApp.hpp)
//   locale <VAR=value>     that locale variable in place of LC_ALL=C.UTF-8
//   linked                 the data folder moved to another folder of the
//                          home, a symbolic link in its place
//   lock                   the app's instance lock held while the tool runs
// The temporary home's path reads "$HOME" in the output. With
// VEXMOOR_RECORD_GOLDEN set, a run writes what it got into its folder
// instead, for review before it is committed.

#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Persistence/FileLock.hpp"
#include "ScriptedApp.hpp"
#include "ToolFixture.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

const fs::path toolTests = test::sourcePath("tests/VexmoorCLI/Tool");

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(toolTests / "golden"))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class GoldenCLITest : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenCLITest, PrintsAndExitsAsRecorded) {
    const fs::path folder = toolTests / "golden" / GetParam();
    test::ShortTempDir home;
    const fs::path data = test::dataFolder(home.path());
    // Scripted servers and held locks, for as long as the tool runs.
    std::vector<std::shared_ptr<void>> servers;
    test::ToolOptions options;

    for (const std::string& step : lines(fileText(folder / "setup"))) {
        std::istringstream words(step);
        std::string verb, first, second;
        words >> verb >> first >> second;
        if (verb == "data") {
            fs::create_directories(data);
            ::chmod(data.c_str(), 0700);
            fs::copy(toolTests / "golden-data" / first, data, fs::copy_options::recursive);
        } else if (verb == "folder") {
            fs::create_directories(data / first);
            ::chmod(data.c_str(), 0700);
        } else if (verb == "age") {
            fs::last_write_time(data / first, fs::file_time_type::clock::now() - std::chrono::seconds(std::stoll(second)));
        } else if (verb == "preferences") {
            const fs::path preferences = home.path() / "Library" / "Preferences" / "Cubase 14";
            fs::create_directories(preferences);
            fs::copy(test::sourcePath("tests/fixtures/cubase-preferences"), preferences, fs::copy_options::recursive);
        } else if (verb == "server") {
            servers.push_back(test::startScenario(first, data / "palette.sock"));
        } else if (verb == "locale") {
            options.locale = {first};
        } else if (verb == "linked") {
            fs::create_directories(data);
            test::moveBehindLink(data, home.path() / "other-disk" / data.filename());
        } else if (verb == "lock") {
            fs::create_directories(data);
            ::chmod(data.c_str(), 0700);
            auto held = FileLock::holdExclusiveLock(data / "instance.lock");
            ASSERT_TRUE(held);
            servers.push_back(std::make_shared<HeldFileLock>(std::move(*held)));
        } else if (!verb.empty()) {
            FAIL() << "unknown setup step " << step;
        }
    }

    // The temporary home differs from run to run: the cases say $HOME.
    const auto runCase = [&] {
        test::ToolRun run = test::runTool(lines(fileText(folder / "argv")), home.path(), options);
        for (std::string* text : {&run.out, &run.err})
            for (std::size_t at; (at = text->find(home.path().string())) != std::string::npos;)
                text->replace(at, home.path().string().size(), "$HOME");
        return run;
    };
    const test::ToolRun run = runCase();
    if (std::getenv("VEXMOOR_RECORD_GOLDEN")) {
        std::ofstream(folder / "stdout", std::ios::binary) << run.out;
        std::ofstream(folder / "stderr", std::ios::binary) << run.err;
        std::ofstream(folder / "exit") << run.status << "\n";
        return;
    }
    EXPECT_EQ(run.out, fileText(folder / "stdout"));
    EXPECT_EQ(run.err, fileText(folder / "stderr"));
    EXPECT_EQ(run.status, std::stoi(fileText(folder / "exit")));

    // Offline find leaves a search snapshot behind; the case run again over
    // it prints the same, byte for byte.
    if (!fs::exists(test::searchSnapshotFile(home.path()))) return;
    const test::ToolRun again = runCase();
    EXPECT_EQ(again.out, fileText(folder / "stdout")) << "with the snapshot";
    EXPECT_EQ(again.err, fileText(folder / "stderr")) << "with the snapshot";
    EXPECT_EQ(again.status, std::stoi(fileText(folder / "exit"))) << "with the snapshot";
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenCLITest, ::testing::ValuesIn(caseNames()),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace vexmoor
