#pragma once

namespace vexmoor {

// A running watch of a folder as the engine holds it. Main thread.
class FileWatching {
public:
    virtual ~FileWatching() = default;

    // True when watching began, or already runs.
    virtual bool start() = 0;
    // Ends the watch; nothing is delivered afterwards. Safe when stopped.
    virtual void stop() = 0;
};

}  // namespace vexmoor
