// The `vexmoor` tool as a whole process, start to exit, as a user waits for
// it: `--help` and a usage error; offline `find` (read the data folder,
// rank, print) over the real Cubase 14 catalog and catalogs titled like it
// of 2,000, 10,000 and 100,000 commands, reading its search snapshot and,
// on a first run, without one; and `find` through the running app, the test
// kit's headless host in this process. Beside offline find, an `fzy -e`
// process over the same titles, where fzy is installed: the general fuzzy
// finder a user could pipe the titles into.

#include "PaletteCore/CLI/OfflineSearch.hpp"
#include "PaletteCore/Catalog/CatalogCache.hpp"
#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteServices/Accessibility/AccessibilityPermission.hpp"
#include "RealCatalog.hpp"

#ifdef VEXMOOR_HEADLESS_HOST
#include "PaletteServices/Engine/PaletteEngine.hpp"
#include "PaletteServices/IPC/CLIClient.hpp"
#include "kit/EngineHome.hpp"
#include "kit/HeadlessHost.hpp"
#endif

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexmoor::bench {
namespace {

namespace fs = std::filesystem;

// Runs `program` with `words` in the environment of `home` (its XDG folders,
// the C.UTF-8 locale), standard input from `input` when given, standard
// output to `out` when given, else nowhere; gives the exit status. Spawned
// without copying this process's memory, which would cost more the more
// the benchmark holds.
int runProcess(const char* program, const std::vector<std::string>& words, const fs::path& home,
               const std::optional<fs::path>& input = std::nullopt, int out = -1) {
    const std::vector<std::string> environment = {
        "HOME=" + home.string(),
        "XDG_DATA_HOME=" + (home / ".local" / "share").string(),
        "XDG_CACHE_HOME=" + (home / ".cache").string(),
        "XDG_CONFIG_HOME=" + (home / ".config").string(),
        "XDG_RUNTIME_DIR=" + home.string(),
        "LC_ALL=C.UTF-8",
    };
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input ? input->c_str() : "/dev/null", O_RDONLY, 0);
    if (out >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    else
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, program, &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (failed) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tool built beside this program, or the one VEXMOOR_TOOL names (to
// set another build's figures beside these).
int runTool(const std::vector<std::string>& words, const fs::path& home, int out = -1) {
    static const char* const tool = std::getenv("VEXMOOR_TOOL") ? std::getenv("VEXMOOR_TOOL") : VEXMOOR_TOOL_PATH;
    return runProcess(tool, words, home, std::nullopt, out);
}

fs::path snapshotOf(const fs::path& home) {
    return home / ".cache" / std::string(dataDirectoryName(currentAppVariant())) / "offline-search.snapshot";
}

bool fzyInstalled() {
    static const bool installed = ::access("/usr/bin/fzy", X_OK) == 0 || ::access("/usr/local/bin/fzy", X_OK) == 0;
    return installed;
}

// A home whose data folder holds a catalog cache, with the titles of the
// items offline find ranks, one a line, beside it for fzy; removed at exit.
struct ToolHome {
    ScratchFolder scratch{"vexmoor-tool-bench"};
    fs::path home = scratch.path() / "home";
    fs::path titles = scratch.path() / "titles.txt";
    bool ready = false;

    explicit ToolHome(const std::optional<Catalog>& catalog) {
        if (!catalog) return;
        const fs::path data = home / ".local" / "share" / std::string(dataDirectoryName(currentAppVariant()));
        fs::create_directories(data);
        std::ofstream(data / "catalog-cache-cubase-14.json", std::ios::binary)
            << CatalogCache::make(*catalog, {}).encoded();
        const AppPaths paths{.root = data};
        const Ranker ranker =
            OfflineSearch::ranker(*catalog, OfflineSearch::Documents::load(paths),
                                  std::chrono::time_point_cast<DateTicks>(std::chrono::system_clock::now()),
                                  // As offline find offers it: fzy gets what the tool ranks.
                                  SearchIndexFactory::menuMapOffer(AccessibilityPermission::isOffered()));
        std::ofstream out(titles, std::ios::binary);
        for (const SearchItem& item : ranker.index().items()) out << item.title << '\n';
        ready = true;
    }
};

const ToolHome& toolHome(int size) {
    static std::map<int, std::unique_ptr<ToolHome>> homes;
    auto& home = homes[size];
    if (!home)
        home = std::make_unique<ToolHome>(size == 0 ? realCubase14Catalog()
                                                    : realLikeCatalog(static_cast<std::size_t>(size)));
    return *home;
}

// The catalog by argument: 0 the real Cubase 14 one, else one titled like
// it of that many commands.
void catalogs(benchmark::internal::Benchmark* b) { b->Arg(0)->Arg(2000)->Arg(10000)->Arg(100000); }

// The floor of the figures below on this machine: a process that does
// nothing, started and reaped the same way.
void BM_EmptyProcess(benchmark::State& state) {
    static const ScratchFolder home("vexmoor-tool-bench");
    for (auto _ : state)
        if (runProcess("true", {}, home.path()) != 0) state.SkipWithError("true failed");
}
BENCHMARK(BM_EmptyProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ToolHelp(benchmark::State& state) {
    static const ScratchFolder home("vexmoor-tool-bench");
    for (auto _ : state)
        if (runTool({"--help"}, home.path()) != 0) state.SkipWithError("vexmoor --help failed");
}
BENCHMARK(BM_ToolHelp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ToolUsageError(benchmark::State& state) {
    static const ScratchFolder home("vexmoor-tool-bench");
    for (auto _ : state)
        if (runTool({"fnid", "quantize"}, home.path()) != 1) state.SkipWithError("no usage error");
}
BENCHMARK(BM_ToolUsageError)->Unit(benchmark::kMillisecond)->UseRealTime();

// A prefix that reaches about one title in fifty: every "Quantize ..."
// as a user starts to type it.
constexpr const char* query = "quant";

// What every run after the first reads: the snapshot the first one wrote.
void BM_ToolFindOffline(benchmark::State& state) {
    const ToolHome& home = toolHome(static_cast<int>(state.range(0)));
    if (!home.ready) {
        state.SkipWithError("real Cubase fixtures not present");
        return;
    }
    if (runTool({"find", query}, home.home) != 0) {
        state.SkipWithError("vexmoor find failed");
        return;
    }
    for (auto _ : state)
        if (runTool({"find", query}, home.home) != 0) state.SkipWithError("vexmoor find failed");
}
BENCHMARK(BM_ToolFindOffline)->Apply(catalogs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first run after the catalog cache or the user's documents changed
// (or the snapshot was lost): the whole index built, the snapshot written.
void BM_ToolFindOfflineWithoutSnapshot(benchmark::State& state) {
    const ToolHome& home = toolHome(static_cast<int>(state.range(0)));
    if (!home.ready) {
        state.SkipWithError("real Cubase fixtures not present");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(snapshotOf(home.home));
        state.ResumeTiming();
        if (runTool({"find", query}, home.home) != 0) state.SkipWithError("vexmoor find failed");
    }
}
BENCHMARK(BM_ToolFindOfflineWithoutSnapshot)->Apply(catalogs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FzyFind(benchmark::State& state) {
    const ToolHome& home = toolHome(static_cast<int>(state.range(0)));
    if (!fzyInstalled()) {
        state.SkipWithError("fzy is not installed");
        return;
    }
    if (!home.ready) {
        state.SkipWithError("real Cubase fixtures not present");
        return;
    }
    for (auto _ : state)
        if (runProcess("fzy", {"-e", query}, home.home, home.titles) != 0) state.SkipWithError("fzy failed");
}
BENCHMARK(BM_FzyFind)->Apply(catalogs)->Unit(benchmark::kMillisecond)->UseRealTime();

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
        const int status = runTool({"find", query, "--json"}, home.home(), pipe[1]);
        ::close(pipe[1]);
        std::string out;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<std::size_t>(n));
        ::close(pipe[0]);
        return status == 0 && out.find("\"offline\": false") != std::string::npos;
    }
};

// One app for both benchmarks below: a second would keep the first running
// beside it, loading the machine.
const OnlineHome& onlineHome() {
    static const OnlineHome online;
    return online;
}

void BM_ToolFindOnline(benchmark::State& state) {
    if (!realFixtures()) {
        state.SkipWithError("real Cubase fixtures not present");
        return;
    }
    const OnlineHome& online = onlineHome();
    if (!online.ready) {
        state.SkipWithError("the headless app did not load the catalog or did not answer");
        return;
    }
    for (auto _ : state)
        if (runTool({"find", query}, online.home.home()) != 0) state.SkipWithError("vexmoor find failed");
}
BENCHMARK(BM_ToolFindOnline)->Unit(benchmark::kMillisecond)->UseRealTime();

// The app's part of the above: one connection and find request from this
// process, the tool's start and exit left out.
void BM_AppFindRoundTrip(benchmark::State& state) {
    if (!realFixtures()) {
        state.SkipWithError("real Cubase fixtures not present");
        return;
    }
    const OnlineHome& online = onlineHome();
    if (!online.ready) {
        state.SkipWithError("the headless app did not load the catalog or did not answer");
        return;
    }
    const CLIRequest request{.id = 1, .cmd = "find", .args = {{"text", JSONValue(query)}}};
    for (auto _ : state) {
        CLIClient client(online.home.paths().socket().string());
        const CLIResponse response = client.call(request, CLIClient::defaultTimeout);
        if (!response.result()) state.SkipWithError("the app did not find");
        client.close();
    }
}
BENCHMARK(BM_AppFindRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
}  // namespace vexmoor::bench
