#pragma once

#include "PaletteServices/Engine/EngineDependencies.hpp"

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vexmoor::test {

// Makes folder watchers that watch nothing: the test says what changed,
// and the running watchers of that folder hear it on a later turn.
class FakeWatcherFactory {
public:
    // One watcher the engine made, as it stands now.
    struct Watch {
        std::filesystem::path folder;
        std::set<std::string> fileNames;
        bool isRunning = false;
        int starts = 0;
        int stops = 0;
        bool isAlive = true;  // false once the engine dropped the watcher
    };

    explicit FakeWatcherFactory(Executor& main);

    // What the engine is given.
    EngineDependencies::FileWatcherFactory factory();

    // start() answers this from now on.
    void setStartSucceeds(bool succeeds);
    // Delivers the changes to every running watcher of `folder`.
    void deliver(const std::filesystem::path& folder, FileWatcher::Changes changes);
    // Every watcher made, oldest first.
    std::vector<Watch> watches() const;

    // Shared with the watchers it makes.
    struct State;

private:
    std::shared_ptr<State> state_;
};

// The real inotify watcher on the test's main thread, with the production
// latency and quiet interval: turn it with ManualExecutor::pollDescriptors()
// and advance the virtual time past both.
EngineDependencies::FileWatcherFactory inotifyWatcherFactory(Executor& main);

}  // namespace vexmoor::test
