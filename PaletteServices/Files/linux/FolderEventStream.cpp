#include "PaletteServices/Files/FolderEventStream.hpp"

#include "PaletteCore/Support/FileDescriptor.hpp"

#include <sys/inotify.h>
#include <unistd.h>
#include <cerrno>
#include <deque>
#include <unordered_map>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

// Everything that changes an item or the folder itself. Folders below the
// watched one are not followed through symbolic links, so a link cannot
// make the tree loop.
constexpr std::uint32_t treeMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// While the folder is gone: its nearest existing ancestor, for the next
// folder on the way back appearing, or the ancestor itself going.
constexpr std::uint32_t ancestorMask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Rounds of reading per turn, so a flood cannot hold the executor.
constexpr int readsPerTurn = 16;

bool isDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool isRealDirectory(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

}  // namespace

struct FolderEventStream::State {
    Executor& executor;
    const fs::path root;
    const std::size_t maxFolders;
    const Callback callback;

    FileDescriptor inotify;
    FdWatch watch;
    TimerHandle flush;
    std::unordered_map<int, fs::path> folders;  // watch → path below the root ("" for the root)
    int rootWatch = -1;
    int ancestorWatch = -1;
    std::string ancestorNext;  // the name that leads from the ancestor back to the root
    std::vector<Event> events;

    State(Executor& e, fs::path r, std::size_t m, Callback c)
        : executor(e), root(std::move(r)), maxFolders(m), callback(std::move(c)) {}

    bool running() const { return inotify.valid(); }
    std::string fullPath(const fs::path& relative) const {
        return relative.empty() ? root.string() : (root / relative).string();
    }
    void rescan() { events.push_back({.path = {}, .mustRescan = true}); }

