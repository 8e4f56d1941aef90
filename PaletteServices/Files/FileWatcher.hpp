#pragma once

#include "PaletteCore/Async/Executor.hpp"
#include "PaletteServices/Files/FileWatching.hpp"
#include "PaletteServices/Files/FolderEventStream.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vexmoor {

// Watches one folder and every folder below it, and tells its owner, once
// things have been quiet for a while, which files of a given set of names
// changed, or that the folder must be checked again as a whole. Events are
// gathered for `latency` after the first of a batch; a batch that touches
// a watched name, or asks for a rescan, (re)starts the quiet interval, and
// the delivery comes when it ends. Everything runs on the executor's
// thread; the executor outlives the watcher.
class FileWatcher final : public FileWatching {
public:
    // One delivery.
    struct Changes {
        // Full paths of changed files whose names are watched: the folder as
        // given, then the path below it. Sorted, without duplicates.
        std::vector<std::string> paths;
        // Events were lost, a folder could not be watched, or the folder
        // itself was removed, moved or came back: every file must be
        // checked again.
        bool mustRescan = false;
        friend bool operator==(const Changes&, const Changes&) = default;
    };
    using Handler = std::function<void(const Changes&)>;

    // Cubase's preference folder holds a few dozen folders.
    static constexpr std::size_t defaultMaxFolders = 256;

    FileWatcher(Executor& executor, std::filesystem::path directory, std::set<std::string> fileNames,
                Executor::Duration latency, Executor::Duration quietInterval, Handler handler,
                std::size_t maxFolders = defaultMaxFolders);
    // Stops the watch: no delivery comes after the watcher is gone.
    ~FileWatcher() override;
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // True when watching (already or now); false when the folder is missing
    // or cannot be watched. Nothing is logged here: the caller decides.
    bool start() override;
    // Ends the watch and forgets everything pending. Safe when stopped.
    void stop() override;
    bool isRunning() const { return stream_ != nullptr; }
    const std::filesystem::path& directory() const { return directory_; }

private:
    void receive(const std::vector<FolderEventStream::Event>& events);
    void closeBatch();
    void deliver();

    Executor& executor_;
    const std::filesystem::path directory_;
    const std::set<std::string, std::less<>> fileNames_;
    const Executor::Duration latency_;
    const Executor::Duration quietInterval_;
    const Handler handler_;
    const std::size_t maxFolders_;

    std::unique_ptr<FolderEventStream> stream_;
    // The batch being gathered.
    TimerHandle batchTimer_;
    std::set<std::string> batchPaths_;
    bool batchRescan_ = false;
    bool batchRelevant_ = false;
    // Waiting for the quiet interval to pass.
    TimerHandle debounce_;
    std::set<std::string> pending_;
    bool pendingRescan_ = false;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::FileWatcher::Changes> {
    std::size_t operator()(const vexmoor::FileWatcher::Changes& changes) const noexcept;
};
