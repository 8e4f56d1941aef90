/*
 * Builds the temporary home the tool's tests run in and starts the built tool against it.
 * dataFolder and searchSnapshotFile derive paths below a home from the current app variant's
 * directory name. fillDataFolder copies the golden catalog caches into the data folder, and
 * runTool starts the tool with HOME and every XDG folder pointed into that home.
 */
#include "ToolFixture.hpp"

#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteServices/System/UnixSocket.hpp"
#include "support/TestSupport.hpp"

#include <sys/stat.h>

#include <chrono>

namespace vexmoor::test {

namespace fs = std::filesystem;

fs::path dataFolder(const fs::path& home) {
    return home / ".local" / "share" / std::string(dataDirectoryName(currentAppVariant()));
}

fs::path searchSnapshotFile(const fs::path& home) {
    return home / ".cache" / std::string(dataDirectoryName(currentAppVariant())) / "offline-search.snapshot";
}

void fillDataFolder(const fs::path& home) {
    const fs::path data = dataFolder(home);
    fs::create_directories(data);
    ::chmod(data.c_str(), 0700);
    // With recursive, fs::copy puts the golden folder's contents into data. With no overwrite
    // option, a file that already exists is an error, so a home can be filled only once.
    fs::copy(sourcePath("tests/VexmoorCLI/Tool/golden-data/cache"), data, fs::copy_options::recursive);
    // Dates this one cache file an hour back, which makes it older than the caches copied just
    // before it.
    fs::last_write_time(data / "catalog-cache-cubase-13.json",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
}

ToolRun runTool(const std::vector<std::string>& args, const fs::path& home, ToolOptions options) {
    fs::create_directories(home / "run");
    ::chmod((home / "run").c_str(), 0700);
    // The tool's environment is built from scratch here: these fixed variables first, then the
    // locale entries, then the caller's extra entries.
    std::vector<std::string> environment = {
        "HOME=" + home.string(),
        "XDG_DATA_HOME=" + (home / ".local" / "share").string(),
        "XDG_CONFIG_HOME=" + (home / ".config").string(),
        "XDG_CACHE_HOME=" + (home / ".cache").string(),
        "XDG_RUNTIME_DIR=" + (home / "run").string(),
        "PATH=/usr/bin:/bin",
    };
    environment.insert(environment.end(), options.locale.begin(), options.locale.end());
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    return runProgram(
        VEXMOOR_TOOL_PATH, args,
        {.environment = std::move(environment), .errTerminal = options.errTerminal, .closedOut = options.closedOut});
}

}  // namespace vexmoor::test
