/*
 * The factory and every watcher it makes share one State. Each watcher made appends an Entry with
 * its Watch record and handler, and the FakeWatcher updates that record on start, stop and
 * destruction. deliver posts the changes once for each running watcher of the folder, and
 * watches() copies the records out. Entries are never removed, so a dropped watcher stays listed
 * with isAlive false.
 */
#include "kit/FakeWatcherFactory.hpp"

namespace vexmoor::test {

struct FakeWatcherFactory::State {
    struct Entry {
        Watch watch;
        FileWatcher::Handler handler;
    };
    explicit State(Executor& main) : main(main) {}

    Executor& main;
    bool startSucceeds = true;
    std::vector<std::shared_ptr<Entry>> entries;
};

namespace {

class FakeWatcher final : public FileWatching {
public:
    using Entry = std::shared_ptr<FakeWatcherFactory::State::Entry>;
    FakeWatcher(std::shared_ptr<FakeWatcherFactory::State> state, Entry entry)
        : state_(std::move(state)), entry_(std::move(entry)) {}
    ~FakeWatcher() override {
        // Destruction also marks the entry not running: the entry outlives the watcher in State,
        // so changes already posted find it stopped and are skipped.
        entry_->watch.isRunning = false;
        entry_->watch.isAlive = false;
    }

    bool start() override {
        // Every call counts, even one on a watcher already running.
        ++entry_->watch.starts;
        // A running watcher answers true without consulting startSucceeds; after
        // setStartSucceeds(false), a stopped watcher's start() returns false and it stays stopped.
        if (entry_->watch.isRunning) return true;
        entry_->watch.isRunning = state_->startSucceeds;
        return entry_->watch.isRunning;
    }
    void stop() override {
        ++entry_->watch.stops;
        entry_->watch.isRunning = false;
    }

private:
    std::shared_ptr<FakeWatcherFactory::State> state_;
    Entry entry_;
};

}  // namespace

FakeWatcherFactory::FakeWatcherFactory(Executor& main) : state_(std::make_shared<State>(main)) {}

EngineDependencies::FileWatcherFactory FakeWatcherFactory::factory() {
    return [state = state_](const std::filesystem::path& folder, std::set<std::string> fileNames,
                            FileWatcher::Handler handler) -> std::unique_ptr<FileWatching> {
        auto entry = std::make_shared<State::Entry>(
            State::Entry{.watch = {.folder = folder, .fileNames = std::move(fileNames)}, .handler = std::move(handler)});
        state->entries.push_back(entry);
        return std::make_unique<FakeWatcher>(state, std::move(entry));
    };
}

void FakeWatcherFactory::setStartSucceeds(bool succeeds) { state_->startSucceeds = succeeds; }

void FakeWatcherFactory::deliver(const std::filesystem::path& folder, FileWatcher::Changes changes) {
    for (const auto& entry : state_->entries) {
        // Folders must match as paths exactly, and stopped watchers of the folder are passed over.
        if (entry->watch.folder != folder || !entry->watch.isRunning) continue;
        state_->main.post([weak = std::weak_ptr<State::Entry>(entry), changes] {
            // A watcher stopped before the turn hears nothing, as a real one.
            if (auto e = weak.lock(); e && e->watch.isRunning) e->handler(changes);
        });
    }
}

std::vector<FakeWatcherFactory::Watch> FakeWatcherFactory::watches() const {
    std::vector<Watch> watches;
    for (const auto& entry : state_->entries) watches.push_back(entry->watch);
    return watches;
}

// `main` is held by reference, so the executor must outlive every watcher the factory makes.
EngineDependencies::FileWatcherFactory inotifyWatcherFactory(Executor& main) {
    return [&main](const std::filesystem::path& folder, std::set<std::string> fileNames,
                   FileWatcher::Handler handler) -> std::unique_ptr<FileWatching> {
        return std::make_unique<FileWatcher>(main, folder, std::move(fileNames), EngineDependencies::watcherLatency,
                                             EngineDependencies::watcherQuietInterval, std::move(handler));
    };
}

}  // namespace vexmoor::test
