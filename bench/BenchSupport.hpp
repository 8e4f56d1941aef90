#pragma once

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "UsageHistory.hpp"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor::bench {

// The time the main thread and a worker of its each take, summed over
// turns: the main thread's work, the worker's, then the main thread's again
// for what the worker handed back. In the app the worker's time is not the
// main thread's.
struct SplitTime {
    using Seconds = std::chrono::duration<double>;
    Seconds main{};
    Seconds worker{};

    void turn(ManualExecutor& mainThread, ManualExecutor& workerThread) {
        timed(mainThread, main);
        timed(workerThread, worker);
        timed(mainThread, main);
    }

private:
    static void timed(ManualExecutor& executor, Seconds& total) {
        const auto start = std::chrono::steady_clock::now();
        executor.runUntilIdle();
        total += std::chrono::steady_clock::now() - start;
    }
};

// The real Cubase files, when present (VEXMOOR_FIXTURES overrides).
inline std::optional<std::filesystem::path> realFixtures() {
    const char* env = std::getenv("VEXMOOR_FIXTURES");
    std::filesystem::path dir = env && *env ? env : VEXMOOR_FIXTURES_DIR;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir / "cubase", ec)) return std::nullopt;
    return dir;
}

// A folder of its own under the temporary folder, named `prefix` and a
// unique ending, so that runs side by side never share files; removed with
// the value.
class ScratchFolder {
public:
    explicit ScratchFolder(std::string_view prefix = "vexmoor-bench") {
        std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets the preview engine up as the palette benchmarks measure it: Cubase
// connected and in front on a settled audio track "Bass" with a MIDI
// selection in the Key Editor, its 16 insert slots known and every other
// one occupied, the catalog and macros given, and a learning model of
// `usageHistory` over them. Returns the time to rank at: 30 s after the
// last recorded run.
inline Date preparePaletteEngine(PreviewEngine& engine, const Catalog& catalog,
                                 const std::vector<UserMacro>& macros) {
    EngineStatus status;
    status.connection = ConnectionState::connected;
    engine.setStatus(status);
    engine.setCatalog(catalog);
    engine.setMacros(macros);
    const auto events = usageHistory(engine.searchIndex());
    engine.setLearning(LearningModel(events));
    ContextSnapshot context{.settled = true,
                            .track = TrackInfo{.uid = "T1", .name = "Bass", .kind = TrackKind::audio},
                            .selection = SelectionKind::midi,
                            .window = WindowKind::keyEditor,
                            .isCubaseFrontmost = true};
    for (std::int64_t slot = 1; slot <= 16; ++slot)
        context.slots.push_back({.index = slot, .pluginName = slot % 2 ? "Plug-in " + std::to_string(slot) : ""});
    engine.setContext(context);
    return events.back().t + std::chrono::seconds(30);
}

}  // namespace vexmoor::bench
