// `vexmoor find` as a whole process over the real Cubase 14 catalog:
// offline (start, read the catalog cache, index, rank, print, exit) and
// online (start, connect, the app's router finds in its own index, print,
// exit), the app being the test kit's headless host in this process.

#include "PaletteCore/Catalog/CatalogCache.hpp"
#include "PaletteCore/Model/AppVariant.hpp"
#include "RealCatalog.hpp"

#ifdef VEXMOOR_HEADLESS_HOST
#include "PaletteServices/Engine/PaletteEngine.hpp"
#include "kit/EngineHome.hpp"
#include "kit/HeadlessHost.hpp"
#endif

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexmoor::bench {
namespace {

namespace fs = std::filesystem;

// A home whose data folder holds the real catalog's cache; removed at exit.
struct ToolHome {
    ScratchFolder scratch{"vexmoor-tool-bench"};
    fs::path home = scratch.path();

    ToolHome() {
        const auto catalog = realCubase14Catalog();
        if (!catalog) return;
        const fs::path data = home / ".local" / "share" / std::string(dataDirectoryName(currentAppVariant()));
        fs::create_directories(data);
        std::ofstream(data / "catalog-cache-cubase-14.json", std::ios::binary)
            << CatalogCache::make(*catalog, {}).encoded();
    }
};

// Runs `vexmoor find <text> [extra]` in `home`; its standard output goes to
// `out` when one is given, else nowhere.
int runFind(const fs::path& home, const char* text, const char* extra = nullptr, int out = -1) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(out >= 0 ? out : null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        const std::string homeVariable = "HOME=" + home.string();
        const std::string dataVariable = "XDG_DATA_HOME=" + (home / ".local" / "share").string();
        const std::string runtimeVariable = "XDG_RUNTIME_DIR=" + home.string();
        char* envp[] = {const_cast<char*>(homeVariable.c_str()), const_cast<char*>(dataVariable.c_str()),
                        const_cast<char*>(runtimeVariable.c_str()), nullptr};
        char* argv[] = {const_cast<char*>(VEXMOOR_TOOL_PATH), const_cast<char*>("find"), const_cast<char*>(text),
                        const_cast<char*>(extra), nullptr};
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

#ifdef VEXMOOR_HEADLESS_HOST
// The app over the real Cubase 14 preferences, its catalog loaded; made once.
struct OnlineHome {
    test::EngineHome home{currentAppVariant()};
    std::unique_ptr<test::HeadlessHost> host;
    bool ready = false;

    OnlineHome() {
        const auto fixtures = realFixtures();
        if (!fixtures) return;
        const fs::path preferences = home.home() / "Library/Preferences/Cubase 14";
        fs::create_directories(preferences);
        fs::copy(*fixtures / "cubase/Cubase 14", preferences, fs::copy_options::recursive);
        host = std::make_unique<test::HeadlessHost>(
            test::HeadlessHost::Options{.variant = currentAppVariant(), .paths = home.paths(), .home = home.home()});
        ready = host->waitUntil([](PaletteEngine& engine) { return engine.catalog().commands.size() > 1000; }) &&
                answersOnline();
    }

    // The app answers, not the catalog cache it wrote.
    bool answersOnline() const {
        int pipe[2];
        if (::pipe(pipe) != 0) return false;
        const int status = runFind(home.home(), "quantize", "--json", pipe[1]);
        ::close(pipe[1]);
        std::string out;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<std::size_t>(n));
        ::close(pipe[0]);
        return status == 0 && out.find("\"offline\": false") != std::string::npos;
    }
};

void BM_ToolFindOnline(benchmark::State& state) {
    if (!realFixtures()) {
        state.SkipWithError("real Cubase fixtures not present");
        return;
    }
    static const OnlineHome online;
    if (!online.ready) {
        state.SkipWithError("the headless app did not load the catalog or did not answer");
        return;
    }
    for (auto _ : state) {
        if (runFind(online.home.home(), "quantize") != 0) {
            state.SkipWithError("vexmoor find failed");
            return;
        }
    }
}
BENCHMARK(BM_ToolFindOnline)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
}  // namespace vexmoor::bench
