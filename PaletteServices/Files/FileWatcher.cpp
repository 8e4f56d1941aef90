#include "PaletteServices/Files/FileWatcher.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/ProcessPolicy.hpp"

#include <utility>

namespace vexmoor {
namespace {

std::string_view lastComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

FileWatcher::FileWatcher(Executor& executor, std::filesystem::path directory, std::set<std::string> fileNames,
                         Executor::Duration latency, Executor::Duration quietInterval, Handler handler,
                         std::size_t maxFolders)
    : executor_(executor),
      directory_(std::move(directory)),
      fileNames_(fileNames.begin(), fileNames.end()),
      latency_(latency),
      quietInterval_(quietInterval),
      handler_(std::move(handler)),
      maxFolders_(maxFolders) {}

FileWatcher::~FileWatcher() { stop(); }

bool FileWatcher::start() {
    if (!executor_.isCurrent()) {
        invariantFailed(Log("files"), "file watcher started off its executor's thread");
        return false;
    }
    if (stream_) return true;
    auto stream = std::make_unique<FolderEventStream>(
        executor_, directory_, maxFolders_, [this](std::vector<FolderEventStream::Event> events) { receive(events); });
    if (!stream->start()) return false;
    stream_ = std::move(stream);
    return true;
}

void FileWatcher::stop() {
    stream_.reset();
    batchTimer_.cancel();
    debounce_.cancel();
    batchPaths_.clear();
    batchRescan_ = batchRelevant_ = false;
    pending_.clear();
    pendingRescan_ = false;
}

void FileWatcher::receive(const std::vector<FolderEventStream::Event>& events) {
    for (const auto& event : events) {
        // A rescan does not look at a path.
        if (event.mustRescan) {
            batchRescan_ = batchRelevant_ = true;
        } else if (fileNames_.contains(lastComponent(event.path))) {
            batchPaths_.insert(event.path);
            batchRelevant_ = true;
        }
    }
    if (!batchTimer_.isPending()) batchTimer_ = executor_.postAfter(latency_, [this] { closeBatch(); });
}

void FileWatcher::closeBatch() {
    const bool relevant = std::exchange(batchRelevant_, false);
    pending_.merge(batchPaths_);
    batchPaths_.clear();
    pendingRescan_ = std::exchange(batchRescan_, false) || pendingRescan_;
    if (!relevant) return;
    // Each relevant batch pushes the delivery back.
    debounce_.cancel();
    debounce_ = executor_.postAfter(quietInterval_, [this] { deliver(); });
}

void FileWatcher::deliver() {
    Changes changes{.paths = {pending_.begin(), pending_.end()}, .mustRescan = pendingRescan_};
    pending_.clear();
    pendingRescan_ = false;
    // The handler comes last: it may stop or destroy the watcher.
    if (!changes.paths.empty() || changes.mustRescan) handler_(changes);
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::FileWatcher::Changes>::operator()(
    const vexmoor::FileWatcher::Changes& changes) const noexcept {
    std::size_t seed = changes.mustRescan ? 1 : 0;
    for (const auto& path : changes.paths) vexmoor::hashAppend(seed, path);
    return seed;
}
