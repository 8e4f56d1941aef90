// `vexmoor find` as a whole process without the app: start, read the real
// Cubase 14 catalog cache, index, rank, print, exit.

#include "PaletteCore/Catalog/CatalogCache.hpp"
#include "PaletteCore/Model/AppVariant.hpp"
#include "RealCatalog.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace vexmoor::bench {
namespace {

namespace fs = std::filesystem;

// A home whose data folder holds the real catalog's cache; removed at exit.
struct ToolHome {
    fs::path home;

    ToolHome() {
        char pattern[] = "/tmp/vxbench-XXXXXX";
        home = ::mkdtemp(pattern);
        const auto catalog = realCubase14Catalog();
        if (!catalog) return;
        const fs::path data = home / ".local" / "share" / std::string(dataDirectoryName(currentAppVariant()));
        fs::create_directories(data);
        std::ofstream(data / "catalog-cache-cubase-14.json", std::ios::binary)
            << CatalogCache::make(*catalog, {}).encoded();
    }
    ~ToolHome() {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
};

int runFind(const fs::path& home, const char* text) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        const std::string homeVariable = "HOME=" + home.string();
        const std::string dataVariable = "XDG_DATA_HOME=" + (home / ".local" / "share").string();
        const std::string runtimeVariable = "XDG_RUNTIME_DIR=" + home.string();
        char* envp[] = {const_cast<char*>(homeVariable.c_str()), const_cast<char*>(dataVariable.c_str()),
                        const_cast<char*>(runtimeVariable.c_str()), nullptr};
        char* argv[] = {const_cast<char*>(VEXMOOR_TOOL_PATH), const_cast<char*>("find"), const_cast<char*>(text),
                        nullptr};
        ::execve(VEXMOOR_TOOL_PATH, argv, envp);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_ToolFindOffline(benchmark::State& state) {
    static const ToolHome home;
    if (!realFixtures()) {
        state.SkipWithError("real Cubase fixtures not present");
        return;
    }
    for (auto _ : state) {
        if (runFind(home.home, "quantize") != 0) {
            state.SkipWithError("vexmoor find failed");
            return;
        }
    }
}
BENCHMARK(BM_ToolFindOffline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vexmoor::bench