    bool start() {
        if (running()) return true;
        if (!isDirectory(root)) return false;
        inotify = FileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!inotify) return false;
        if (!addTree({}, false)) {
            inotify.reset();
            events.clear();
            return false;
        }
        watch = executor.watch(inotify.get(), FdEvent::readable, [this] { read(); });
        // A cap reached already is told on the next turn, never inside start().
        if (!events.empty()) flush = executor.postAfter(Executor::Duration::zero(), [this] { deliver(); });
        return true;
    }

    void stop() {
        flush.cancel();
        watch.remove();  // before the descriptor closes
        inotify.reset();
        folders.clear();
        rootWatch = ancestorWatch = -1;
        events.clear();
    }

    // Watches one folder; -1 when it cannot be, with a rescan when a limit
    // is the reason.
    int addFolder(const fs::path& relative) {
        if (folders.size() >= maxFolders) {
            rescan();
            return -1;
        }
        // The root may be reached through a link; the folders below it not.
        const auto mask = relative.empty() ? treeMask : treeMask | IN_DONT_FOLLOW;
        const int wd = ::inotify_add_watch(inotify.get(), fullPath(relative).c_str(), mask);
        if (wd < 0) {
            if (errno == ENOSPC) rescan();  // the user's watch limit
            return -1;
        }
        folders[wd] = relative;
        return wd;
    }

    // Watches a folder and every folder below it. Items found in a folder
    // that appeared are reported: they may have been made before its watch.
    bool addTree(const fs::path& top, bool reportItems) {
        const int topWatch = addFolder(top);
        if (topWatch < 0) return false;
        if (top.empty()) rootWatch = topWatch;
        std::deque<fs::path> queue{top};
        while (!queue.empty()) {
            const auto relative = std::move(queue.front());
            queue.pop_front();
            std::error_code error;
            for (fs::directory_iterator it(root / relative, fs::directory_options::skip_permission_denied, error), end;
                 !error && it != end; it.increment(error)) {
                const auto child = relative / it->path().filename();
                if (reportItems) events.push_back({.path = fullPath(child)});
                if (isRealDirectory(it->path()) && addFolder(child) >= 0) queue.push_back(child);
            }
        }
        return true;
    }

    void removeWatches() {
        for (const auto& [wd, relative] : folders) ::inotify_rm_watch(inotify.get(), wd);
        folders.clear();
        rootWatch = -1;
    }

    // A folder moved away keeps its watches, which would report under the
    // old path.
    void removeSubtree(const fs::path& relative) {
        const auto prefix = relative.string() + "/";
        std::erase_if(folders, [&](const auto& entry) {
            const auto path = entry.second.string();
            if (path != relative.string() && !path.starts_with(prefix)) return false;
            ::inotify_rm_watch(inotify.get(), entry.first);
            return true;
        });
    }

    void rootLost() {
        rescan();
        removeWatches();
        rearm();
    }

    // Watches the root again when it is back, or else waits on its nearest
    // existing ancestor.
    void rearm() {
        if (ancestorWatch >= 0) ::inotify_rm_watch(inotify.get(), ancestorWatch);
        ancestorWatch = -1;
        // Each round either arms or waits; a folder appearing between the
        // check and the watch sends it round again.
        for (int round = 0; round < 8; ++round) {
            if (isDirectory(root) && addTree({}, false)) {
                rescan();
                return;
            }
            auto ancestor = root.parent_path();
            auto next = root.filename();
            while (!ancestor.empty() && ancestor != ancestor.parent_path() && !isDirectory(ancestor)) {
                next = ancestor.filename();
                ancestor = ancestor.parent_path();
            }
            ancestorWatch = ::inotify_add_watch(inotify.get(), ancestor.c_str(), ancestorMask);
            ancestorNext = next.string();
            if (ancestorWatch >= 0 && !fs::exists(ancestor / next)) return;
            if (ancestorWatch >= 0) ::inotify_rm_watch(inotify.get(), ancestorWatch);
            ancestorWatch = -1;
        }
    }

    void handle(const inotify_event& event) {
        const std::string_view name = event.len > 0 ? std::string_view(event.name) : std::string_view();
        if (event.mask & IN_Q_OVERFLOW) {
            // Folders made meanwhile may lack their watches: start over.
            rescan();
            removeWatches();
            if (!isDirectory(root) || !addTree({}, false)) rearm();
            return;
        }
        if (event.wd == ancestorWatch && ancestorWatch >= 0) {
            if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) || name == ancestorNext) rearm();
            return;
        }
        const auto found = folders.find(event.wd);
        if (found == folders.end()) return;  // a watch removed already
        const auto relative = found->second;
        if (event.mask & IN_IGNORED) {
            folders.erase(found);
            if (event.wd == rootWatch) rootLost();
            return;
        }
        if (event.wd == rootWatch && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))) {
            rootLost();
            return;
        }
        if (name.empty()) return;
        const auto child = relative / fs::path(name);
        events.push_back({.path = fullPath(child)});
        if (!(event.mask & IN_ISDIR)) return;
        if (event.mask & (IN_CREATE | IN_MOVED_TO)) addTree(child, true);
        if (event.mask & IN_MOVED_FROM) removeSubtree(child);
    }

    void read() {
        alignas(inotify_event) char buffer[16384];
        for (int round = 0; round < readsPerTurn && running(); ++round) {
            const auto count = ::read(inotify.get(), buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            for (ssize_t offset = 0; offset < count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                handle(*event);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        deliver();
    }

    // The callback comes last: it may end the stream.
    void deliver() {
        if (events.empty()) return;
        callback(std::exchange(events, {}));
    }
};

FolderEventStream::FolderEventStream(Executor& executor, std::filesystem::path folder, std::size_t maxFolders,
                                     Callback callback)
    : state_(std::make_unique<State>(executor, std::move(folder), maxFolders, std::move(callback))) {}

FolderEventStream::~FolderEventStream() { state_->stop(); }

bool FolderEventStream::start() { return state_->start(); }

void FolderEventStream::stop() { state_->stop(); }

bool FolderEventStream::isRunning() const { return state_->running(); }

std::size_t FolderEventStream::watchedFolderCount() const { return state_->folders.size(); }

}  // namespace vexmoor
