#pragma once

#include "PaletteCore/Async/Executor.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexmoor {

// The raw changes under one folder and every folder below it, as the
// system reports them, read on an executor's thread.
class FolderEventStream {
public:
    struct Event {
        // The full path of the changed item: the folder as given, then the
        // path below it. Empty for a rescan.
        std::string path;
        // Events were lost or the folder itself was removed, moved or came
        // back: what lies in it must be checked again.
        bool mustRescan = false;
        friend bool operator==(const Event&, const Event&) = default;
    };
    // Called with the events of each read, in the order they happened.
    using Callback = std::function<void(std::vector<Event>)>;

    // At most `maxFolders` folders are watched; a folder beyond them is not
    // watched and gives a rescan.
    FolderEventStream(Executor& executor, std::filesystem::path folder, std::size_t maxFolders, Callback callback);
    ~FolderEventStream();
    FolderEventStream(const FolderEventStream&) = delete;
    FolderEventStream& operator=(const FolderEventStream&) = delete;

    // False when the folder is not there or cannot be watched. Once started,
    // the stream outlives the folder: when it is removed or moved away the
    // stream waits for it to come back and watches it again.
    bool start();
    void stop();
    bool isRunning() const;
    // How many folders are watched now (none while the folder is gone).
    std::size_t watchedFolderCount() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vexmoor
